// The JSON inspector on a large document (5 MB by default): from the shortcut to the
// first screen of the tree (with the loading page it shows first), the longest time
// the UI thread does not turn its event loop meanwhile, the resident memory the tree
// takes, opening the editor and find-all of a common key in it. The first opening in
// the process (cold) is printed beside the median of the openings after it (warm);
// the floor is a bare parse of the same document's text in the same run, and the
// document itself for memory: the editor's longest UI-thread block and its resident
// memory are printed beside them (goals: at most 0.3x the parse, at most 5x the document).
//
//   build/bench/bench-inspector [megabytes] [shared|copy] [openings]
//
// "shared" (the default) opens it as the search tabs do, on the reply they keep shared;
// "copy" as the screens whose getter builds the data anew (the inspector then owns a
// decoded copy of its own).

#include "bench-app.h"

#include "widgets/navigator.h"
#include "widgets/inspector/code-editor.h"
#include "widgets/inspector/colored-json-viewer.h"
#include "widgets/inspector/json-viewer.h"
#include "widgets/inspector/keyboard-shortcuts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMegabytes(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(name) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
  return -1;
}

// Resident memory (all of it: large blocks, mapped files), after the allocator has
// given back what it can.
double residentMegabytes() {
  malloc_trim(0);
  return statusMegabytes("VmRSS");
}

// Starts the peak resident figure (VmHWM) afresh from the present resident size.
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// A directory reply of about `bytes` bytes of compact JSON.
Json makeDocument(size_t bytes) {
  Json providers = Json::array();
  size_t size = 0;
  for (int i = 0; size < bytes; ++i) {
    Json provider = {
        {"id", i},
        {"provider_id", "P-" + std::to_string(100000 + i)},
        {"name", {{"first", "Ada"}, {"last", "Lovelace " + std::to_string(i)}, {"suffix", nullptr}}},
        {"accepting_new_patients", i % 3 == 0},
        {"rating", {{"average", 3.5 + (i % 15) / 10.0}, {"count", i * 7 % 400}}},
        {"specialties", {"Cardiology", "Internal Medicine"}},
        {"locations",
         {{{"location_id", "L-" + std::to_string(i)},
           {"name", "Harbor Clinic"},
           {"address", "1 Harbor Way, Long Beach, CA 90802"},
           {"distance", (i % 50) * 0.7}}}},
    };
    size += provider.dump().size() + 1;
    providers.push_back(std::move(provider));
  }
  return Json{{"total", providers.size()}, {"providers", std::move(providers)}};
}

// The longest gap between two turns of the UI thread's event loop while it runs: a
// 1 ms timer notes when it fires.
class BlockWatch : public QObject {
 public:
  BlockWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  }
  void start() {
    longest_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  // The longest gap in ms, up to now.
  double stop() {
    tick();
    timer_.stop();
    return longest_;
  }

 private:
  void tick() {
    const double now = clock_.nsecsElapsed() / 1e6;
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  double last_ = 0;
  double longest_ = 0;
};

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Opening {
  double pushedMs = 0;     // shortcut -> page pushed (the key's handling)
  double loadingMs = -1;   // shortcut -> loading page drawn
  double treeMs = -1;      // shortcut -> first screen of the tree drawn
  double openBlockMs = 0;  // longest UI-thread block from the shortcut to the tree's first screen
  double scrollMs = 0;     // 200 pages scrolled and drawn
  double editMs = 0;       // editor made, its text loaded (off the UI thread) and drawn
  double editBlockMs = 0;  // longest UI-thread block meanwhile
  double treeMb = 0;       // resident growth with the tree
  double editorMb = 0;     // resident growth with the tree and the editor
  double peakMb = 0;       // peak resident growth while opening the tree
  int lines = 0;
};

}  // namespace

int main(int argc, char** argv) {
  BenchApplication app(argc, argv);
  silenceLogs();
  // The offscreen platform says at every window change that it keeps no size hints.
  static const QtMessageHandler qtHandler = qInstallMessageHandler(nullptr);
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.contains("propagateSizeHints")) qtHandler(type, context, message);
  });
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 5.0;
  const bool shared = !(argc > 2 && std::string(argv[2]) == "copy");
  const int openings = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);

  const double rssStart = residentMegabytes();
  const auto screenShared = std::make_shared<const Json>(makeDocument(static_cast<size_t>(megabytes * 1024 * 1024)));
  const Json& screenData = *screenShared;
  const double rssDocument = residentMegabytes();
  const std::string compact = screenData.dump();
  const double documentMb = compact.size() / 1048576.0;
  std::printf("document: %.2f MB compact JSON, %zu providers, indented %.2f MB\n", documentMb,
              screenData["providers"].size(), screenData.dump(2).size() / 1048576.0);
  std::printf("the screen's own decoded copy of it: %.1f MB resident (%.2fx the document)\n", rssDocument - rssStart,
              (rssDocument - rssStart) / documentMb);
  double parseMs = 0;
  {
    // The floor: a bare parse of the document's text.
    QElapsedTimer t;
    t.start();
    Json parsed = Json::parse(compact);
    parseMs = t.nsecsElapsed() / 1e6;
    t.restart();
    Json copy = screenData;
    const double copyMs = t.nsecsElapsed() / 1e6;
    t.restart();
    const std::string text = copy.dump(2);
    std::printf(
        "floor: bare parse of the document %.0f ms; (a copy of the decoded document %.0f ms, writing it "
        "indented %.0f ms)\n",
        parseMs, copyMs, t.nsecsElapsed() / 1e6);
  }

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* navigator = new Navigator(&window);
  layout->addWidget(navigator);
  auto* field = new QLineEdit;
  const KeyboardShortcuts::Options options{.showLoadingScreen = JsonViewerUsingLoadingScreen::auto_};
  auto* screen = shared
                     ? new KeyboardShortcuts(field, "Search doctors response",
                                             KeyboardShortcuts::SharedDataGetter([&] { return screenShared; }), options)
                     : new KeyboardShortcuts(
                           field, "Search doctors response", [&] { return std::optional<Json>(screenData); }, options);
  std::printf("the screen's data getter %s; %d openings in this process\n",
              shared ? "shares its data (as the search tabs do)" : "copies its data", openings);
  navigator->push(screen, "Screen");
  window.resize(1000, 800);
  window.show();
  window.activateWindow();
  runUntil([&] { return window.isVisible(); }, 2000);

  std::vector<Opening> runs;
  BlockWatch block;
  for (int run = 0; run < openings; ++run) {
    Opening o;
    field->setFocus();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    PaintWatch loadingPaint([](QWidget* w) { return w->objectName() == "LoadingScreen"; }, &clock);
    PaintWatch treePaint(
        [](QWidget* w) { return w->parentWidget() && w->parentWidget()->objectName() == "ColoredJsonViewer"; }, &clock);

    const double rssBefore = residentMegabytes();
    resetPeak();
    block.start();
    clock.start();
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_T, Qt::ControlModifier, "t");
    QApplication::sendEvent(field, &press);
    o.pushedMs = clock.nsecsElapsed() / 1e6;
    auto* viewer = qobject_cast<JsonViewer*>(navigator->top());
    if (!viewer) {
      std::printf("the inspector did not open\n");
      return 1;
    }
    runUntil([&] { return treePaint.painted(); });
    o.openBlockMs = block.stop();
    o.peakMb = statusMegabytes("VmHWM") - rssBefore;
    o.treeMb = residentMegabytes() - rssBefore;
    o.loadingMs = loadingPaint.paintedAt;
    o.treeMs = treePaint.paintedAt;
    o.lines = viewer->tree() ? viewer->tree()->lineCount() : 0;

    // Scrolling through the tree: a page at a time, drawn each time.
    ColoredJsonViewer* tree = viewer->tree();
    QElapsedTimer scroll;
    scroll.start();
    for (int i = 0; i < 200; ++i) {
      tree->scrollByPixels(tree->viewport()->height());
      tree->viewport()->repaint();
    }
    o.scrollMs = scroll.nsecsElapsed() / 1e6;

    // The editor.
    QElapsedTimer edit;
    edit.start();
    block.start();
    viewer->editJson();
    runUntil([&] { return !viewer->editorLoading(); });
    viewer->editorView()->editor()->repaint();
    o.editMs = edit.nsecsElapsed() / 1e6;
    o.editBlockMs = block.stop();
    o.editorMb = residentMegabytes() - rssBefore;

    if (run == 0) {
      std::printf("\nfirst opening (cold):\n");
      std::printf("  the tree: %d lines, %d rows laid out; the editor's text %.2f MB\n", o.lines,
                  tree->laidOutRowCount(), viewer->jsonText().size() / 1048576.0);
      CodeFindController* find = viewer->editorView()->findController();
      find->findMode();
      struct Search {
        const char* label;
        QString text;
        bool regex;
        bool caseSensitive;
      };
      const Search searches[] = {
          {"key \"provider_id\" (case-insensitive)", "\"provider_id\"", false, false},
          {"key \"provider_id\" (case-sensitive)", "\"provider_id\"", false, true},
          {"word \"name\"", "name", false, false},
          {"regular expression \"id\": \\d+", "\"id\": \\d+", true, true},
      };
      for (const Search& s : searches) {
        if (find->value()->regex != s.regex) find->toggleRegex();
        if (find->value()->caseSensitive != s.caseSensitive) find->toggleCaseSensitive();
        find->setFindText(QString());
        QElapsedTimer timer;
        timer.start();
        find->setFindText(s.text);
        const qint64 ms = timer.elapsed();
        const size_t matches = find->value()->result ? find->value()->result->matches.size() : 0;
        std::printf("  find-all %s: %zu matches in %lld ms\n", s.label, matches, ms);
      }
      find->close();
    }
    runs.push_back(o);

    // Closed again, and everything it made gone.
    navigator->pop();
    runUntil([&] { return navigator->top() == screen; }, 2000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  const Opening& cold = runs.front();
  auto warm = [&](double Opening::*figure) {
    std::vector<double> values;
    for (size_t i = 1; i < runs.size(); ++i) values.push_back(runs[i].*figure);
    return median(values);
  };
  auto row = [&](const char* label, double Opening::*figure, const char* unit) {
    if (runs.size() > 1)
      std::printf("%-58s cold %7.1f %s   warm median %7.1f %s\n", label, cold.*figure, unit, warm(figure), unit);
    else
      std::printf("%-58s cold %7.1f %s\n", label, cold.*figure, unit);
  };
  std::printf("\n");
  row("shortcut -> inspector page pushed (the key's handling):", &Opening::pushedMs, "ms");
  row("shortcut -> loading page drawn:", &Opening::loadingMs, "ms");
  row("shortcut -> first screen of the tree drawn:", &Opening::treeMs, "ms");
  row("longest UI-thread block from the shortcut to that screen:", &Opening::openBlockMs, "ms");
  row("tree: 200 pages scrolled and drawn:", &Opening::scrollMs, "ms");
  row("edit mode: editor made, its text loaded and drawn:", &Opening::editMs, "ms");
  row("longest UI-thread block meanwhile:", &Opening::editBlockMs, "ms");
  std::printf("%-58s cold %.2fx the bare parse (%.0f ms)",
              "  beside the floor (goal: at most 0.30x):", cold.editBlockMs / parseMs, parseMs);
  if (runs.size() > 1) std::printf("   warm median %.2fx", warm(&Opening::editBlockMs) / parseMs);
  std::printf("\n");
  std::printf("(the loading page stays %d ms after its first frame by design)\n", JsonViewer::loadingPageDelayMs);
  auto memory = [&](const char* label, double Opening::*figure) {
    std::printf("%-58s cold +%.1f MB = %.2fx the document", label, cold.*figure, cold.*figure / documentMb);
    if (runs.size() > 1) std::printf("   warm median +%.1f MB = %.2fx", warm(figure), warm(figure) / documentMb);
    std::printf("\n");
  };
  memory("resident memory with the tree:", &Opening::treeMb);
  memory("resident memory with the tree and the editor:", &Opening::editorMb);
  memory("peak resident memory while the tree opens:", &Opening::peakMb);
  std::printf("%-58s cold %.2fx the document (%.2f MB; goal: at most 5x)\n",
              "  the editor's figure beside the floor:", cold.editorMb / documentMb, documentMb);
  std::printf(
      "(the cold figures hold what a first opening sets up once: fonts, the editor's own set-up, a worker\n"
      " thread; the warm ones are smaller still where an opening reuses pages the ones before it freed)\n");
  return 0;
}
