// Every screen as a screen reader meets it, against the sample back end: the
// accessibility tree of the window (through the QAccessible interfaces, as the
// platform's bridge reads it) holds no focusable object without a name and no object
// named by an icon's glyph ("check", "edit", "filter_alt"), and the focus a page
// opens with is on something that has a name.
#include "accessibility-sweep.h"
#include "sample-app.h"
#include "scheduling-driver.h"

#include "routes.h"
#include "screens/appointments/patient-appointments-view.h"
#include "screens/detail/search-detail.h"
#include "screens/scheduling/schedule-appointment.h"
#include "screens/scheduling/schedule-dialog.h"
#include "screens/search/match-list.h"
#include "screens/search/provider-search.h"
#include "screens/search/search-matches.h"
#include "screens/search/search-typeahead-widget.h"
#include "widgets/cards.h"
#include "widgets/doctor-card.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <set>

using namespace corvane;
using namespace corvane::testing;

namespace {

const QString kDoctorName = QStringLiteral("Thomas Keo, MD");
const QString kVisitType = QStringLiteral("New Patient Visit");

// An icon font's ligature name: lower-case words joined by "_" ("filter_alt",
// "arrow_back"), or one of the one-word glyphs the app draws.
bool isGlyphName(const QString& name) {
  static const QRegularExpression joined(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)+$"));
  static const QStringList words{"alarm",    "backspace", "business", "cancel", "check",     "close",
                                 "cloud",    "edit",      "event",    "info",   "lightbulb", "phone",
                                 "schedule", "search",    "security", "menu",   "person",    "star"};
  return joined.match(name).hasMatch() || words.contains(name);
}

QString describe(QAccessibleInterface* iface) {
  QObject* object = iface->object();
  QString where = object && object->isWidgetType()
                      ? widgetPath(static_cast<QWidget*>(object))
                      : QString::fromLatin1(object ? object->metaObject()->className() : "?");
  return where + " (role " + QString::number(iface->role()) + ")";
}

// The findings of the tree under `root`: unnamed focusable objects and glyph names.
// Hidden objects (and what they hold) are not read, so they are not swept.
void sweepTree(QAccessibleInterface* iface, QStringList& findings, std::set<QObject*>& seen, int depth = 0) {
  if (!iface || depth > 80 || !iface->isValid()) return;
  if (iface->object() && !seen.insert(iface->object()).second) return;
  const QAccessible::State state = iface->state();
  if (state.invisible) return;
  const QString name = iface->text(QAccessible::Name);
  if (state.focusable && !state.disabled && name.trimmed().isEmpty())
    findings << "focusable without a name: " + describe(iface);
  if (isGlyphName(name)) findings << "named by a glyph \"" + name + "\": " + describe(iface);
  for (int i = 0; i < iface->childCount(); ++i) sweepTree(iface->child(i), findings, seen, depth + 1);
}

class ScreenReaderSweep : public SampleAppTest {
 protected:
  // The focus has settled once a page's zero-timer focus moves ran.
  static void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(10);
    }
  }

  // Sweeps the window (and an open dialog or popup) under the label `screen`.
  void sweep(const QString& screen, QWidget* extra = nullptr) {
    settle();
    QStringList findings;
    std::set<QObject*> seen;
    sweepTree(QAccessible::queryAccessibleInterface(view.get()), findings, seen);
    if (extra) sweepTree(QAccessible::queryAccessibleInterface(extra), findings, seen);
    for (const QString& finding : findings) ADD_FAILURE() << screen.toStdString() << ": " << finding.toStdString();
  }

  // What holds the focus when a page has opened is read aloud: it has a name.
  void expectNamedFocus(const QString& screen) {
    view->activateWindow();  // a closed dialog's window may have had the activation
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == view.get(); }));
    settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << screen.toStdString() << ": nothing has the focus";
    EXPECT_FALSE(accessibleNameOf(focus).trimmed().isEmpty())
        << screen.toStdString() << ": the focus is on an unnamed " << widgetPath(focus).toStdString();
  }
};

TEST_F(ScreenReaderSweep, EveryScreenIsNamedForAScreenReader) {
  QAccessible::setActive(true);  // as with a screen reader listening
  waitForTop<AppLoginResponsive>();
  sweep("sign-in");

  PatientDashboardPage* dashboard = signIn();
  ASSERT_TRUE(dashboard);
  view->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == view.get(); }));
  expectNamedFocus("dashboard");
  sweep("dashboard");

  // The search, with suggestions open and one of them picked with Down.
  SearchMatches* search = openSearch(dashboard);
  ASSERT_TRUE(search);
  expectNamedFocus("search");
  ProviderSearchWidget* doctors = search->doctorsTab();
  SearchTypeaheadWidget* typeahead = doctors->typeahead();
  typeahead->field()->setFocus();
  QTest::keyClicks(typeahead->field(), "Thomas Keo");
  ASSERT_TRUE(waitUntil([&] { return typeahead->boxState() == SearchTypeaheadWidget::BoxState::suggestions; }, 5000));
  QTest::keyClick(typeahead->field(), Qt::Key_Down);
  ASSERT_EQ(typeahead->highlightedRow(), 0);
  {
    // The box is a list; the highlighted suggestion is its one selected item.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(typeahead->suggestionBox());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_FALSE(list->text(QAccessible::Name).isEmpty());
    QStringList selected;
    int items = 0;
    for (int i = 0; i < list->childCount(); ++i) {
      QAccessibleInterface* item = list->child(i);
      if (!item || item->role() != QAccessible::ListItem) continue;
      ++items;
      EXPECT_FALSE(item->text(QAccessible::Name).isEmpty());
      EXPECT_TRUE(item->state().selectable);
      if (item->state().selected) selected << item->text(QAccessible::Name);
    }
    EXPECT_EQ(items, typeahead->shownSuggestions().size());
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first(), typeahead->getSemanticsLabelForSuggestion(typeahead->shownSuggestions().first()));
    QTest::keyClick(typeahead->field(), Qt::Key_Down);
    if (typeahead->shownSuggestions().size() > 1) {
      EXPECT_FALSE(list->child(0)->state().selected);
    }
  }
  grabToPng(view.get(), "screen-reader-search-suggestions");
  sweep("search with suggestions");
  QTest::keyClick(typeahead->field(), Qt::Key_Escape);
  QTest::keyClick(typeahead->field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return doctors->searchResponse() && !doctors->loadingData(); }, 5000));
  ASSERT_GT(doctors->matchCount(), 0);
  sweep("search results");
  QPointer<QDialog> sort = doctors->showSortDialog();
  ASSERT_TRUE(sort);
  sweep("sort dialog", sort);
  sort->close();

  // The detail page.
  DoctorCard* card = doctorCardNamed(doctors, kDoctorName);
  ASSERT_TRUE(card);
  QTest::mouseClick(card, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topPage<SearchDetail>() != nullptr; }, 10000));
  SearchDetail* detail = topPage<SearchDetail>();
  ASSERT_TRUE(waitUntil([&] { return !detail->offstage(); }));
  expectNamedFocus("detail");
  sweep("detail");

  // The scheduling page, every step shown, then the booking dialog.
  auto* schedule = detail->findChild<QPushButton*>("ClickToSchedule");
  ASSERT_TRUE(schedule);
  QTest::mouseClick(schedule, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topPage<ScheduleAppointmentPage>() != nullptr; }));
  ScheduleAppointmentPage* schedulePage = topPage<ScheduleAppointmentPage>();
  ASSERT_TRUE(waitUntil([&] { return schedulePage->state() != ScheduleAppointmentPage::State::loading; }, 10000));
  ProviderScheduling* page = schedulePage->scheduling();
  ASSERT_TRUE(page && settled(page));
  expectNamedFocus("scheduling");
  sweep("scheduling");
  ASSERT_NO_FATAL_FAILURE(chooseInDropdown(page, "body.department.dropdown", 0));
  ASSERT_NO_FATAL_FAILURE(chooseInDropdown(page, "body.visitType.dropdown", kVisitType));
  const QStringList times = slotTexts(page);
  ASSERT_FALSE(times.isEmpty());
  ASSERT_NO_FATAL_FAILURE(tapSlot(page, times.first()));
  grabToPng(view.get(), "screen-reader-scheduling");
  sweep("scheduling, a time chosen");
  auto* book = shown<QPushButton>(page, "ScheduleAppointmentButton");
  ASSERT_TRUE(book);
  QTest::mouseClick(book, Qt::LeftButton);
  ScheduleDialog* dialog = page->scheduleDialog();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(waitUntil([&] { return dialog->outcome() != ScheduleDialog::Outcome::saving; }, 10000));
  EXPECT_EQ(dialog->outcome(), ScheduleDialog::Outcome::scheduled);
  grabToPng(dialog, "screen-reader-booking-dialog");
  sweep("booking dialog", dialog);
  dialog->close();
  settle();

  // The appointment history, opened from the dashboard.
  navigator()->popUntil(routes::patientDashboard);
  ASSERT_EQ(waitForTop<PatientDashboardPage>(), dashboard);
  ASSERT_TRUE(openHistory(dashboard));
  expectNamedFocus("history");
  sweep("history");
}

}  // namespace
