#pragma once

#include <QString>

class QToolButton;

namespace corvane {

// An app bar icon button (page-parts' appBarIconButton) 40 across, without a tool tip.
QToolButton* roundAppBarButton(const QString& icon, const QString& objectName, const QString& spokenName);

}  // namespace corvane
