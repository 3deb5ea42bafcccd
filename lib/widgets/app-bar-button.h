#pragma once

#include <QString>

class QToolButton;

namespace corvane {

// An app bar icon button (page-parts' appBarIconButton) drawn as a circle that lightens
// under the pointer and when pressed, without a tool tip.
QToolButton* roundAppBarButton(const QString& icon, const QString& objectName, const QString& spokenName);

}  // namespace corvane
