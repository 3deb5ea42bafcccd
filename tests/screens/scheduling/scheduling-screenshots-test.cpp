// Grabs of the scheduling page at each step, 800 and 1400 wide, in both colour themes
// (written to the build's screenshots folder), with checks that no text is cut or
// drawn over another.

#include "label-checks.h"
#include "scheduling-support.h"

#include "screens/scheduling/card-dropdown.h"
#include "screens/scheduling/schedule-dialog.h"
#include "screens/scheduling/time-slot-views.h"
#include "utilities/app-config.h"
#include "widgets/progress-ring.h"
#include "widgets/round-icon.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <QCoroSignal>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Visible labels that reach outside the widget they sit in (and are cut by it).
QStringList labelsOutsideTheirParent(QWidget* root) {
  // Compares each label with its direct parent only, so a label that fits its parent while the
  // parent itself sticks out further up is not reported. An empty list means nothing was found.
  QStringList out;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    // Visibility is judged relative to root, so the result does not depend on whether the window
    // itself is on screen.
    if (!label->isVisibleTo(root) || label->text().isEmpty() || !label->parentWidget()) continue;
    // geometry() is in the parent's coordinates, and so is the parent's rect(), so the two compare
    // without any mapping.
    if (!label->parentWidget()->rect().contains(label->geometry())) out << label->objectName() + ": " + label->text();
  }
  return out;
}

// The clock and the log capture are members, so they are built before SetUp() and before a test
// makes its first page; platform stays empty until SetUp() fills it.
class SchedulingScreenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = installFakePlatform();
    loadDefaultPictures();
  }
  // The theme is global and the loops below end on dark. Resetting it here also covers a test that
  // leaves early on a failed assertion.
  void TearDown() override { activeColorTheme = ColorTheme::light; }

  // Text checks look only at the step sections, while the picture shows the whole window. A failed
  // ASSERT returns from this helper alone: the calling test goes on, without that picture.
  void check(ProviderScheduling* page, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    QWidget* sections = page->findChild<QWidget*>("body.providerSchedulingMV.sections");
    ASSERT_NE(sections, nullptr);
    EXPECT_TRUE(cutLabels(sections).isEmpty()) << cutLabels(sections).join("\n").toStdString();
    EXPECT_TRUE(overlappingLabels(sections).isEmpty()) << overlappingLabels(sections).join("\n").toStdString();
    EXPECT_TRUE(labelsOutsideTheirParent(sections).isEmpty())
        << labelsOutsideTheirParent(sections).join("\n").toStdString();
    EXPECT_TRUE(page->findChildren<QWidget*>("RenderError").isEmpty());
    grabToPng(page->window(), "scheduling-" + name);
  }

  // Goes through the real clicks: the first opens the list, the second picks the entry, counted
  // from 0. The step must be showing a drop-down, so it cannot be used for a step with a single
  // choice, which the page takes by itself.
  void choose(ProviderScheduling* page, const QString& dropdownName, int index) {
    auto* dropdown = shown<CardDropdown>(page, dropdownName);
    ASSERT_NE(dropdown, nullptr) << dropdownName.toStdString();
    QTest::mouseClick(dropdown, Qt::LeftButton);
    ASSERT_NE(dropdown->menuItem(index), nullptr);
    QTest::mouseClick(dropdown->menuItem(index), Qt::LeftButton);
    ASSERT_TRUE(settled(page));
  }

  std::shared_ptr<FakePlatform> platform;
  FixedScheduleClock clock{scheduleNow()};
  LogCapture quiet;
};

// Walks one page per width and theme through all its steps. Eleven times on one day make the time
// step as full as these tests get it.
TEST_F(SchedulingScreenshots, EveryStepAtTwoWidthsInBothThemes) {
  const Json fm = specialty("SP-FM", "Family Medicine",
                            {visitType("VT-1000", "New Patient Visit",
                                       timesOn("2024-03-12", {"16:00", "16:30", "17:00", "17:30", "18:00", "19:00",
                                                              "20:00", "21:30", "22:00", "23:00", "23:30"})),
                             visitType("VT-1001", "Annual Physical", timesOn("2024-03-15", {"18:30"}))});
  const Json sports = specialty("SP-SPORTS", "Sports Medicine",
                                {visitType("VT-2000", "Sports Injury Visit", timesOn("2024-03-19", {"17:00"}))});
  // Two departments, two specialties in the first and two visit types in Family Medicine keep
  // every step a drop-down; with a single entry the step would be taken at once and choose() would
  // find nothing to click.
  const Json reply = scheduleReply({department("D10110", "L1011", {fm, sports}), department("D10020", "L1002", {fm})});
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    for (int width : {800, 1400}) {
      // Width and theme both go into the file names, so the four passes do not overwrite each
      // other's pictures.
      const QString suffix = QString("%1-%2").arg(width).arg(themeName(theme));
      auto* page = new ProviderScheduling(responseOf(reply), testDoctor());
      Window window(page, width, 900);
      ASSERT_TRUE(settled(page));
      check(page, "1-location-" + suffix);

      auto* locations = shown<CardDropdown>(page, "body.department.dropdown");
      ASSERT_NE(locations, nullptr);
      QTest::mouseClick(locations, Qt::LeftButton);
      ASSERT_NE(locations->menu(), nullptr);
      QCoreApplication::processEvents();
      grabToPng(locations->menu(), "scheduling-1-location-menu-" + suffix);
      // Closed without choosing: this list was opened only for its picture, and choose() opens it
      // again with its own click.
      locations->menu()->close();

      choose(page, "body.department.dropdown", 0);
      check(page, "2-specialty-" + suffix);
      choose(page, "body.specialty.dropdown", 0);
      check(page, "3-visit-type-" + suffix);
      choose(page, "body.visitType.dropdown", 0);
      check(page, "4-time-slot-" + suffix);
      // The reply's 17:00 is shown as 10:00 AM PST. The loop itself does not fail when no button
      // matches; the check for the booking button below does.
      for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
        if (b->accessibleName() == "10:00 AM PST" && b->isVisibleTo(page)) QTest::mouseClick(b, Qt::LeftButton);
      ASSERT_TRUE(settled(page));
      check(page, "5-confirm-" + suffix);

      // This button appears only once a time is chosen, so it also proves that the click above
      // reached a time.
      EXPECT_NE(shown<QAbstractButton>(page, "ScheduleAppointmentButton"), nullptr);
    }
  }
}

// A save that ends when the test says so.
struct ManualSave {
  // A single-shot timer turns inactive when it fires, which is what end() waits for; a repeating
  // one would stay active.
  ManualSave() { trigger.setSingleShot(true); }
  // The coroutine reads result through the captured pointer after its wait, so this object and the
  // returned function must both outlive the save.
  SaveAppointment save() {
    return [this](ScheduleSelections) -> QCoro::Task<bool> {
      // Signals are not remembered: the save has to be waiting here before end() starts the timer,
      // or it misses the timeout and never finishes.
      co_await qCoro(&trigger, &QTimer::timeout);
      co_return result;
    };
  }
  void end(bool ok) {
    // Set before the timer starts, because the resumed save returns whatever is stored here at
    // that moment.
    result = ok;
    trigger.start(0);
    // Runs the event loop until the timer has fired. Callers process events once more afterwards,
    // so that the dialog can show the outcome.
    waitUntil([this] { return !trigger.isActive(); });
  }
  QTimer trigger;
  bool result = false;
};

TEST_F(SchedulingScreenshots, BookingDialogInBothThemes) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    for (bool booked : {true, false}) {
      auto* page = new ProviderScheduling(responseOf(standardReply()), testDoctor());
      Window window(page, 800, 900);
      ASSERT_TRUE(settled(page));
      ScheduleSelections selections = page->selections();
      // The single department is already taken, so the choices start at the specialty. Each line
      // reads what the one before it set, so the order matters, and first() needs a list that is
      // not empty.
      selections.updateSelections({.specialty = selections.department()->specialties.first()});
      selections.updateSelections({.visitType = selections.specialty()->visitTypes.first()});
      selections.updateSelections({.timeSlot = selections.visitType()->timeSlotsForDay(QDate(2024, 3, 12)).first()});
      ASSERT_TRUE(selections.timeSlot());
      const auto colors = AppConfig::colors();
      ManualSave manual;
      auto* dialog =
          new ScheduleDialog(selections, {.color = colors->textColor, .fontSize = 12},
                             {.color = colors->textColor, .fontSize = 12, .fontWeight = 700}, manual.save(), page);
      dialog->open();
      QCoreApplication::processEvents();
      const QString suffix = themeName(theme);
      // The saving state comes before the outcome, so one picture per theme is enough; it must be
      // taken before end().
      if (booked) grabToPng(dialog, "scheduling-6-dialog-saving-" + suffix);
      manual.end(booked);
      QCoreApplication::processEvents();
      EXPECT_TRUE(cutLabels(dialog).isEmpty()) << cutLabels(dialog).join("\n").toStdString();
      EXPECT_TRUE(overlappingLabels(dialog).isEmpty()) << overlappingLabels(dialog).join("\n").toStdString();
      grabToPng(dialog, QString("scheduling-7-dialog-%1-").arg(booked ? "booked" : "failed") + suffix);
      // manual is destroyed before window, so the save has to be over and the dialog closed by the
      // end of the pass.
      dialog->done(0);
    }
  }
}

// The booking dialog's box: 500 by 420 in a wide window, recomputed when the window is
// resized; rounded by 10 with a faint shadow; nothing but the box and its shadow is
// painted, so its corners show what lies behind.
TEST_F(SchedulingScreenshots, BookingDialogBoxFollowsTheWindowWithRoundedCorners) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    SCOPED_TRACE(themeName(theme).toStdString());
    activeColorTheme = theme;
    auto* page = new ProviderScheduling(responseOf(standardReply()), testDoctor());
    Window window(page, 1000, 900);
    ASSERT_TRUE(settled(page));
    ScheduleSelections selections = page->selections();
    selections.updateSelections({.specialty = selections.department()->specialties.first()});
    selections.updateSelections({.visitType = selections.specialty()->visitTypes.first()});
    selections.updateSelections({.timeSlot = selections.visitType()->timeSlotsForDay(QDate(2024, 3, 12)).first()});
    const auto colors = AppConfig::colors();
    ManualSave manual;
    auto* dialog =
        new ScheduleDialog(selections, {.color = colors->textColor, .fontSize = 12},
                           {.color = colors->textColor, .fontSize = 12, .fontWeight = 700}, manual.save(), page);
    dialog->open();
    QCoreApplication::processEvents();
    const QMargins shadow = ScheduleDialog::shadowMargins();
    EXPECT_EQ(shadow, QMargins(11, 11, 11, 11)) << "spread 1 and blur 10";
    // boxRect() leaves out the shadow: with 11 on each side the dialog itself is 522 by 442 here.
    EXPECT_EQ(dialog->boxRect().size(), QSize(500, 420));
    EXPECT_EQ(ScheduleDialog::boxDecoration().borderRadius, 10);

    // While saving: a gap of 80 between the last line and the progress ring.
    QLabel* lastLine = dialog->findChildren<QLabel*>("ScheduleDialog.line").last();
    auto* ring = dialog->findChild<ProgressRing*>();
    ASSERT_TRUE(lastLine && ring);
    // Both positions are mapped into the dialog, then the line's bottom is taken from the ring's
    // top: a line at 200 and 20 high puts the ring at 300.
    EXPECT_EQ(ring->mapTo(dialog, QPoint()).y() - (lastLine->mapTo(dialog, QPoint()).y() + lastLine->height()), 80);

    // Widget coordinates are used directly as pixel positions below, which holds at a device pixel
    // ratio of 1.
    const QImage image = dialog->grab().toImage();
    const QRect box = dialog->boxRect();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "outside the shadow";
    // The box's corners are rounded off: only the faint shadow shows there.
    for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
      EXPECT_LT(qAlpha(image.pixel(corner)), 128) << corner.x() << "," << corner.y();
      // QColor made from a pixel value drops the alpha, so this compares colour only; the line
      // above checks the transparency.
      EXPECT_NE(QColor(image.pixel(corner)), colors->backgroundColor);
    }
    EXPECT_EQ(QColor(image.pixel(box.center())), colors->backgroundColor);
    // With a radius of 10 the top edge is straight from 10 pixels in, so one row below it the box
    // is already filled.
    EXPECT_EQ(QColor(image.pixel(box.left() + 10, box.top() + 1)), colors->backgroundColor) << "inside the edge";
    EXPECT_GT(qAlpha(image.pixel(box.left() - 2, box.center().y())), 0) << "the shadow";
    grabToPng(dialog, "scheduling-6-dialog-corners-" + themeName(theme));

    ASSERT_TRUE(window.resize(400, 900));
    EXPECT_EQ(dialog->boxRect().size(), QSize(360, 420)) << "recomputed for the narrow window";
    // 360 + 11 + 11 by 420 + 11 + 11, so 382 by 442: the shadow keeps its width when the box
    // narrows.
    EXPECT_EQ(dialog->size(), QSize(360, 420).grownBy(shadow));
    // Widening again shows that the box grows back and does not only shrink. It also restores the
    // size for the grab below.
    ASSERT_TRUE(window.resize(1000, 900));
    EXPECT_EQ(dialog->boxRect().size(), QSize(500, 420));

    // Booked: the outcome's rounded wrapper shows the box around its corners, no square
    // corners of another colour.
    manual.end(true);
    QCoreApplication::processEvents();
    auto* wrapper = dialog->findChild<QWidget*>("body.appointmentScheduledWrapper");
    ASSERT_NE(wrapper, nullptr);
    // A new grab is needed, as the earlier image still shows the saving state.
    const QImage booked = dialog->grab().toImage();
    const QRect inner(wrapper->mapTo(dialog, QPoint()), wrapper->size());
    for (const QPoint corner : {inner.topLeft(), inner.topRight(), inner.bottomLeft()})
      EXPECT_EQ(QColor(booked.pixel(corner)), colors->backgroundColor) << corner.x() << "," << corner.y();
    grabToPng(dialog, "scheduling-7-dialog-corners-" + themeName(theme));
    dialog->done(0);
  }
}

// The step badges, the calendar's rows and the filled buttons keep their sizes, and
// every label stays whole.
TEST_F(SchedulingScreenshots, BadgesCalendarRowsAndButtons) {
  auto* page = new ProviderScheduling(responseOf(standardReply()), testDoctor());
  Window window(page, 1000, 900);
  ASSERT_TRUE(settled(page));
  // The standard reply's only department is taken at once, so the first drop-down to use is the
  // specialty's.
  choose(page, "body.specialty.dropdown", 0);
  choose(page, "body.visitType.dropdown", 0);
  int badges = 0;
  for (RoundIcon* badge : page->findChildren<RoundIcon*>()) {
    // Other round icons on the page are told apart by their label and skipped.
    if (!badge->debugLabel.startsWith("stateIcon")) continue;
    ++badges;
    EXPECT_EQ(badge->options.circleSize, 18);
    // A section header holds its leading component in a 16 by 16 slot.
    EXPECT_EQ(badge->size(), QSize(16, 16));
    if (!badge->options.icon.isEmpty()) {
      EXPECT_EQ(badge->options.iconSize, 13);
    }
    if (!badge->options.text.isEmpty()) {
      EXPECT_EQ(badge->options.textSize, 11);
    }
  }
  // Keeps the loop from passing on an empty page: by now provider, location, specialty, visit type
  // and date each have a header.
  EXPECT_GE(badges, 5);

  TimeSlotCalendar* calendar = page->findChild<TimeSlotCalendar*>();
  ASSERT_NE(calendar, nullptr);
  const QDate first = calendar->shownMonth();
  const QRect firstRow = calendar->dayRect(first);
  const QRect nextWeek = calendar->dayRect(first.addDays(7));
  EXPECT_EQ(firstRow.height(), 42);
  EXPECT_EQ(nextWeek.top() - firstRow.top(), 42);
  // QCalendarWidget always leaves room for a day of the month before, so a month starting on a
  // Sunday begins in the second row. 1 March 2024 is a Friday: 5 % 7 is not 0, which gives 16; a
  // Sunday gives 7 % 7 == 0 and 16 + 42 = 58.
  EXPECT_EQ(firstRow.top() - calendar->calendar()->mapTo(calendar, QPoint()).y(),
            16 + 42 * (first.dayOfWeek() % 7 == 0))
      << "under a weekday row 16 high";
  EXPECT_GE(calendar->height(), TimeSlotCalendar::fullHeight) << "six weeks whole";

  // first() below needs at least one time, and choosing it is what brings up the booking button.
  ASSERT_FALSE(slotTexts(page).isEmpty());
  tapSlot(page, slotTexts(page).first());
  ASSERT_TRUE(settled(page));
  auto* book = shown<QPushButton>(page, "ScheduleAppointmentButton");
  ASSERT_NE(book, nullptr);
  const QFontMetrics metrics(book->font());
  // 18 high, or as high as the font when that is taller: a font 22 high gives 22.
  EXPECT_EQ(book->height(), std::max(18, metrics.height()));
  EXPECT_GE(book->width(), 170);
  EXPECT_GE(book->width(), metrics.horizontalAdvance(book->text()) + book->iconSize().width()) << "the label whole";
  grabToPng(page->window(), "scheduling-sizes");
}

}  // namespace
