// What a sign-in takes comes back at sign-out: after every cycle through the sign-in
// page's form and the dashboard's "Sign Out", against the sample back end, nothing of
// the session before is still alive (pages, dashboard, HTTP clients with their network
// managers, the patient record, any other Qt object) and the heap stays where it was.
#include "sample-app.h"

#include "models/patient-model.h"
#include "net/http-client.h"
#include "widgets/icons.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <malloc.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

// Qt's hook table (declared in QtCore's private qhooks_p.h): debugging tools get a call
// for every QObject made and destroyed through it.
extern quintptr qtHookData[];

using namespace corvane;
using namespace corvane::testing;

namespace {

// Keeps every QObject made while it is installed, until the object is destroyed, and
// counts the live ones of the main thread and the network thread by class.
class ObjectCensus {
 public:
  using Counts = std::map<std::string, int>;

  ObjectCensus() {
    // The table's version (index 0) and size (index 1) tell whether the two hooks
    // (3: an object was made, 4: one is being destroyed) are there.
    if (qtHookData[0] < 1 || qtHookData[1] <= kRemoveHook) return;
    previousAdd_ = reinterpret_cast<Hook>(qtHookData[kAddHook]);
    previousRemove_ = reinterpret_cast<Hook>(qtHookData[kRemoveHook]);
    qtHookData[kAddHook] = reinterpret_cast<quintptr>(&added);
    qtHookData[kRemoveHook] = reinterpret_cast<quintptr>(&removed);
    installed_ = true;
  }
  ~ObjectCensus() {
    if (!installed_) return;
    qtHookData[kAddHook] = reinterpret_cast<quintptr>(previousAdd_);
    qtHookData[kRemoveHook] = reinterpret_cast<quintptr>(previousRemove_);
    std::lock_guard lock(mutex_);
    live_.clear();
  }
  bool installed() const { return installed_; }

  // The live objects of the main thread and the network thread by class, leaving out
  // threads (a thread pool keeps idle threads for a while) and whatever `ignored` holds.
  Counts count(const QObject* ignored) const {
    Counts counts;
    const QThread* network = corvane::Network::thread();
    // Under the lock no other thread can finish destroying a listed object.
    std::lock_guard lock(mutex_);
    for (QObject* object : live_) {
      const QThread* thread = object->thread();
      if ((thread != qApp->thread() && thread != network) || object->inherits("QThread")) continue;
      bool ignore = false;
      for (const QObject* o = object; o && !ignore; o = o->parent()) ignore = o == ignored;
      if (!ignore) ++counts[object->metaObject()->className()];
    }
    return counts;
  }

  // "QNetworkAccessManager +11, ..." for every class with more live objects now.
  static std::string growth(const Counts& before, const Counts& now) {
    std::string text;
    for (const auto& [name, count] : now) {
      const auto found = before.find(name);
      const int more = count - (found == before.end() ? 0 : found->second);
      if (more > 0) text += (text.empty() ? "" : ", ") + name + " +" + std::to_string(more);
    }
    return text;
  }

 private:
  using Hook = void (*)(QObject*);
  static constexpr int kAddHook = 3;
  static constexpr int kRemoveHook = 4;
  static void added(QObject* object) {
    {
      std::lock_guard lock(mutex_);
      live_.insert(object);
    }
    if (previousAdd_) previousAdd_(object);
  }
  static void removed(QObject* object) {
    {
      std::lock_guard lock(mutex_);
      live_.erase(object);
    }
    if (previousRemove_) previousRemove_(object);
  }
  static inline std::mutex mutex_;
  static inline std::unordered_set<QObject*> live_;
  static inline Hook previousAdd_ = nullptr;
  static inline Hook previousRemove_ = nullptr;
  bool installed_ = false;
};

qint64 heapInUse() { return static_cast<qint64>(mallinfo2().uordblks); }

// What one session left to look at after it ended.
struct Session {
  QPointer<PatientDashboardPage> page;
  QPointer<QWidget> dashboard;
  QPointer<QWidget> loadingScreen;
};

// What the process holds once signed out.
struct Holdings {
  int widgets = 0;
  ObjectCensus::Counts objects;
  qint64 heap = 0;
};

class SignInCyclesTest : public SampleAppTest {
 protected:
  void SetUp() override {
    // The log lines are dropped, not kept: a test's log would grow with every cycle.
    clog.setSink([](const QString&) {});
    setPrintSink([](const QString&) {});
    SampleAppTest::SetUp();  // the window at its default size
    ASSERT_TRUE(waitUntil([&] { return signInPage() != nullptr; }));
    runEventLoop(300);
  }
  void TearDown() override {
    SampleAppTest::TearDown();
    clog.resetSink();
    setPrintSink(nullptr);
  }

  // Runs an event loop of its own for a while, as the app's main loop does: timers
  // fire, replies arrive and objects deleted later are deleted.
  static void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }

  // Signs in through the sign-in page's form and waits for the dashboard.
  void signIn(Session& session) {
    ASSERT_NO_FATAL_FAILURE(submitSignIn(settings.userName, settings.password));
    session.page = waitForTop<PatientDashboardPage>();
    ASSERT_TRUE(session.page);
    session.loadingScreen = session.page->findChild<QWidget*>("LoadingScreen");
    ASSERT_EQ(waitForDashboard(), session.page);
    session.dashboard = session.page->findChild<QWidget*>("PatientDashboardResponsive");
    ASSERT_TRUE(session.dashboard);
    ASSERT_TRUE(waitUntil([&] { return session.dashboard->width() == view->width(); }));
    runEventLoop(200);
  }

  // Signs out through the dashboard's "Sign Out" and waits until the sign-in page is back.
  void signOut(Session& session) {
    ASSERT_TRUE(session.dashboard);
    QWidget* signOut = nullptr;
    for (QWidget* item : session.dashboard->findChildren<QWidget*>("SidebarItem")) {
      if (item->accessibleName() == "Sign Out") signOut = item;
    }
    ASSERT_TRUE(signOut);
    QTest::mouseClick(signOut, Qt::LeftButton, {}, signOut->rect().center());
    ASSERT_TRUE(waitUntil([&] { return navigator()->depth() == 1 && signInPage() != nullptr; }));
    runEventLoop(300);
    server.clearJournal();  // the back end's, not the app's
  }

  // The back end's own objects (its connections) are not the app's.
  Holdings holdings(const ObjectCensus& census) const {
    return Holdings{static_cast<int>(QApplication::allWidgets().size()), census.count(&server), heapInUse()};
  }
};

}  // namespace

TEST_F(SignInCyclesTest, EverySignOutGivesBackWhatTheSignInTook) {
  ObjectCensus census;
  const QPointer<AppLoginResponsive> firstSignInPage = signInPage();
  ASSERT_TRUE(firstSignInPage);
  QList<Session> ended;
  Holdings afterFirst;
  Holdings afterSecond;
  constexpr int kCycles = 6;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    SCOPED_TRACE(::testing::Message() << "cycle " << cycle);
    Session session;
    ASSERT_NO_FATAL_FAILURE(signIn(session));
    EXPECT_EQ(Patient::liveInstances(), 1) << "one record for the signed-in patient";
    ASSERT_NO_FATAL_FAILURE(signOut(session));
    ended.append(session);

    // The sign-in page stays for the life of the app; nothing else of any session is left.
    EXPECT_EQ(signInPage(), firstSignInPage.data());
    for (int i = 0; i < ended.size(); ++i) {
      EXPECT_FALSE(ended[i].page) << "the dashboard page of cycle " << i + 1 << " is still alive";
      EXPECT_FALSE(ended[i].dashboard) << "the dashboard of cycle " << i + 1 << " is still alive";
      EXPECT_FALSE(ended[i].loadingScreen) << "the loading screen of cycle " << i + 1 << " is still alive";
    }
    EXPECT_EQ(HttpClient::liveInstances(), 0) << "HTTP clients (and their network managers) outlived the session";
    EXPECT_EQ(Patient::liveInstances(), 0) << "a patient record outlived the session";
    EXPECT_FALSE(webContext().hasPatient());
    EXPECT_FALSE(webContext().hasSearchOptions());

    const Holdings now = holdings(census);
    if (cycle == 1) afterFirst = now;
    if (cycle == 2) afterSecond = now;
    if (cycle > 1) {
      EXPECT_EQ(now.widgets, afterFirst.widgets) << "widgets left behind by the sessions after the first";
      if (census.installed()) {
        EXPECT_EQ(ObjectCensus::growth(afterFirst.objects, now.objects), "")
            << "Qt objects left behind by the sessions after the first";
      }
    }
  }
  // Caches that fill on first use (fonts, glyphs, style pixmaps) are warm after two
  // cycles; from there a cycle adds a few KB at most. Pictures that pile up in Qt's
  // pixmap cache cost about 200 KB a cycle.
  const qint64 growth = holdings(census).heap - afterSecond.heap;
  EXPECT_LT(growth, 256 * 1024) << "the heap grew by " << growth / 1024 << " KB over " << kCycles - 2 << " cycles";
}

// The pixmaps Qt takes from an icon stay in its global pixmap cache under that icon's
// key: the same kind of icon must be the same icon, or every screen build adds entries.
TEST(IconReuse, TheSameKindOfIconIsMadeOnce) {
  const QIcon first = Icons::icon("person", 24, Qt::white);
  EXPECT_EQ(Icons::icon("person", 24, Qt::white).cacheKey(), first.cacheKey());
  EXPECT_NE(Icons::icon("person", 24, Qt::black).cacheKey(), first.cacheKey());
  EXPECT_NE(Icons::icon("person", 22, Qt::white).cacheKey(), first.cacheKey());
  EXPECT_NE(Icons::icon("mail_outline", 24, Qt::white).cacheKey(), first.cacheKey());
}
