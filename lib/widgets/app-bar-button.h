#pragma once

#include <QString>

class QToolButton;

namespace corvane {

// A round, borderless icon button for a dark app bar: a white 24-pixel icon in a 40 by
// 40 button that lightens when hovered and pressed.
QToolButton* appBarIconButton(const QString& icon, const QString& objectName, const QString& spokenName);

}  // namespace corvane
