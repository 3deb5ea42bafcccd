// The appointment history by keyboard and screen reader, on a page stack: Tab walks the
// cards' controls, Return opens a provider, Escape closes the page (from the list and
// from the error view), every focus stop is named, cards are announced with the date
// they show, and the focus shows in both themes.

#include "accessibility-sweep.h"
#include "components-fixture.h"
#include "label-checks.h"
#include "test-window.h"

#include "screens/appointments/patient-appointments-view.h"
#include "widgets/keyboard-access.h"
#include "widgets/lazy-column.h"
#include "widgets/layout-measuring.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <algorithm>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The appointment card a control belongs to.
AppointmentCard* cardOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* card = qobject_cast<AppointmentCard*>(w)) return card;
  return nullptr;
}

class HistoryKeyboardTest : public ComponentsFixture {
 protected:
  // The history of the sample patient pushed over a first page, the window active.
  void openHistory(FetchAppointments fetch = {}) {
    stack = std::make_unique<Window>(withPageStack, 900, 760);
    stack->navigator->push(new QLabel("dashboard"), "PatientDashboard");
    ASSERT_TRUE(stack->show());
    stack->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(stack.get()));
    const Patient patient = samplePatient(now);
    if (!fetch) {
      const PatientAppointments appointments = patient.appointments();
      fetch = [appointments](QObject*) -> QCoro::Task<PatientAppointments> { co_return appointments; };
    }
    PatientAppointmentsCallbacks callbacks{
        .close = [this](QWidget*) { stack->navigator->pop(); },
        .openDetail = [this](QWidget*, const SearchBase&, const QString& label) { opened << label; }};
    page = new PatientAppointmentsPage(patient, std::move(fetch), std::move(callbacks));
    stack->navigator->push(page, "PatientAppointments");
    ASSERT_TRUE(waitUntil([&] { return page->state() != PatientAppointmentsPage::State::loading; }));
    KeyWalk::settle();
  }

  std::unique_ptr<Window> stack;
  PatientAppointmentsPage* page = nullptr;
  QStringList opened;
};

}  // namespace

TEST_F(HistoryKeyboardTest, TabWalksTheCardsReturnOpensAndEscapeCloses) {
  ASSERT_NO_FATAL_FAILURE(openHistory());
  ASSERT_EQ(page->state(), PatientAppointmentsPage::State::loaded);
  KeyWalk walk(stack.get());

  // One round of Tab: the close button and the cards' controls, all on the page, each
  // named, none of them the list's scroll area.
  const QList<QWidget*> stops = walk.tabCycle();
  ASSERT_GE(stops.size(), 3);
  QStringList names;
  for (QWidget* stop : stops) {
    EXPECT_TRUE(page->isAncestorOf(stop)) << widgetPath(stop).toStdString();
    EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(stop)) << widgetPath(stop).toStdString();
    names << accessibleNameOf(stop);
  }
  EXPECT_TRUE(names.contains("Close")) << names.join(" | ").toStdString();

  ASSERT_TRUE(walk.tabTo("AppointmentCard.providerTap"));
  const QString provider = accessibleNameOf(QApplication::focusWidget());
  walk.press(Qt::Key_Return);
  EXPECT_EQ(opened.size(), 1) << "Return on " << provider.toStdString();

  walk.run({{"Escape closes the history", Qt::Key_Escape, {}, {}, "PatientDashboard"}});
}

TEST_F(HistoryKeyboardTest, EscapeClosesTheErrorView) {
  ASSERT_NO_FATAL_FAILURE(openHistory([](QObject*) -> QCoro::Task<PatientAppointments> {
    throw std::runtime_error("Error getting patient appointments: 500");
    co_return PatientAppointments();
  }));
  ASSERT_EQ(page->state(), PatientAppointmentsPage::State::failed);
  sweepAccessibility(page, "history error view");
  KeyWalk walk(stack.get());
  walk.run({{"Escape closes the history", Qt::Key_Escape, {}, {}, "PatientDashboard"}});
}

TEST_F(HistoryKeyboardTest, CardsAreNamedWithTheDatesTheyShowAndFocusShowsInBothThemes) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    SCOPED_TRACE(themeName(theme).toStdString());
    activeColorTheme = theme;
    ASSERT_NO_FATAL_FAILURE(openHistory());
    sweepAccessibility(stack.get(), "history " + themeName(theme));
    // No raw timestamp is read out.
    QList<QWidget*> widgets = page->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
      const QString name = accessibleNameOf(w);
      EXPECT_FALSE(name.contains(QRegularExpression("\\d{4}-\\d{2}-\\d{2}"))) << name.toStdString();
    }
    KeyWalk walk(stack.get());
    walk.press(Qt::Key_Tab);
    walk.press(Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(FocusRing::ringedWidget(), QApplication::focusWidget());
    grabToPng(stack.get(), "history-focus-" + themeName(theme));
    stack.reset();
  }
}

TEST_F(HistoryKeyboardTest, TabReachesEveryCardOfALongHistoryInOrderAndBack) {
  // 40 appointments: far more than the view shows, so most cards are not built at first.
  Json list = Json::array();
  for (int i = 0; i < 40; ++i) {
    const QString when = QDateTime(QDate(2025, 3, 8), QTime(9, 0), Qt::UTC).addDays(i).toString(Qt::ISODate);
    list.push_back(
        fullAppointmentJson(QString("a%1").arg(i, 2, 10, QChar('0')).toStdString(), when.left(19).toStdString()));
  }
  const PatientAppointments appointments = patientWith(list).appointments();
  ASSERT_NO_FATAL_FAILURE(
      openHistory([appointments](QObject*) -> QCoro::Task<PatientAppointments> { co_return appointments; }));
  ASSERT_EQ(page->state(), PatientAppointmentsPage::State::loaded);
  auto* column = page->findChild<LazyColumn*>();
  ASSERT_NE(column, nullptr);
  ASSERT_LT(page->findChildren<AppointmentCard*>().size(), 40);
  MultiItemView* body = page->view()->body();
  KeyWalk walk(stack.get());

  // The card of the focused control, and whether the control is in the view.
  const auto focusedCard = [] { return QApplication::focusWidget() ? cardOf(QApplication::focusWidget()) : nullptr; };
  const auto inView = [body](QWidget* w) {
    const QRect r(w->mapTo(body->viewport(), QPoint(0, 0)), w->size());
    return r.top() >= 0 && r.bottom() < body->viewport()->height();
  };

  QStringList forward;
  for (int step = 0; step < 400 && forward.size() < 40; ++step) {
    walk.press(Qt::Key_Tab);
    if (AppointmentCard* card = focusedCard()) {
      EXPECT_TRUE(inView(QApplication::focusWidget())) << widgetPath(QApplication::focusWidget()).toStdString();
      const QString id = *card->appointment.appointmentId();
      if (forward.isEmpty() || forward.last() != id) forward << id;
    } else if (!forward.isEmpty()) {
      break;  // out of the list again
    }
  }
  QStringList expected;
  for (int i = 0; i < 40; ++i) expected << QString("a%1").arg(i, 2, 10, QChar('0'));
  EXPECT_EQ(forward, expected);
  EXPECT_LT(page->findChildren<AppointmentCard*>().size(), 40);  // the cards left behind were let go

  // And back up with Shift+Tab, from the last card to the first.
  for (int step = 0; step < 50 && (!focusedCard() || *focusedCard()->appointment.appointmentId() != "a39"); ++step)
    walk.press(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_TRUE(focusedCard());
  QStringList backward;
  for (int step = 0; step < 400; ++step) {
    AppointmentCard* card = focusedCard();
    if (!card) break;
    EXPECT_TRUE(inView(QApplication::focusWidget())) << widgetPath(QApplication::focusWidget()).toStdString();
    const QString id = *card->appointment.appointmentId();
    if (backward.isEmpty() || backward.last() != id) backward << id;
    walk.press(Qt::Key_Tab, Qt::ShiftModifier);
  }
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, expected);
}
