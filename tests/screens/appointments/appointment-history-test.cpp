// The appointment history: grouping under the when-headings, the measured body, the
// title, the close button, the inspector's record, resizing, and the page that
// fetches the appointments first.

#include "components-fixture.h"

#include "screens/appointments/patient-appointments-view.h"
#include "widgets/lazy-column.h"
#include "widgets/loading-screen.h"
#include "widgets/view-layout.h"

#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QCoroTimer>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Shows a history view in a test window and records what comes back through its callbacks: a count
// of closes and the labels of opened details. Most tests build a patient, call history(), then
// read the result with listed(), which turns the widgets into a plain list of strings.
class HistoryFixture : public ComponentsFixture {
 protected:
  // A patient whose appointments are not set gets an empty list here, so the view is always handed
  // a value. Each call makes a new view and points host at its window, so after a second call host
  // no longer refers to the first.
  PatientAppointmentsView* history(const Patient& patient, int width = 900, int height = 700) {
    PatientAppointments appointments = patient.appointments.isSet() ? patient.appointments() : PatientAppointments();
    auto* view = new PatientAppointmentsView(appointments, patient, callbacks());
    host = window(view, width, height);
    return view;
  }

  // Both lambdas capture the fixture, so they may run only while it is alive. They ignore the
  // widget and the search item; only the label of an opened detail is kept.
  PatientAppointmentsCallbacks callbacks() {
    return {.close = [this](QWidget*) { ++closed; },
            .openDetail = [this](QWidget*, const SearchBase&, const QString& label) { opened << label; }};
  }

  // The when-headings and the appointment IDs of the cards, top to bottom (every entry
  // built for the look, also those out of view).
  static QStringList listed(PatientAppointmentsView* view) {
    QStringList out;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // what an earlier build left
    // An empty history has no list widget at all, so the result is then an empty list rather than
    // a failure.
    QWidget* list = view->findChild<QWidget*>("body.patient.appointments");
    if (!list) return out;
    auto* column = list->findChild<LazyColumn*>();
    if (!column) return out;
    // The column builds only part of a long list by itself; an entry not yet built has no widgets
    // for findChildren() to find.
    for (int i = 0; i < column->itemCount(); ++i) column->ensureBuilt(i);
    QList<QWidget*> items;
    for (QWidget* w : list->findChildren<QWidget*>()) {
      if (w->objectName() == "AppointmentWhenHeading" || w->objectName() == "AppointmentCard") items << w;
    }
    // findChildren() follows the widget tree, not the screen. Headings and cards may sit at
    // different depths, so their tops are compared in the coordinates of the list they share.
    std::sort(items.begin(), items.end(),
              [list](QWidget* a, QWidget* b) { return a->mapTo(list, QPoint()).y() < b->mapTo(list, QPoint()).y(); });
    for (QWidget* w : items) {
      // The "# " prefix tells a heading from an appointment ID. A heading with an empty accessible
      // name comes out as "# ", which is how the group without a date appears.
      if (auto* card = qobject_cast<AppointmentCard*>(w))
        out << *card->appointment.appointmentId();
      else
        out << "# " + w->accessibleName();
    }
    return out;
  }

  // Set by history() only; the page tests call window() themselves and leave it null.
  QWidget* host = nullptr;
  int closed = 0;
  QStringList opened;
};

}  // namespace

TEST_F(HistoryFixture, AppointmentsAreGroupedUnderTheirWhenHeadings) {
  // Given in no order; read (and sorted) with the clock at 2025-03-05 10:00.
  const Patient patient = patientWith(Json::array({
      appointmentJson("past", "2025-01-10T09:00:00"),
      appointmentJson("today-late", "2025-03-05T16:00:00"),
      appointmentJson("recent", "2025-03-03T09:00:00"),
      appointmentJson("future", "2025-04-01T09:00:00"),
      appointmentJson("no-date", ""),
      appointmentJson("upcoming", "2025-03-08T09:00:00"),
      appointmentJson("today-early", "2025-03-05T08:00:00"),
      appointmentJson("upcoming-2", "2025-03-07T09:00:00"),
  }));
  PatientAppointmentsView* view = history(patient);
  // Today covers the whole calendar day: 08:00 is listed although the clock says 10:00. Within a
  // group the earlier time comes first, so 3/7 precedes 3/8 whatever the input order. The entry
  // without a date comes last, under an empty heading.
  EXPECT_EQ(listed(view), (QStringList{"# Today", "today-early", "today-late", "# Upcoming", "upcoming-2", "upcoming",
                                       "# Recent", "recent", "# Future", "future", "# Past", "past", "# ", "no-date"}));
  // A 30-high gap ends the list.
  QWidget* end = view->findChild<QWidget*>("AppointmentListEnd");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->height(), 30);
}

TEST_F(HistoryFixture, BackEndTimesAreGroupedByTheirWallClockAgainstNowInPst) {
  // 1 a.m. "PST" on 3/5 is already 9 a.m. UTC: the times are "PST" wall clocks with "Z".
  now = pstAt("2025-03-05 01:00");
  const Patient patient = patientWith(Json::array({
      appointmentJson("booked-09-30", "2025-03-05T09:30:00.000Z"),
      appointmentJson("late-evening", "2025-03-05T23:45:00Z"),
      appointmentJson("just-after-midnight", "2025-03-06T00:15:00Z"),
      appointmentJson("yesterday-late", "2025-03-04T23:30:00Z"),
      appointmentJson("early-morning-passed", "2025-03-05T00:30:00Z"),
  }));
  PatientAppointmentsView* view = history(patient);
  // Read as real UTC, two entries would change group: 00:30Z on 3/5 would be 16:30 on 3/4 and
  // leave Today, and 00:15Z on 3/6 would be 16:15 on 3/5 and join it.
  EXPECT_EQ(listed(view), (QStringList{"# Today", "early-morning-passed", "booked-09-30", "late-evening", "# Upcoming",
                                       "just-after-midnight", "# Recent", "yesterday-late"}));
  QStringList rows;
  // listed() has already built the entries, so the card is found even if it lies out of view.
  for (AppointmentCard* card : view->findChildren<AppointmentCard*>()) {
    if (*card->appointment.appointmentId() != "booked-09-30") continue;
    // The text is taken by value because replace() edits it in place. U+202F is the narrow
    // no-break space some locale data puts before AM. With the year dropped, " Mar 5, 2025, 9:30
    // AM" and " Mar 5, 9:30 AM" compare equal.
    for (QString text : texts(card, "AppointmentDateTime.text"))
      rows << text.replace(QChar(0x202F), ' ').replace(", 2025,", ",");  // the row's year follows the machine's clock
  }
  // The hour is shown as sent; a conversion from UTC to PST would give 1:30 AM.
  EXPECT_EQ(rows, QStringList{" Mar 5, 9:30 AM"});
}

// The doctor is an array where an object is expected. The parse error must be logged, yet the
// appointment must stay in its group beside the intact one.
TEST_F(HistoryFixture, AnAppointmentWithAnUnreadableDoctorIsListed) {
  Json bad = fullAppointmentJson("bad-doctor", "2025-03-07T10:30:00Z");
  bad["doctor"] = Json::array();
  // Has to exist before patientWith() and history() run, since the expected message comes from
  // reading the record.
  LogCapture log;
  PatientAppointmentsView* view =
      history(patientWith(Json::array({bad, fullAppointmentJson("fine", "2025-03-08T10:30:00Z")})));
  EXPECT_EQ(listed(view), (QStringList{"# Upcoming", "bad-doctor", "fine"}));
  EXPECT_TRUE(log.logged("Error parsing PatientAppointment"));
  EXPECT_FALSE(log.logged("Skipped appointment"));
}

TEST_F(HistoryFixture, TheCardListIsMeasuredAndFilledBelow) {
  PatientAppointmentsView* view =
      history(patientWith(Json::array({fullAppointmentJson("a", "2025-03-07T10:30:00")})), 900, 900);
  MultiItemView* body = view->body();
  ASSERT_NE(body, nullptr);
  BodyHeightsCalculatorBase& heights = view->heights();
  QWidget* list = view->findChild<QWidget*>("body.patient.appointments");
  EXPECT_EQ(heights.section("body.patient.appointments").height(), list->height());
  EXPECT_EQ(heights.bodyHeight, body->viewport()->height());
  ASSERT_TRUE(heights.bottomPadding.has_value());
  // The filler takes what the list leaves free: with a body of 800 and a list of 300 it would be
  // 500. Content and view are then equally high, so the scroll bar has no range.
  EXPECT_EQ(*heights.bottomPadding, heights.bodyHeight - list->height());
  EXPECT_EQ(body->verticalScrollBar()->maximum(), 0);
  EXPECT_GT(heights.safeAreaHeight, heights.bodyHeight);

  // Without appointments: no cards and no message, only the filler.
  PatientAppointmentsView* empty = history(patientWith(Json::array()));
  EXPECT_EQ(empty->findChild<QWidget*>("body.patient.appointments"), nullptr);
  // Compares the optional itself: one without a value would not equal the height, so this also
  // proves that the padding was set.
  EXPECT_EQ(empty->heights().bottomPadding, empty->heights().bodyHeight);
}

TEST_F(HistoryFixture, TitleAndClose) {
  PatientAppointmentsView* view = history(patientWith(Json::array()));
  EXPECT_EQ(view->titleText(), "Appointment History for Jordan Avery Lee");
  EXPECT_EQ(texts(view, "AppBarTitle.text"), QStringList{"Appointment History for Jordan Avery Lee"});
  view->findChild<QToolButton*>("CloseButton")->click();
  EXPECT_EQ(closed, 1);

  // A patient without a name gets a plain heading, not an empty screen.
  PatientAppointmentsView* nameless =
      history(patientWith(Json::array({appointmentJson("a", "2025-03-07T10:30:00")}), std::nullopt));
  EXPECT_EQ(nameless->titleText(), "Appointment History");
  // One heading and one card.
  EXPECT_EQ(listed(nameless).size(), 2);
}

TEST_F(HistoryFixture, JsonFromTheInspectorReplacesTheShownRecord) {
  PatientAppointmentsView* view = history(patientWith(Json::array({appointmentJson("a", "2025-03-07T10:30:00")})));
  EXPECT_EQ(view->inspectorTitle(), "Scheduling Data for Jordan Avery Lee");
  // The whole record is taken, edited and handed back, so appointment "a" is still in it beside
  // the added "b".
  Json edited = view->inspectorData();
  edited["name"]["whole_name"] = "Someone Else";
  edited["appointments"].push_back(appointmentJson("b", "2025-01-10T09:00:00"));
  view->setPatientFromJson(edited);
  QCoreApplication::processEvents();
  EXPECT_EQ(listed(view), (QStringList{"# Upcoming", "a", "# Past", "b"}));
  EXPECT_EQ(view->inspectorTitle(), "Scheduling Data for Someone Else");
  EXPECT_EQ(view->titleText(), "Appointment History for Jordan Avery Lee");  // the patient it was opened for
}

TEST_F(HistoryFixture, ResizingFollowsTheCardWidthClassAndMeasuresAgain) {
  PatientAppointmentsView* view =
      history(patientWith(Json::array({fullAppointmentJson("a", "2025-03-07T10:30:00")})), 900, 700);
  EXPECT_NE(view->findChild<QWidget*>("AppointmentCard.detail.ultraWide"), nullptr);
  // Resizes the window, not the view, so the new width reaches the cards through the layout.
  host->resize(450, 700);
  QCoreApplication::processEvents();
  EXPECT_NE(view->findChild<QWidget*>("AppointmentCard.detail.narrow"), nullptr);
  EXPECT_EQ(view->findChild<QWidget*>("AppointmentCard.detail.ultraWide"), nullptr);
  QWidget* list = view->findChild<QWidget*>("body.patient.appointments");
  // A height still held from the wide layout would differ from the list's height now.
  EXPECT_EQ(view->heights().section("body.patient.appointments").height(), list->height());
  EXPECT_EQ(view->heights().bodyHeight, view->body()->viewport()->height());

  // A card's taps reach the page's callback.
  view->findChild<AppointmentCard*>()->openProvider("Appointment History");
  EXPECT_EQ(opened, QStringList{"Appointment History"});
}

namespace {

// `count` appointments a day apart from the coming week on, each with its doctor and
// location.
Json manyAppointments(int count) {
  Json list = Json::array();
  // With a count of 60 the dates run from 2025-03-08 to 2025-05-06, crossing a daylight-saving
  // change in the US; counted in UTC, each stays at 9:00.
  const QDateTime first = QDateTime(QDate(2025, 3, 8), QTime(9, 0), Qt::UTC);
  for (int i = 0; i < count; ++i) {
    const QString when = first.addDays(i).toString("yyyy-MM-ddTHH:mm:ss");
    list.push_back(fullAppointmentJson("a" + std::to_string(i), when.toStdString()));
  }
  return list;
}

// The entries whose place in the list overlaps the body's view now.
QList<int> entriesInView(PatientAppointmentsView* view, LazyColumn* column) {
  QList<int> out;
  // The viewport's top edge in the column's own coordinates, the ones itemTop() uses.
  const int top = column->mapFrom(view->body()->viewport(), QPoint(0, 0)).y();
  const int bottom = top + view->body()->viewport()->height();
  for (int i = 0; i < column->itemCount(); ++i) {
    const int y = column->itemTop(i);
    // For the last entry this asks for itemTop(itemCount()), which has to be the end of the list.
    const int end = column->itemTop(i + 1);
    // An entry that only touches an edge is out: for a view from 100 to 800, one at 40 to 100 is
    // not counted, one at 90 to 150 is.
    if (end > top && y < bottom) out << i;
  }
  return out;
}

}  // namespace

TEST_F(HistoryFixture, ALongHistoryBuildsTheEntriesInViewAndMeasuresThemAll) {
  const Patient patient = patientWith(manyAppointments(60));
  PatientAppointmentsView* view = history(patient, 900, 700);
  QWidget* list = view->findChild<QWidget*>("body.patient.appointments");
  ASSERT_NE(list, nullptr);
  auto* column = list->findChild<LazyColumn*>();
  ASSERT_NE(column, nullptr);
  const int entries = column->itemCount();
  ASSERT_GT(entries, 60);  // 60 cards, their headings and the gap at the end

  // The list is as high as all of its entries built at once, at the same width.
  auto eager = std::make_unique<QWidget>();
  auto* eagerLayout = new QVBoxLayout(eager.get());
  eagerLayout->setContentsMargins(0, 0, 0, 0);
  // Without margins and spacing the layout's height is the sum of its entries alone, as in the
  // column.
  eagerLayout->setSpacing(0);
  for (QWidget* w : allAppointmentWidgets(patient.appointments(), windowWidthOf(view))) eagerLayout->addWidget(w);
  // Applies style and fonts before measuring, as this widget is never shown.
  eager->ensurePolished();
  EXPECT_EQ(column->height(), eager->heightForWidth(column->width()));
  EXPECT_EQ(view->heights().section("body.patient.appointments").height(), list->height());
  QScrollBar* bar = view->body()->verticalScrollBar();
  // The scroll range covers the full list, including entries not built yet.
  EXPECT_EQ(bar->maximum(), view->body()->widget()->height() - view->body()->viewport()->height());

  // At every offset the entries in view are built, and a bounded number of others: the
  // cards built follow the screen, not the list.
  for (int offset : {0, bar->maximum() / 3, bar->maximum() / 2, bar->maximum(), 0}) {
    SCOPED_TRACE(offset);
    bar->setValue(offset);
    QCoreApplication::processEvents();
    // Entries dropped while scrolling may still await deletion and would be counted among the
    // cards below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<int> shown = entriesInView(view, column);
    // The limit grows with the screen: with 5 entries in view, at most 14 plus keptItems may be
    // built.
    const QList<int> built = column->builtItems();
    ASSERT_FALSE(shown.isEmpty());
    for (int i : shown) EXPECT_TRUE(built.contains(i)) << "entry " << i << " in view but not built";
    // The ones in view and a little beyond, and the most recently shown.
    EXPECT_LE(built.size(), 2 * shown.size() + 4 + LazyColumn::keptItems)
        << built.size() << " built for " << shown.size() << " shown";
    EXPECT_LT(view->findChildren<AppointmentCard*>().size(), 60);
    // A built entry has to sit exactly at its measured top, or the list would shift as entries
    // come and go.
    for (int i : built) EXPECT_EQ(column->itemAt(i)->y(), column->itemTop(i));
  }
}

TEST_F(HistoryFixture, ABuiltEntryThatGrowsIsMeasuredAgain) {
  PatientAppointmentsView* view = history(patientWith(manyAppointments(3)), 900, 900);
  auto* column = view->findChild<LazyColumn*>();
  ASSERT_NE(column, nullptr);
  const int before = column->height();
  QWidget* first = column->itemAt(0);
  ASSERT_NE(first, nullptr);
  first->setMinimumHeight(first->height() + 40);
  // The new height arrives through events, so it is waited for; exactly 40 more shows that no
  // other entry changed.
  ASSERT_TRUE(waitUntil([&] { return column->height() == before + 40; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(column->itemAt(1)->y(), column->itemTop(1));
  // Entry 0 starts at 0 and no gap follows it, so its height is the top of entry 1.
  EXPECT_EQ(column->itemTop(1), first->height());
  EXPECT_EQ(*view->heights().bottomPadding, view->heights().bodyHeight - view->heights().sectionsHeight);
}

TEST_F(HistoryFixture, ThePageLoadsTheAppointmentsFirst) {
  const Patient patient = patientWith(Json::array());
  bool release = false;
  // Holds the page in its loading state until the test sets release, checking every 5 ms. The flag
  // is captured by reference and must outlive the running fetch.
  FetchAppointments fetch = [&](QObject*) -> QCoro::Task<PatientAppointments> {
    while (!release) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return PatientAppointments::fromJson(Json::array({appointmentJson("fresh", "2025-03-07T10:30:00")}));
  };
  auto* page = new PatientAppointmentsPage(patient, fetch, callbacks());
  window(page, 900, 700);
  EXPECT_EQ(page->state(), PatientAppointmentsPage::State::loading);
  auto* loading = page->findChild<LoadingScreen*>();
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->message, "Loading your appointment history");

  release = true;
  ASSERT_TRUE(waitUntil([&] { return page->state() == PatientAppointmentsPage::State::loaded; }));
  QCoreApplication::processEvents();
  // The patient was passed in without appointments, so "fresh" can only come from the fetch.
  EXPECT_EQ(listed(page->view()), (QStringList{"# Upcoming", "fresh"}));
}

TEST_F(HistoryFixture, APageWhoseFetchFailsOffersTheWayBack) {
  FetchAppointments fetch = [](QObject*) -> QCoro::Task<PatientAppointments> {
    throw std::runtime_error("Error getting patient appointments: 500");
    // Never reached, but it makes the lambda a coroutine: the exception is then kept in the task
    // and thrown where that is awaited. Without it the call itself would throw, before any task
    // existed.
    co_return PatientAppointments();
  };
  LogCapture log;
  auto* page = new PatientAppointmentsPage(patientWith(Json::array()), fetch, callbacks());
  window(page, 900, 700);
  ASSERT_TRUE(waitUntil([&] { return page->state() == PatientAppointmentsPage::State::failed; }));
  EXPECT_TRUE(log.logged("Error loading appointment history: Error getting patient appointments: 500"));
  page->findChild<QPushButton*>("BackToDashboard")->click();
  // The button on the failed page uses the same close callback as the view's close button.
  EXPECT_EQ(closed, 1);
}
