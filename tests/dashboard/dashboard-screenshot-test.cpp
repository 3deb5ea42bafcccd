// Grabs of the dashboard in each width class and both colour themes (written to the
// build's screenshots folder), with checks that no text is cut or drawn over another.

#include "dashboard-fixture.h"

#include "screens/dashboard/biometric-setup-dialog.h"
#include "screens/dashboard/dashboard-welcome.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Word-wrapped labels that are given less height than their text needs, or plain
// labels narrower than their text (eliding labels excepted: they cut on purpose).
QStringList cutLabels(QWidget* root) {
  QStringList cut;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(root) || label->text().isEmpty() || !label->pixmap().isNull()) continue;
    if (label->findChild<QObject*>("LabelElider", Qt::FindDirectChildrenOnly)) continue;
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
      const int needed = label->heightForWidth(label->width());
      if (needed > label->height() + 1) cut << label->objectName() + ": " + label->text();
    } else if (metrics.horizontalAdvance(label->text()) > label->contentsRect().width() + 1) {
      cut << label->objectName() + ": " + label->text();
    }
  }
  return cut;
}

bool inBottomBar(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w->objectName() == "GetCareBar") return true;
  return false;
}

// Pairs of visible text labels whose boxes overlap. The page scrolls under the bottom
// "Get Care" bar by design; that the page's end stays clear of it is checked apart.
QStringList overlappingLabels(QWidget* root) {
  QList<QLabel*> labels;
  for (QLabel* label : root->findChildren<QLabel*>())
    if (label->isVisibleTo(root) && !label->text().isEmpty() && label->pixmap().isNull() && !inBottomBar(label))
      labels << label;
  QStringList overlaps;
  for (int i = 0; i < labels.size(); ++i) {
    const QRect a(labels[i]->mapTo(root, QPoint(0, 0)), labels[i]->size());
    for (int j = i + 1; j < labels.size(); ++j) {
      const QRect b(labels[j]->mapTo(root, QPoint(0, 0)), labels[j]->size());
      if (a.intersects(b) && !labels[i]->isAncestorOf(labels[j]) && !labels[j]->isAncestorOf(labels[i]))
        overlaps << labels[i]->text() + " / " + labels[j]->text();
    }
  }
  return overlaps;
}

}  // namespace

TEST_F(DashboardFixture, GrabsInEveryWidthClassAndTheme) {
  setPatient(samplePatientJson(Json::array({appointmentJson("a", "2025-03-05T09:15:00", "Annual Physical"),
                                            appointmentJson("b", "2025-03-05T16:30:00", "Lab Work"),
                                            appointmentJson("c", "2025-03-07T10:30:00", nullptr),
                                            appointmentJson("d", "2025-03-10T13:45:00", "Follow-Up")})));
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    for (int width : {800, 1000, 1400}) {
      const QString name = QString("dashboard-%1-%2").arg(width).arg(theme == ColorTheme::light ? "light" : "dark");
      SCOPED_TRACE(name.toStdString());
      openDashboard(width);
      resize(width, 1000);
      EXPECT_TRUE(cutLabels(dashboard).isEmpty()) << cutLabels(dashboard).join("\n").toStdString();
      EXPECT_TRUE(overlappingLabels(dashboard).isEmpty()) << overlappingLabels(dashboard).join("\n").toStdString();
      grabToPng(window.get(), name);
      // The end of the page: nothing hides under the bottom bar.
      auto* page = one<QScrollArea>("DashboardPage");
      page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
      QCoreApplication::processEvents();
      if (QWidget* bar = one("GetCareBar")) {
        QWidget* last = all("WhatsNewCard").last();
        const int lastBottom = last->mapTo(dashboard, QPoint(0, last->height())).y();
        EXPECT_LE(lastBottom, bar->mapTo(dashboard, QPoint(0, 0)).y());
      }
      grabToPng(window.get(), name + "-end");
      if (width < 1200) {
        dashboard->openDrawer();
        QCoreApplication::processEvents();
        grabToPng(window.get(), name + "-drawer");
        EXPECT_TRUE(cutLabels(one("DashboardDrawer")).isEmpty());
        dashboard->closeDrawer();
      }
      navigator->pop();
    }
  }
}

TEST_F(DashboardFixture, GrabOfTheSetUpDialog) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    platform->deviceSupported = true;
    platform->canCheckBiometrics = true;
    platform->availableBiometrics = {"face", "fingerprint"};
    openDashboard(1000);
    run(BiometricSetupDialog::show(dashboard, "pat.sample@example.org", "Sample-Patient-1"));
    auto* dialog = window->findChild<BiometricSetupDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return !dialog->availableBiometrics().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(cutLabels(dialog).isEmpty()) << cutLabels(dialog).join("\n").toStdString();
    grabToPng(dialog, QString("biometric-setup-dialog-%1").arg(theme == ColorTheme::light ? "light" : "dark"));
    dialog->notNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    navigator->pop();
  }
}
