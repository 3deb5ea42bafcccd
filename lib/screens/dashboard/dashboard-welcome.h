#pragma once

// Pieces of the patient dashboard's welcome section and main column, shared with
// its side column. The sections themselves are built by PatientDashboardResponsive
// (dashboard_responsive.h); their builders live in dashboard-welcome.cpp (welcome,
// health-plan banner, main column) and dashboard-side.cpp (side column).

#include "utilities/textStyles.h"
#include "widgets/cards.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>

namespace corvane {

// "Good morning" before 12:00, "Good afternoon" before 17:00, else "Good evening".
QString greetingFor(const QTime& time);

// The Material icon of a what's-new card by its "icon" text ("medication", "help",
// "research", "family"); any other text a question mark.
QString whatsNewIconName(const QString& icon);

}  // namespace corvane
