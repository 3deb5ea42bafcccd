// Memory over sign-in and sign-out: the app signs in with the sample account through
// the sign-in page's form and signs out through the dashboard's "Sign Out", 20 times
// in one process (offscreen, the window at its default 1280 x 820), against the sample
// back end in this process. Everything runs on the application's own event loop, as in
// the app, so objects deleted later really go. Prints the resident memory (VmRSS) after
// cycles 1, 5 and 20 and the growth from 5 to 20 (goal: at most 1 MB; a miss ends the
// run with status 2). CORVANE_BENCH_CYCLES=N runs N cycles instead: fewer than 20
// print the figures of the cycles run and judge no growth.
#include "bench-app.h"
#include "main.h"
#include "platform/plugin-registry.h"
#include "register-native-plugins.h"
#include "sample-routes.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "screens/dashboard/dashboard-page.h"
#include "screens/signin/login-responsive.h"
#include "utilities/app-log.h"
#include "web-context.h"
#include "widgets/navigator.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

// 20 cycles; another count with CORVANE_BENCH_CYCLES=N (more to see where the figures
// settle, fewer for a quick run).
int cycleCount() {
  const int cycles = qEnvironmentVariableIntValue("CORVANE_BENCH_CYCLES");
  return cycles > 0 ? cycles : 20;
}
constexpr qint64 kGoalKb = 1024;

// A figure of /proc/self/status in KB ("VmRSS", "RssAnon", "RssFile").
qint64 statusKb(const QByteArray& name) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(name + ':')) return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

// Resident memory of this process in KB.
qint64 residentKb() { return statusKb("VmRSS"); }

// Bytes the allocator has handed out and not got back (small blocks in its arenas and
// large ones mapped on their own), in KB.
qint64 heapInUseKb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<qint64>((info.uordblks + info.hblkhd) / 1024);
}

// Lets the event loop run (timers, replies, deferred deletions) for a while.
QCoro::Task<void> settle(std::chrono::milliseconds time) { co_await QCoro::sleepFor(time); }

Navigator* navigator() { return Navigator::root(); }

AppLoginResponsive* signInPage() {
  return navigator() ? qobject_cast<AppLoginResponsive*>(navigator()->top()) : nullptr;
}

// A left click in the middle of a widget, as the window system delivers it.
void click(QWidget* widget) {
  const QPointF centre = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

// The dashboard's "Sign Out" (the sidebar's at this width, the drawer's below it).
QWidget* signOutItem(QWidget* dashboard) {
  for (QWidget* item : dashboard->findChildren<QWidget*>()) {
    if ((item->objectName() == "SidebarItem" || item->objectName() == "DrawerItem") &&
        item->accessibleName() == "Sign Out" && item->isVisible())
      return item;
  }
  return nullptr;
}

struct Figures {
  qint64 dashboardKb = 0;  // at the dashboard, after the sign-in
  qint64 signedOutKb = 0;  // back at the sign-in page
  qint64 heapKb = 0;       // heap in use, back at the sign-in page
  qint64 anonKb = 0;       // of the resident memory: anonymous (heap, stacks) ...
  qint64 fileKb = 0;       // ... and pages of mapped files (libraries, fonts)
};

QCoro::Task<int> runCycles(const sample::SampleSettings& settings, std::map<int, Figures>& figures,
                           sample::SampleServer& server) {
  if (!co_await until([] { return signInPage() != nullptr; })) {
    std::fprintf(stderr, "the sign-in page did not appear\n");
    co_return 1;
  }
  co_await settle(300ms);
  for (int cycle = 1; cycle <= cycleCount(); ++cycle) {
    AppLoginResponsive* login = signInPage();
    login->usernameField()->setText(settings.userName);
    login->passwordField()->setText(settings.password);
    login->findChild<QPushButton*>("LoginButton")->click();
    QWidget* dashboard = nullptr;
    const bool signedIn = co_await until([&] {
      auto* page = navigator() ? qobject_cast<PatientDashboardPage*>(navigator()->top()) : nullptr;
      if (!page || page->state() == PatientDashboardPage::State::loading) return false;
      dashboard = page->findChild<QWidget*>("PatientDashboardResponsive");
      return dashboard != nullptr;
    });
    if (!signedIn) {
      std::fprintf(stderr, "cycle %d: the dashboard did not appear\n", cycle);
      co_return 1;
    }
    co_await settle(200ms);
    figures[cycle].dashboardKb = residentKb();
    QWidget* signOut = signOutItem(dashboard);
    if (!signOut) {
      std::fprintf(stderr, "cycle %d: no \"Sign Out\" on the dashboard\n", cycle);
      co_return 1;
    }
    click(signOut);
    if (!co_await until([] { return navigator()->depth() == 1 && signInPage() != nullptr; })) {
      std::fprintf(stderr, "cycle %d: the sign-in page did not come back\n", cycle);
      co_return 1;
    }
    co_await settle(300ms);
    // The back end's request journal lives in this process too; it is not the app's.
    server.clearJournal();
    figures[cycle].signedOutKb = residentKb();
    figures[cycle].heapKb = heapInUseKb();
    figures[cycle].anonKb = statusKb("RssAnon");
    figures[cycle].fileKb = statusKb("RssFile");
    // For heap profilers: end here, skipping every clean-up, so the profile lists
    // exactly what is alive after this cycle as "leaked".
    if (cycle == qEnvironmentVariableIntValue("CORVANE_BENCH_EXIT_AFTER")) std::_Exit(0);
  }
  co_return 0;
}

// Start-up names the brand's API host; the sign-ins go to this back end.
QCoro::Task<void> drive(const sample::SampleSettings& settings, std::map<int, Figures>& figures,
                        sample::SampleServer& server, int& status) {
  co_await until([] { return signInPage() != nullptr; });
  webContext().environment().setApiBaseUrl(server.baseUrl());
  status = co_await runCycles(settings, figures, server);
  QCoreApplication::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  BenchApplication app(argc, argv);
  QApplication::setApplicationName("corvane-bench-sign-in-cycles");
  if (!qEnvironmentVariableIsSet("CORVANE_BENCH_LOG")) silenceLogs();
  // The offscreen platform says at every window change that it keeps no size hints.
  static const QtMessageHandler qtHandler = qInstallMessageHandler(nullptr);
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.contains("propagateSizeHints")) qtHandler(type, context, message);
  });
  registerNativePlugins(PluginRegistry::instance());
  // The token pair in memory: the figures are about the app, not the keychain. With
  // CORVANE_BENCH_KEYCHAIN=1 the system keychain keeps it, as in the app (run it in a
  // private keyring: tests/keychain/run-with-keyring.sh build/bench/bench-sign-in-cycles).
  if (!qEnvironmentVariableIsSet("CORVANE_BENCH_KEYCHAIN")) keepSecretsInMemory();
  await(markBuiltInAssetsCurrent());

  sample::SampleSettings settings;
  sample::SampleServer server;
  sample::registerSampleRoutes(server, settings);
  if (!server.listen()) {
    std::fprintf(stderr, "the sample back end did not start\n");
    return 1;
  }
  webContext().environment().setContentEndpoint(server.baseUrl());

  AppViewController view;  // starts the app's main on the event loop
  view.resize(1280, 820);
  view.show();

  std::map<int, Figures> figures;
  int status = 1;
  QTimer::singleShot(0, [&] { drive(settings, figures, server, status); });
  app.exec();
  if (status != 0) return status;

  auto mb = [](qint64 kb) { return kb / 1024.0; };
  const int cycles = cycleCount();
  std::printf("%d sign-in/sign-out cycles, resident memory (VmRSS):\n", cycles);
  std::vector<int> shown;
  for (int cycle : {1, 5, 20, cycles})
    if (cycle <= cycles && std::find(shown.begin(), shown.end(), cycle) == shown.end()) shown.push_back(cycle);
  for (int cycle : shown) {
    std::printf("  after cycle %2d: %.1f MB at the dashboard, %.1f MB signed out (heap in use %.1f MB)\n", cycle,
                mb(figures[cycle].dashboardKb), mb(figures[cycle].signedOutKb), mb(figures[cycle].heapKb));
  }
  // The growth is judged from cycle 5 to 20, so in runs of 20 cycles or more.
  bool met = true;
  if (cycles >= 20) {
    const qint64 growth = figures[20].signedOutKb - figures[5].signedOutKb;
    const qint64 dashboardGrowth = figures[20].dashboardKb - figures[5].dashboardKb;
    const qint64 heapGrowth = figures[20].heapKb - figures[5].heapKb;
    std::printf(
        "growth from cycle 5 to 20: %lld KB signed out, %lld KB at the dashboard, heap %lld KB"
        " (%.1f KB a cycle; goal: at most %lld KB)\n",
        static_cast<long long>(growth), static_cast<long long>(dashboardGrowth), static_cast<long long>(heapGrowth),
        growth / 15.0, static_cast<long long>(kGoalKb));
    met = growth <= kGoalKb;
  } else {
    std::printf("(the growth from cycle 5 to 20 is judged in runs of 20 cycles or more)\n");
  }
  if (qEnvironmentVariableIsSet("CORVANE_BENCH_ALL_CYCLES")) {
    for (const auto& [cycle, f] : figures)
      std::printf("  cycle %2d: dashboard %lld KB, signed out %lld KB (anonymous %lld, files %lld), heap %lld KB\n",
                  cycle, static_cast<long long>(f.dashboardKb), static_cast<long long>(f.signedOutKb),
                  static_cast<long long>(f.anonKb), static_cast<long long>(f.fileKb), static_cast<long long>(f.heapKb));
  }
  return met ? 0 : 2;
}
