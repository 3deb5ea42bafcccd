// The JSON inspector on a 5 MB document: from the shortcut to the first screen of the
// tree (with the loading page it shows first), the memory it takes, opening the editor
// and find-all of a common key in it; then the same shortcut again, the first opening
// (cold) beside the median of the warm ones. Prints the figures.
//
//   build/bench/bench-inspector [megabytes] [shared]

#include "bench-app.h"

#include "widgets/navigator.h"
#include "widgets/code-editor.h"
#include "widgets/colored-json-viewer.h"
#include "widgets/json-viewer.h"
#include "widgets/keyboard-shortcuts.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

using namespace corvane;

namespace {

double residentMegabytes() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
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

}  // namespace

int main(int argc, char** argv) {
  BenchApplication app(argc, argv);
  silenceLogs();
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 5.0;

  const bool shared = argc > 2 && std::string(argv[2]) == "shared";
  const double rssStart = residentMegabytes();
  const auto screenShared = std::make_shared<const Json>(makeDocument(static_cast<size_t>(megabytes * 1024 * 1024)));
  const Json& screenData = *screenShared;
  const double rssDocument = residentMegabytes();
  const size_t documentBytes = screenData.dump().size();
  std::printf("document: %.2f MB compact JSON, %zu providers, indented %.2f MB\n", documentBytes / 1048576.0,
              screenData["providers"].size(), screenData.dump(2).size() / 1048576.0);
  std::printf("the screen's own decoded copy of it: %.1f MB\n", rssDocument - rssStart);
  {
    QElapsedTimer t;
    t.start();
    Json copy = screenData;
    const qint64 copied = t.restart();
    const std::string text = copy.dump(2);
    std::printf("(a copy of the decoded document takes %lld ms, writing it indented %lld ms)\n", copied, t.elapsed());
  }

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* navigator = new Navigator(&window);
  layout->addWidget(navigator);
  auto* field = new QLineEdit;
  // The screen's getter copies its data, or (shared) hands over the data it keeps shared.
  const KeyboardShortcuts::Options options{.showLoadingScreen = JsonViewerUsingLoadingScreen::auto_};
  auto* screen = shared ? new KeyboardShortcuts(field, "Search doctors response",
                                                KeyboardShortcuts::SharedDataGetter([&] { return screenShared; }),
                                                options)
                        : new KeyboardShortcuts(field, "Search doctors response",
                                                [&] { return std::optional<Json>(screenData); }, options);
  std::printf("the screen's data getter %s\n", shared ? "shares its data" : "copies its data");
  navigator->push(screen, "Screen");
  window.resize(1000, 800);
  window.show();
  window.activateWindow();
  runUntil([&] { return window.isVisible(); }, 2000);
  field->setFocus();
  QCoreApplication::processEvents();

  QElapsedTimer clock;
  PaintWatch loadingPaint([](QWidget* w) { return w->objectName() == "LoadingScreen"; }, &clock);
  PaintWatch treePaint(
      [](QWidget* w) { return w->parentWidget() && w->parentWidget()->objectName() == "ColoredJsonViewer"; }, &clock);

  const double rssBefore = residentMegabytes();
  clock.start();
  QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_T, Qt::ControlModifier, "t");
  QApplication::sendEvent(field, &press);
  const qint64 pushed = clock.elapsed();
  auto* viewer = qobject_cast<JsonViewer*>(navigator->top());
  if (!viewer) {
    std::printf("the inspector did not open\n");
    return 1;
  }
  runUntil([&] { return treePaint.painted(); });
  const double rssTree = residentMegabytes();
  std::printf("shortcut -> inspector page pushed (getter called, loading rule checked): %lld ms\n", pushed);
  std::printf("shortcut -> loading page drawn: %.0f ms\n", loadingPaint.paintedAt);
  std::printf("shortcut -> first screen of the tree drawn: %.0f ms\n", treePaint.paintedAt);
  std::printf("after the loading page's %d ms: tree built and drawn in %.0f ms (%d lines, %d laid out)\n",
              JsonViewer::loadingPageDelayMs,
              treePaint.paintedAt - loadingPaint.paintedAt - JsonViewer::loadingPageDelayMs,
              viewer->tree()->lineCount(), viewer->tree()->laidOutRowCount());
  std::printf("memory: %.1f MB before, %.1f MB with the tree: +%.1f MB = %.2fx the document\n", rssBefore, rssTree,
              rssTree - rssBefore, (rssTree - rssBefore) / (documentBytes / 1048576.0));

  // Scrolling through the tree: a page at a time, drawn each time.
  ColoredJsonViewer* tree = viewer->tree();
  QElapsedTimer scroll;
  scroll.start();
  for (int i = 0; i < 200; ++i) {
    tree->scrollByPixels(tree->viewport()->height());
    tree->viewport()->repaint();
  }
  std::printf("tree: 200 pages scrolled and drawn in %lld ms\n", scroll.elapsed());

  // The editor.
  QElapsedTimer edit;
  edit.start();
  viewer->editJson();
  viewer->editorView()->editor()->repaint();
  std::printf("edit mode: editor made, %.2f MB of text set and drawn in %lld ms\n",
              viewer->jsonText().size() / 1048576.0, edit.elapsed());
  const double rssEditor = residentMegabytes();
  std::printf("memory with the editor too: +%.1f MB = %.2fx the document\n", rssEditor - rssBefore,
              (rssEditor - rssBefore) / (documentBytes / 1048576.0));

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
    std::printf("find-all %s: %zu matches in %lld ms\n", s.label, matches, ms);
  }

  // Opening it again: the first opening above was the process's first (cold: fonts,
  // styles, the tree's first use); the same shortcut again on a warm process.
  RunTimes opens;
  opens.add(treePaint.paintedAt);
  for (int i = 0; i < 5; ++i) {
    navigator->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    runUntil([] { return false; }, 50);
    field->setFocus();
    treePaint.reset();
    clock.restart();
    QKeyEvent again(QEvent::ShortcutOverride, Qt::Key_T, Qt::ControlModifier, "t");
    QApplication::sendEvent(field, &again);
    if (!qobject_cast<JsonViewer*>(navigator->top()) || !runUntil([&] { return treePaint.painted(); })) {
      std::printf("the inspector did not open again\n");
      return 1;
    }
    opens.add(treePaint.paintedAt);
  }
  std::printf("shortcut -> first screen of the tree drawn: %s\n", opens.text().c_str());
  return 0;
}
