#include "accessible-popups.h"

#include "widgets/keyboard-access.h"

#include <QApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace corvane {

namespace {

constexpr const char* ownerRoleProperty = "corvaneOwnsPopupsRole";
constexpr const char* popupOwnerProperty = "corvanePopupOwner";
constexpr const char* popupRoleProperty = "corvanePopupRole";

}  // namespace

// The owner is held as a QPointer: it may go while its popup is open (a new search
// deletes the status line an open sort dialog belongs to), and then reads as none.
QWidget* popupOwnerOf(const QWidget* popup) {
  return popup ? popup->property(popupOwnerProperty).value<QPointer<QWidget>>() : nullptr;
}

std::optional<QAccessible::Role> popupOwnerRole(const QWidget* owner) {
  const QVariant role = owner->property(ownerRoleProperty);
  if (!role.isValid()) return std::nullopt;
  return static_cast<QAccessible::Role>(role.toInt());
}

std::optional<QAccessible::Role> popupRole(const QWidget* popup) {
  const QVariant role = popup->property(popupRoleProperty);
  if (!role.isValid() || !popupOwnerOf(popup)) return std::nullopt;
  return static_cast<QAccessible::Role>(role.toInt());
}

QList<QWidget*> shownPopupsOf(const QWidget* owner) {
  QList<QWidget*> popups;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && popupOwnerOf(window) == owner) popups << window;
  return popups;
}

void ownPopups(QWidget* owner, QAccessible::Role role) {
  owner->setProperty(ownerRoleProperty, static_cast<int>(role));
  refreshAccessibleInterface(owner);
}

void setPopupOwner(QWidget* popup, QWidget* owner, QAccessible::Role role) {
  popup->setProperty(popupOwnerProperty, QVariant::fromValue(QPointer<QWidget>(owner)));
  popup->setProperty(popupRoleProperty, static_cast<int>(role));
  refreshAccessibleInterface(popup);
}

}  // namespace corvane
