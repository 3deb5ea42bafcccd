#pragma once

// Popups (a drop-down's open list, a small choice dialog) are windows of their own,
// and the accessibility tree lists no popup window under the application: a screen
// reader would not find them while they are open. A widget that opens popups is made
// their owner: while one of them is shown, it is the owner's last child in the tree
// and names the owner as its parent. (The app's one accessibility factory, in
// keyboard-access, reads these marks.)

#include <QAccessible>
#include <QList>

#include <optional>

class QWidget;

namespace corvane {

// Marks `owner` as a widget that opens popups, with the role it is announced with.
// Call it when the owner is made, before it is shown.
void ownPopups(QWidget* owner, QAccessible::Role role);
// Shows `popup` in the tree under `owner` (marked by ownPopups) while it is open, with
// the given role. Call it when the popup is made, before it is shown. The popup does
// not keep its owner alive: once the owner is gone the popup is read on its own.
void setPopupOwner(QWidget* popup, QWidget* owner, QAccessible::Role role);

// The marks, as the accessibility factory reads them.
QWidget* popupOwnerOf(const QWidget* popup);  // none once the owner is gone
std::optional<QAccessible::Role> popupOwnerRole(const QWidget* owner);
std::optional<QAccessible::Role> popupRole(const QWidget* popup);  // none without a living owner
// The owner's shown popups, in the order the application made its windows.
QList<QWidget*> shownPopupsOf(const QWidget* owner);

}  // namespace corvane
