#pragma once

// Popups (a drop-down's open list, a small choice dialog) are windows of their own,
// and the accessibility tree lists no popup window under the application: a screen
// reader would not find them while they are open. A widget that opens popups is made
// their owner: while one of them is shown, it is the owner's last child in the tree
// and names the owner as its parent.

#include <QAccessible>

class QWidget;

namespace corvane {

// Marks `owner` as a widget that opens popups, with the role it is announced with.
// Call it when the owner is made, before it is shown.
void ownPopups(QWidget* owner, QAccessible::Role role);
// Shows `popup` in the tree under `owner` (marked by ownPopups) while it is open, with
// the given role. Call it when the popup is made, before it is shown.
void setPopupOwner(QWidget* popup, QWidget* owner, QAccessible::Role role);

}  // namespace corvane
