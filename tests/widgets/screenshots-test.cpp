// Grabs of the appointment history and its cards in each width class and both colour
// themes (written to the build's screenshots folder), with checks that no text is cut
// or drawn over another.

#include "components-fixture.h"
#include "label-checks.h"

#include "screens/appointments/patient-appointments-view.h"
#include "widgets/appointment-card.h"
#include "widgets/border-container.h"
#include "widgets/bullet-points.h"
#include "widgets/filter-tiles.h"
#include "widgets/header-widget.h"
#include "widgets/round-icon.h"
#include "widgets/section-headings.h"

#include <QLabel>
#include <QScrollBar>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Widgets that reach outside the card they belong to.
QStringList outsideTheirCard(QWidget* root) {
  // Goes through each card below root and returns the object names of the descendants that stick
  // out of it. findChildren does not return root itself, so a caller must pass a parent of the
  // card, not the card. An unnamed widget adds an empty string, which still makes the list
  // non-empty and fails the check.
  QStringList out;
  for (AppointmentCard* card : root->findChildren<AppointmentCard*>()) {
    const QRect box(QPoint(0, 0), card->size());
    for (QWidget* w : card->findChildren<QWidget*>()) {
      // isVisibleTo asks whether the widget would show if the card did, so hidden parts are
      // skipped. A widget of size 0 x 0 has a null rectangle, which contains() rejects, so it
      // would be reported without this test.
      if (!w->isVisibleTo(card) || w->size().isEmpty()) continue;
      // mapTo adds up the offsets of the parents in between, so deeply nested widgets are also
      // compared in the card's own coordinates.
      const QRect r(w->mapTo(card, QPoint(0, 0)), w->size());
      if (!box.contains(r)) out << w->objectName();
    }
  }
  return out;
}

}  // namespace

TEST_F(ComponentsFixture, HistoryInEveryWidthClassAndTheme) {
  // The clock is fixed before the sample patient is built from it, so the history does not depend
  // on the day of the run.
  now = pstAt("2025-03-05 12:00");
  const Patient patient = samplePatient(now);
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    for (int width : {400, 520, 640, 780, 1000, 1280}) {
      const QString name = QString("history-%1-%2").arg(width).arg(themeName(theme));
      // Adds the case, such as history-400-light, to a failure inside this pass of the loop.
      SCOPED_TRACE(name.toStdString());
      auto* view = new PatientAppointmentsView(patient.appointments(), patient, {});
      QWidget* host = window(view, width, 900);
      // Pending layout and paint events have to run before label positions are measured.
      QCoreApplication::processEvents();
      QWidget* sections = view->findChild<QWidget*>("body.patientMV.sections");
      // The checks below need this widget. A failed ASSERT leaves the whole test, so the remaining
      // widths and themes are not run.
      ASSERT_NE(sections, nullptr);
      // The streamed part is evaluated only on failure, so the second search for cut labels costs
      // nothing when the check passes.
      EXPECT_TRUE(cutLabels(sections).isEmpty()) << cutLabels(sections).join("\n").toStdString();
      EXPECT_TRUE(overlappingLabels(sections).isEmpty()) << overlappingLabels(sections).join("\n").toStdString();
      EXPECT_TRUE(outsideTheirCard(sections).isEmpty()) << outsideTheirCard(sections).join("\n").toStdString();
      EXPECT_TRUE(view->findChildren<QWidget*>("RenderError").isEmpty());
      grabToPng(host, name);
      grabToPng(sections, name + "-all");
    }
  }
}

TEST_F(ComponentsFixture, CardsInEveryWidthClassAndTheme) {
  const Json appointment = fullAppointmentJson("a", "2025-03-07T10:30:00", "Annual Physical");
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    // Apart from the ends, the widths come in pairs one pixel apart (480 and 481, 560 and 561), so
    // a layout that changes at such a width is tested on both sides.
    for (int width : {360, 480, 481, 560, 561, 700, 701, 850, 851, 1100}) {
      const QString name = QString("card-%1-%2").arg(width).arg(themeName(theme));
      SCOPED_TRACE(name.toStdString());
      auto* holder = new QWidget;
      // A child widget fills itself with its palette's Window colour only when this is on.
      holder->setAutoFillBackground(true);
      QPalette p = holder->palette();
      p.setColor(QPalette::Window, AppConfig::colors()->backgroundColor);
      holder->setPalette(p);
      auto* layout = new QVBoxLayout(holder);
      layout->setContentsMargins(5, 5, 5, 5);
      // The card is told the full width of the case, not what the margins leave: in a holder 480
      // wide it gets 480 - 5 - 5 = 470.
      auto* card = new AppointmentCard(appointmentFrom(appointment), width);
      layout->addWidget(card);
      // The stretch takes the spare height, so the card is not pulled out to fill the window.
      layout->addStretch(1);
      QWidget* host = window(holder, width, 700);
      QCoreApplication::processEvents();
      EXPECT_TRUE(cutLabels(card).isEmpty()) << cutLabels(card).join("\n").toStdString();
      EXPECT_TRUE(overlappingLabels(card).isEmpty()) << overlappingLabels(card).join("\n").toStdString();
      // Takes the holder, since the search looks only below the widget it is given.
      EXPECT_TRUE(outsideTheirCard(holder).isEmpty()) << outsideTheirCard(holder).join("\n").toStdString();
      grabToPng(host, name);
    }
  }
}

TEST_F(ComponentsFixture, SmallComponentsGrab) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    // Read after the theme is set, because the colours below must belong to this pass.
    const auto colors = AppConfig::colors();
    auto* holder = new QWidget;
    holder->setAutoFillBackground(true);
    QPalette p = holder->palette();
    p.setColor(QPalette::Window, colors->backgroundColor);
    holder->setPalette(p);
    auto* layout = new QVBoxLayout(holder);
    layout->addWidget(new HeaderWidget(
        "Insurances accepted",
        new RoundIcon(colors->accentColor, "lead", {.circleSize = 16, .icon = "check", .iconSize = 12})));
    layout->addWidget(new SectionHeading("heading", "Contact Information",
                                         {.decoration = colors->sectionHeadingDecoration(), .padding = 8}));
    auto* badges = new QWidget;
    auto* row = new QHBoxLayout(badges);
    row->addWidget(new RoundIcon(colors->buttonPrimaryColor, "step1", {.text = "1"}));
    row->addWidget(new RoundIcon(QColor(0x4C, 0xAF, 0x50), "done", {.icon = "check"}));
    // Neither text nor icon is given, so the grab shows the badge with no content.
    row->addWidget(new RoundIcon(colors->buttonPrimaryColor, "broken", {}));
    row->addStretch(1);
    layout->addWidget(badges);
    layout->addWidget(new BulletList({"Aetna PPO", "Medicare", "Tallowmere Health Plan HMO"}));
    // The callbacks of this tile and the next do nothing, as the test only draws them and never
    // clicks.
    layout->addWidget(new CheckBoxTile(
        colors->textColor, 12, QString("Accepts new patients"), [](bool) {}, true, true));
    layout->addWidget(new RadioButtonTile(
        "Nearest first", "distance", QString("distance"), [](std::optional<QString>) {}, colors->textColor));
    layout->addWidget(new BorderContainer(
        new QLabel("bordered"), "box", {.borderRadius = 6, .displayBorder = true, .padding = QMarginsF(6, 4, 6, 4)}));
    layout->addStretch(1);
    QWidget* host = window(holder, 420, 420);
    EXPECT_TRUE(cutLabels(holder).isEmpty()) << cutLabels(holder).join("\n").toStdString();
    grabToPng(host, "small-components-" + themeName(theme));
  }
}
