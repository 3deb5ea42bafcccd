#pragma once

// The sections of the patient dashboard's scrolling page that every width class shows:
// the health-plan banner, the welcome section and the main column. Each is built once
// from what the dashboard hands it and keeps no state; the dashboard builds them again
// whenever its own state or width class changes.

#include "models/brands.h"
#include "models/patient-model.h"
#include "utilities/app-config.h"
#include "utilities/text-styles.h"
#include "widgets/cards.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

// ---------------------------------------------------------------- shared helpers

// "Good morning" before 12:00, "Good afternoon" before 17:00, else "Good evening".
QString greetingFor(const QTime& time);

// The Material icon of a what's-new card by its "icon" text ("medication", "help",
// "research", "family"); any other text a question mark.
QString whatsNewIconName(const QString& icon);

// A string value of a brand section's key; none when the key is missing or not a string
// (brand configuration is downloaded, so any key may be absent or of another type).
std::optional<QString> dashboardJsonText(const Json& object, const char* key);

// A one-pixel horizontal line.
QFrame* dashboardDivider(const QColor& color, const QString& objectName);

// A card holding a column, the frame of most of the dashboard's cards.
struct DashboardCardColumn {
  DashboardCard* card;
  QVBoxLayout* column;
};
DashboardCardColumn dashboardCardColumn(const QString& objectName, const QColor& fill, const QMargins& margins,
                                        int spacing);

// A quick action's face: its icon in a tinted circle, with the count badge, over its
// label, added to `column`.
void addQuickActionFace(QVBoxLayout* column, const AppColors& colors, const QString& icon, const QString& label,
                        int count, int iconSize, int labelWeight, const QString& labelName);

// ---------------------------------------------------------------- sections

// The full-width banner over the page when the brand has a health plan: a gradient in
// the brand's colour behind the section's "bannerImage", or behind its title when the
// image is missing or cannot be drawn.
class DashboardHealthPlanBanner : public QWidget {
  Q_OBJECT
 public:
  // `fallbackColor` stands in for a brand without a day-theme primary colour.
  DashboardHealthPlanBanner(const Brand& brand, const QColor& fallbackColor, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The picture covers the whole banner, which is as high as the picture drawn
  // across its width (within limits), so the two line up.
  void setPicture(QWidget* picture, double aspect);
  int heightFor(int width) const;

  QColor from_;
  QColor to_;
  double aspect_ = 0;
  QPointer<QWidget> picture_;
};

// The greeting by the time of day, the patient's first name, the search field and,
// when the window is not compact and the brand asks for it, the weather panel.
class DashboardWelcomeSection : public QWidget {
  Q_OBJECT
 public:
  DashboardWelcomeSection(const Patient& patient, const BrandPtr& brand, bool compact, const QDateTime& now,
                          const AppColors& colors, QWidget* parent = nullptr);

 private:
  QWidget* _buildWeatherWidget(const AppColors& colors);
};

// The main column: things to do, the quick-action row, the appointments and the
// brand's what's-new cards.
class DashboardMainColumn : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void(int index)> dismissThingToDo;  // a things-to-do card's close button
    std::function<void()> viewAllAppointments;        // "View all" beside "Appointments"
  };
  // `showQuickActions`: the row belongs to the medium width class only.
  // `whatsNewColumns`: one in narrow windows, else two.
  DashboardMainColumn(const Patient& patient, const QList<QVariantMap>& thingsToDo, const BrandPtr& brand,
                      bool showQuickActions, int whatsNewColumns, const QDateTime& now, const AppColors& colors,
                      Actions actions, QWidget* parent = nullptr);

 private:
  QWidget* _buildSectionHeader(const QString& title, int count, std::function<void()> onViewAll = nullptr);
  QWidget* _buildThingsToDoCard(int index, const QVariantMap& entry);
  QWidget* _buildQuickActions();
  QWidget* _buildQuickActionButton(const QString& icon, const QString& label, int count);
  QWidget* _buildAppointmentsSection(const Patient& patient, const QDateTime& now);
  QWidget* _buildAppointmentCard(const PatientAppointment& appointment);
  QWidget* _buildWhatsNewGrid(const Brand& brand, int columns);
  QWidget* _buildWhatsNewCard(const Json& card);

  // The palette of the dashboard build under way: read only while the constructor builds.
  const AppColors& colors_;
  Actions actions_;
};

}  // namespace corvane
