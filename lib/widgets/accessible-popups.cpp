#include "accessible-popups.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace corvane {

namespace {

constexpr const char* ownerRoleProperty = "corvaneOwnsPopupsRole";
constexpr const char* popupOwnerProperty = "corvanePopupOwner";
constexpr const char* popupRoleProperty = "corvanePopupRole";

// The owner is held as a QPointer: it may go while its popup is open (a new search
// deletes the status line an open sort dialog belongs to), and then reads as none.
QWidget* ownerOf(const QWidget* popup) { return popup->property(popupOwnerProperty).value<QPointer<QWidget>>(); }

// The owner's shown popups, in the order the application made its windows.
QList<QWidget*> shownPopupsOf(const QWidget* owner) {
  QList<QWidget*> popups;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && ownerOf(window) == owner) popups << window;
  return popups;
}

class OwnerInterface : public QAccessibleWidget {
 public:
  OwnerInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  int childCount() const override {
    return QAccessibleWidget::childCount() + static_cast<int>(shownPopupsOf(widget()).size());
  }
  QAccessibleInterface* child(int index) const override {
    const int own = QAccessibleWidget::childCount();
    if (index < own) return QAccessibleWidget::child(index);
    const QList<QWidget*> popups = shownPopupsOf(widget());
    index -= own;
    return index >= 0 && index < popups.size() ? QAccessible::queryAccessibleInterface(popups[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child) {
      const int at = static_cast<int>(shownPopupsOf(widget()).indexOf(qobject_cast<QWidget*>(child->object())));
      if (at >= 0) return QAccessibleWidget::childCount() + at;
    }
    return QAccessibleWidget::indexOfChild(child);
  }
};

class PopupInterface : public QAccessibleWidget {
 public:
  PopupInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  QAccessibleInterface* parent() const override {
    if (QWidget* owner = ownerOf(widget())) return QAccessible::queryAccessibleInterface(owner);
    return QAccessibleWidget::parent();
  }
};

QAccessibleInterface* makeInterface(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  const QVariant ownerRole = widget->property(ownerRoleProperty);
  if (ownerRole.isValid()) return new OwnerInterface(widget, static_cast<QAccessible::Role>(ownerRole.toInt()));
  const QVariant popupRole = widget->property(popupRoleProperty);
  if (popupRole.isValid() && ownerOf(widget))
    return new PopupInterface(widget, static_cast<QAccessible::Role>(popupRole.toInt()));
  return nullptr;
}

void installOnce() {
  static const bool installed = [] {
    QAccessible::installFactory(&makeInterface);
    return true;
  }();
  Q_UNUSED(installed);
}

}  // namespace

// An interface made before the widget was marked is dropped: the next query makes
// the marked one.
template <typename Marked>
void dropEarlierInterface(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (iface && !dynamic_cast<Marked*>(iface)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void ownPopups(QWidget* owner, QAccessible::Role role) {
  installOnce();
  owner->setProperty(ownerRoleProperty, static_cast<int>(role));
  dropEarlierInterface<OwnerInterface>(owner);
}

void setPopupOwner(QWidget* popup, QWidget* owner, QAccessible::Role role) {
  installOnce();
  popup->setProperty(popupOwnerProperty, QVariant::fromValue(QPointer<QWidget>(owner)));
  popup->setProperty(popupRoleProperty, static_cast<int>(role));
  dropEarlierInterface<PopupInterface>(popup);
}

}  // namespace corvane
