// Start-up figures.
//
// In fresh processes, on the X display (run it under xvfb-run): the time from starting a
// program to its window being mapped, for the host program `corvane` and for the floor,
// an empty Qt Widgets window of the same size (bench-empty-window), in alternating runs;
// and their resident memory then and a second later, drawn and settled (the settled
// empty window is the floor of the memory figures). Then the app signed in with the
// sample account (in a child process, the sample back end in this one): its resident
// memory at the dashboard and after visiting the appointment history, the search with
// a doctor search and its JSON inspector, the doctor's detail page and the scheduling
// page. The first run of each program is printed beside the median of the runs after
// it. With CORVANE_BENCH_SMAPS=1 the child lists the mappings with the most resident
// pages on stderr.
//
// In this process (offscreen): from the app's `main` to the first frame of the sign-in
// page, and reading a brand document of 100 brands.
//
// The app's runs in this program (the signed-in child, the first frame) start with the
// built-in brands' assets marked current, so that their start waits on no CDN.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench-startup [runs]

#include "bench-app.h"
#include "main-window.h"
#include "main.h"
#include "models/brands.h"
#include "platform/plugin-registry.h"
#include "register-native-plugins.h"
#include "sample-routes.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "screens/dashboard/dashboard-page.h"
#include "screens/detail/search-detail.h"
#include "screens/scheduling/schedule-appointment.h"
#include "screens/search/match-list.h"
#include "screens/search/provider-search.h"
#include "screens/search/search-matches.h"
#include "screens/search/search-typeahead-widget.h"
#include "screens/signin/login-responsive.h"
#include "utilities/app-log.h"
#include "web-context.h"
#include "widgets/cards.h"
#include "widgets/doctor-card.h"
#include "widgets/inspector/json-viewer.h"
#include "widgets/navigator.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>

#include <malloc.h>

#if CORVANE_BENCH_XCB
#include <poll.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A figure of a process's /proc status in KB ("VmRSS").
qint64 statusKb(const QString& process, const QByteArray& name) {
  QFile status("/proc/" + process + "/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(name + ':')) return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
  return -1;
}

QByteArray hundredBrands() {
  QFile file(":/assets/config/brands.json");
  file.open(QIODevice::ReadOnly);
  Json doc = Json::parse(file.readAll().toStdString());
  const Json model = doc["brands"][0];
  doc["brands"] = Json::array();
  for (int i = 0; i < 100; ++i) {
    Json b = model;
    b["id"] = "brand" + std::to_string(i);
    doc["brands"].push_back(b);
  }
  return QByteArray::fromStdString(doc.dump());
}

// ---- The signed-in child: the app as the host runs it, walked through its screens ----

Navigator* navigator() { return Navigator::root(); }

template <typename Page>
Page* topPage() {
  QWidget* top = navigator() ? navigator()->top() : nullptr;
  if (!top) return nullptr;
  if (auto* page = qobject_cast<Page*>(top)) return page;
  return top->findChild<Page*>();
}

void click(QWidget* widget) {
  const QPointF centre = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

// Control+T to a widget inside a screen's shortcut wrapper (the key goes up to it).
void inspectorShortcut(QWidget* inside) {
  QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_T, Qt::ControlModifier, "t");
  QApplication::sendEvent(inside, &press);
}

// Back to the page below the top one, and what the top one made gone.
QCoro::Task<void> back() {
  navigator()->pop();
  co_await QCoro::sleepFor(300ms);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// With CORVANE_BENCH_SMAPS=1: the mapped files with the most resident pages, on stderr.
void listMappedFiles() {
  QFile smaps("/proc/self/smaps");
  if (!smaps.open(QIODevice::ReadOnly)) return;
  QHash<QByteArray, qint64> kb;
  QByteArray file;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    // A mapping's first line: "start-end perms offset device inode [path]".
    if (parts.size() >= 5 && parts[0].contains('-') && !parts[0].endsWith(':'))
      file = parts.size() > 5 ? parts[5] : "[anonymous]";
    else if (parts.size() >= 2 && parts[0] == "Rss:")
      kb[file] += parts[1].toLongLong();
  }
  QList<QPair<qint64, QByteArray>> sorted;
  for (auto it = kb.begin(); it != kb.end(); ++it) sorted.append({it.value(), it.key()});
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (int i = 0; i < std::min<int>(25, sorted.size()); ++i)
    std::fprintf(stderr, "  %8lld KB  %s\n", sorted[i].first, sorted[i].second.constData());
}

void report(const char* what) {
  if (qEnvironmentVariableIsSet("CORVANE_BENCH_SMAPS")) {
    std::fprintf(stderr, "%s:\n", what);
    listMappedFiles();
  }
  malloc_trim(0);
  std::printf("%s %lld %lld %lld\n", what, statusKb("self", "VmRSS"), statusKb("self", "RssAnon"),
              statusKb("self", "RssFile"));
  std::fflush(stdout);
}

QCoro::Task<int> walk(QString apiUrl) {
  const sample::SampleSettings settings;
  if (!co_await until([] { return topPage<AppLoginResponsive>() != nullptr; })) co_return 2;
  webContext().environment().setApiBaseUrl(apiUrl);
  AppLoginResponsive* login = topPage<AppLoginResponsive>();
  login->usernameField()->setText(settings.userName);
  login->passwordField()->setText(settings.password);
  login->findChild<QPushButton*>("LoginButton")->click();
  PatientDashboardPage* dashboard = nullptr;
  if (!co_await until([&] {
        dashboard = topPage<PatientDashboardPage>();
        return dashboard && dashboard->state() != PatientDashboardPage::State::loading &&
               dashboard->findChild<QWidget*>("PatientDashboardResponsive");
      }))
    co_return 3;
  co_await QCoro::sleepFor(500ms);
  report("dashboard");

  // The appointment history.
  for (QPushButton* b : dashboard->findChildren<QPushButton*>("ViewAllButton"))
    if (b->isVisible()) {
      b->click();
      break;
    }
  if (!co_await until([&] { return navigator()->top() != dashboard; })) co_return 4;
  co_await QCoro::sleepFor(500ms);
  co_await back();

  // The search, a doctor search, the first doctor's detail page and its scheduling page.
  DashboardCard* getCare = nullptr;
  for (DashboardCard* card : dashboard->findChildren<DashboardCard*>())
    if (!getCare && card->accessibleName() == "Get Care" && card->isTappable() && card->isVisible()) getCare = card;
  if (!getCare) co_return 5;
  click(getCare);
  if (!co_await until([] { return topPage<SearchMatches>() && topPage<SearchMatches>()->doctorsTab(); })) co_return 6;
  ProviderSearchWidget* doctors = topPage<SearchMatches>()->doctorsTab();
  // "car" typed, then Return searches for it.
  QLineEdit* field = doctors->typeahead()->field();
  field->setFocus();
  for (const char c : {'c', 'a', 'r'}) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(field, &key);
  }
  co_await QCoro::sleepFor(500ms);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(field, &enter);
  if (!co_await until([&] { return doctors->searchResponse() && !doctors->loadingData(); })) co_return 8;
  co_await QCoro::sleepFor(300ms);
  DoctorCard* card = nullptr;
  if (!co_await until([&] {
        for (int row = 0; row < doctors->matchList()->rowCount() && !card; ++row)
          card = qobject_cast<DoctorCard*>(doctors->matchList()->cardAt(row));
        return card != nullptr;
      }))
    co_return 9;
  // The search's inspector on its reply.
  inspectorShortcut(doctors->matchList());
  if (!co_await until([] { return topPage<JsonViewer>() && topPage<JsonViewer>()->tree(); })) co_return 10;
  co_await QCoro::sleepFor(300ms);
  co_await back();
  click(card);
  if (!co_await until([] { return topPage<SearchDetail>() && !topPage<SearchDetail>()->offstage(); })) co_return 11;
  co_await QCoro::sleepFor(300ms);
  if (auto* schedule = topPage<SearchDetail>()->findChild<QPushButton*>("ClickToSchedule");
      schedule && schedule->isEnabled()) {
    click(schedule);
    if (co_await until([] {
          auto* page = topPage<ScheduleAppointmentPage>();
          return page && page->state() != ScheduleAppointmentPage::State::loading;
        }))
      co_await QCoro::sleepFor(500ms);
    co_await back();
  }
  co_await back();  // the detail page
  co_await back();  // the search
  co_await QCoro::sleepFor(500ms);
  report("visited");
  co_return 0;
}

int signedInChild(int argc, char** argv, const QString& apiUrl) {
  QStandardPaths::setTestModeEnabled(true);
  QApplication application(argc, argv);
  QApplication::setOrganizationName("CorvaneBench");
  QApplication::setApplicationName("corvane-bench-startup");
  installKeyboardAccess();  // as the host's main
  silenceLogs();
  webContext().environment().setContentEndpoint(apiUrl);
  // The window registers the plug-ins too, but its view starts the app's main on the
  // event loop, which must find the assets already marked.
  registerNativePlugins(PluginRegistry::instance());
  await(markBuiltInAssetsCurrent());
  MainWindow window;  // as the host's main: the app's view, the plug-ins
  keepSecretsInMemory();
  window.show();
  int status = 1;
  QTimer::singleShot(0, [&] {
    [](QString url, int* status) -> QCoro::Task<void> {
      *status = co_await walk(url);
      QCoreApplication::exit(*status);
    }(apiUrl, &status);
  });
  application.exec();
  return status;
}

// ---- Start to window mapped, on the X display ----

// This process's environment without its offscreen platform: children show their
// windows on the display.
QProcessEnvironment onDisplay() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  return env;
}

#if CORVANE_BENCH_XCB
// Watches the display's root for windows being mapped.
class MapWatch {
 public:
  MapWatch() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    ok_ = true;
  }
  ~MapWatch() { xcb_disconnect(connection_); }
  bool ok() const { return ok_; }

  void drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) free(event);
  }
  // Waits for the next window mapped on the display; whether one was.
  bool waitForMap(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
        free(event);
        if (mapped) return true;
      }
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&fd, 1, 5);
    }
    return false;
  }

 private:
  xcb_connection_t* connection_;
  bool ok_ = false;
};

struct Mapped {
  double ms = -1;
  qint64 residentKb = -1;
  qint64 anonKb = -1;     // of it: heap, stacks ...
  qint64 fileKb = -1;     // ... and pages of mapped files (libraries, fonts)
  qint64 settledKb = -1;  // resident a second after the window was mapped (drawn, settled)
};

// Starts `program` and waits for its window.
Mapped startToMapped(MapWatch& watch, const QString& program) {
  Mapped result;
  watch.drain();
  QProcess process;
  process.setProcessEnvironment(onDisplay());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  process.start(program, {});
  if (watch.waitForMap(20000)) {
    result.ms = timer.nsecsElapsed() / 1e6;
    const QString pid = QString::number(process.processId());
    result.residentKb = statusKb(pid, "VmRSS");
    result.anonKb = statusKb(pid, "RssAnon");
    result.fileKb = statusKb(pid, "RssFile");
    QThread::msleep(1000);
    result.settledKb = statusKb(pid, "VmRSS");
  }
  process.kill();
  process.waitForFinished(5000);
  return result;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && QByteArray(argv[1]) == "--signed-in-child") return signedInChild(argc, argv, argv[2]);

  const bool display = qEnvironmentVariableIsSet("DISPLAY");
  const int runs = std::max(2, argc > 1 ? std::atoi(argv[1]) : 7);
  BenchApplication app(argc, argv);
  QApplication::setApplicationName("corvane-bench");
  silenceLogs();
  const QString dir = QCoreApplication::applicationDirPath();

#if CORVANE_BENCH_XCB
  if (display) {
    MapWatch watch;
    if (!watch.ok()) {
      std::printf("no connection to the X display\n");
      return 1;
    }
    const QString floorProgram = dir + "/bench-empty-window";
    const QString appProgram = dir + "/../host/corvane";
    std::vector<Mapped> floors, apps;
    for (int i = 0; i < runs; ++i) {
      floors.push_back(startToMapped(watch, floorProgram));
      apps.push_back(startToMapped(watch, appProgram));
      if (floors.back().ms < 0 || apps.back().ms < 0) {
        std::printf("a window was not mapped (run %d)\n", i + 1);
        return 1;
      }
    }
    auto warm = [](const std::vector<Mapped>& all, auto figure) {
      std::vector<double> values;
      for (size_t i = 1; i < all.size(); ++i) values.push_back(figure(all[i]));
      return median(values);
    };
    auto ms = [](const Mapped& m) { return m.ms; };
    auto mb = [](const Mapped& m) { return m.residentKb / 1024.0; };
    std::printf("start to window mapped, fresh processes, %d runs each (alternating):\n", runs);
    std::printf("  empty Qt window (floor): cold %6.1f ms   warm median %6.1f ms\n", floors[0].ms, warm(floors, ms));
    std::printf("  corvane:                 cold %6.1f ms   warm median %6.1f ms\n", apps[0].ms, warm(apps, ms));
    std::printf("  ratio:                   cold %6.2fx     warm median %6.2fx (goal 1.3x)\n",
                apps[0].ms / floors[0].ms, warm(apps, ms) / warm(floors, ms));
    auto settledMb = [](const Mapped& m) { return m.settledKb / 1024.0; };
    // The floor of the memory figures: the empty window drawn and settled, as the app's
    // screens are measured.
    const double floorMb = warm(floors, settledMb);
    std::printf("resident memory at the window mapped: empty window %.1f MB, corvane %.1f MB (%.2fx)\n",
                warm(floors, mb), warm(apps, mb), warm(apps, mb) / warm(floors, mb));
    std::printf(
        "resident memory a second later (drawn, settled): empty window %.1f MB, corvane (sign-in page) %.1f MB "
        "(%.2fx)\n",
        floorMb, warm(apps, settledMb), warm(apps, settledMb) / floorMb);
    auto anon = [](const Mapped& m) { return m.anonKb / 1024.0; };
    auto file = [](const Mapped& m) { return m.fileKb / 1024.0; };
    std::printf(
        "  of which anonymous (heap, stacks): empty window %.1f MB, corvane %.1f MB; mapped files: %.1f MB, "
        "%.1f MB\n",
        warm(floors, anon), warm(apps, anon), warm(floors, file), warm(apps, file));

    // Signed in, in a child process; the back end in this one.
    sample::SampleSettings settings;
    sample::SampleServer server;
    sample::registerSampleRoutes(server, settings);
    if (!server.listen()) {
      std::printf("the sample back end did not start\n");
      return 1;
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setProcessEnvironment(onDisplay());
    child.start(QCoreApplication::applicationFilePath(), {"--signed-in-child", server.baseUrl()});
    runUntil([&] { return child.state() == QProcess::NotRunning; }, 120000);
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    // "<where> <resident KB> <anonymous KB> <file KB>"
    struct Figures {
      double mb = -1, anonMb = -1, fileMb = -1;
    };
    Figures dashboard, visited;
    for (const QByteArray& line : lines) {
      const QList<QByteArray> parts = line.split(' ');
      if (parts.size() != 4) continue;
      Figures* figures = parts[0] == "dashboard" ? &dashboard : parts[0] == "visited" ? &visited : nullptr;
      if (figures)
        *figures = {parts[1].toDouble() / 1024.0, parts[2].toDouble() / 1024.0, parts[3].toDouble() / 1024.0};
    }
    const double dashboardMb = dashboard.mb, visitedMb = visited.mb;
    if (dashboardMb < 0) {
      std::printf("the signed-in run did not reach the dashboard (status %d)\n", child.exitCode());
      return 1;
    }
    std::printf(
        "resident memory at the dashboard: %.1f MB = %.2fx the settled empty window (goal 1.8x); "
        "anonymous %.1f MB, mapped files %.1f MB\n",
        dashboardMb, dashboardMb / floorMb, dashboard.anonMb, dashboard.fileMb);
    if (visitedMb > 0)
      std::printf(
          "resident memory after the history, search, inspector, detail and scheduling: %.1f MB = %.2fx "
          "(goal 2.2x); anonymous %.1f MB, mapped files %.1f MB\n",
          visitedMb, visitedMb / floorMb, visited.anonMb, visited.fileMb);
    else
      std::printf("the walk through the screens did not finish (status %d)\n", child.exitCode());
  } else {
    std::printf("(no X display: the fresh-process figures need one; run under xvfb-run)\n");
  }
#else
  std::printf("(built without xcb: no fresh-process figures)\n");
#endif

  // Brand document of 100 brands.
  const QByteArray doc = hundredBrands();
  const int rounds = 50;
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < rounds; ++i) {
    Brands brands;
    brands.loadFromJsonBytes(doc);
  }
  const double perRead = timer.nsecsElapsed() / 1e6 / rounds;

  // Start-up to the first frame of the sign-in page, against a local content endpoint.
  sample::SampleServer server;
  server.listen();
  webContext().environment().setContentEndpoint(server.baseUrl());
  registerNativePlugins(PluginRegistry::instance());
  await(markBuiltInAssetsCurrent());
  AppViewController view;
  view.resize(1280, 820);
  view.show();
  timer.restart();
  qint64 firstFrameMs = -1;
  while (timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Navigator* navigator = Navigator::root();
    if (navigator && navigator->top() && navigator->top()->objectName() == "AppLoginResponsive") {
      navigator->top()->grab();  // the first frame
      firstFrameMs = timer.elapsed();
      break;
    }
  }
  std::printf("in this process: brand document of 100 brands (%d KB): %.2f ms per read\n", int(doc.size() / 1024),
              perRead);
  std::printf(
      "in this process: main to first frame of the sign-in page: %lld ms (of which 500 ms is the splash's "
      "wait)\n",
      static_cast<long long>(firstFrameMs));
  return firstFrameMs < 0 ? 1 : 0;
}
