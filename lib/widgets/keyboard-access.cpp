#include "keyboard-access.h"

#include "utilities/color-theme.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <QToolButton>

namespace corvane {

namespace {

const char* kRoleProperty = "corvaneAccessibleRole";
const char* kDecorativeProperty = "corvaneDecorative";
const char* kBackControlProperty = "corvaneBackControl";
const char* kFocusHolderName = "KeyboardShortcuts";

// A widget that draws its own control, announced with the role it was given. Buttons,
// tabs and links offer the press action, which activates them as a tap does.
class RoleAccessible : public QAccessibleWidget {
 public:
  RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {
    if (widget->metaObject()->indexOfSignal("clicked()") >= 0) addControllingSignal(QStringLiteral("clicked()"));
  }

  // A button or label given another role keeps its text as its name.
  QString text(QAccessible::Text t) const override {
    QString text = QAccessibleWidget::text(t);
    if (t != QAccessible::Name || !text.isEmpty()) return text;
    if (auto* button = qobject_cast<QAbstractButton*>(widget())) return QString(button->text()).remove('&').trimmed();
    if (auto* label = qobject_cast<QLabel*>(widget())) return label->text();
    return text;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const QVariant selected = widget()->property("selected");
    if ((role() == QAccessible::PageTab || role() == QAccessible::ListItem) && selected.isValid()) {
      s.selectable = true;
      s.selected = selected.toBool();
    }
    if (role() == QAccessible::RadioButton && selected.isValid()) {
      s.checkable = true;
      s.checked = selected.toBool();
    }
    if (role() == QAccessible::Link) s.linked = true;
    return s;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& actionName) override {
    if (actionName == pressAction()) {
      activateControl(widget());
      return;
    }
    QAccessibleWidget::doAction(actionName);
  }
};

// A decorative picture: no name and not shown to assistive technology, unless its user
// named it later (then a picture with that name).
class DecorativeAccessible : public QAccessibleWidget {
 public:
  explicit DecorativeAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
  bool named() const { return !widget()->accessibleName().isEmpty(); }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && named() ? widget()->accessibleName() : QString();
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (!named()) s.invisible = true;
    s.focusable = false;
    return s;
  }
  QStringList actionNames() const override { return {}; }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (widget->property(kDecorativeProperty).toBool()) return new DecorativeAccessible(widget);
  const QVariant role = widget->property(kRoleProperty);
  if (role.isValid()) return new RoleAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
  return nullptr;
}

// Return and Enter on push and tool buttons (Qt's buttons take only Space outside
// dialogs), and the focus ring's start and end.
class KeyboardAccessFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space || !isActivationKey(key)) break;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) break;
        if (!button->isEnabled() || !button->isVisible()) break;
        key->accept();
        if (!key->isAutoRepeat()) button->click();
        return true;
      }
      case QEvent::FocusIn: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget != QApplication::focusWidget()) break;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::MouseFocusReason && FocusRing::wantsRing(widget)) {
          FocusRing::follow(widget);
        } else if (reason != Qt::ActiveWindowFocusReason || !FocusRing::wantsRing(widget)) {
          FocusRing::follow(nullptr);
        }
        break;
      }
      case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == FocusRing::ringedWidget() && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason)
          FocusRing::follow(nullptr);
        break;
      }
      default:
        break;
    }
    return false;
  }
};

// Our factory goes before the toolkit's own (the last installed is asked first), so
// that a push button or label given a role or marked decorative is announced so. The
// toolkit installs its factory while the application is made: ours follows once the
// first widget asks for it.
void ensureAccessibleFactory() {
  static bool installed = false;
  if (installed || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  installed = true;
  QAccessible::removeFactory(accessibleFactory);
  QAccessible::installFactory(accessibleFactory);
}

void installKeyboardAccess() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    qApp->installEventFilter(new KeyboardAccessFilter(qApp));
}

QPointer<FocusRing>& ringSlot() {
  static QPointer<FocusRing> ring;
  return ring;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installKeyboardAccess)

bool isActivationKey(const QKeyEvent* event) {
  if (event->modifiers() & ~Qt::KeypadModifier) return false;
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
}

bool isBackKey(const QKeyEvent* event) {
  return (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) ||
         event->key() == Qt::Key_Back || event->matches(QKeySequence::Back);
}

bool activateControl(QWidget* control) {
  if (!control || !control->isVisible() || !control->isEnabled()) return false;
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->click();
    return true;
  }
  const QMetaObject* meta = control->metaObject();
  if (meta->indexOfMethod("click()") >= 0) return QMetaObject::invokeMethod(control, "click");
  const int clicked = meta->indexOfSignal("clicked()");
  if (clicked >= 0) return meta->method(clicked).invoke(control);
  return false;
}

namespace {
// An interface made before the widget got its role (a change of its name made while
// assistive technology listens makes one) would keep the old role: it is dropped, and
// the next query makes the right one.
void dropStaleInterface(QWidget* widget, const std::function<bool(QAccessibleInterface*)>& stale) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (iface && stale(iface)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}
}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
  ensureAccessibleFactory();
  widget->setProperty(kRoleProperty, static_cast<int>(role));
  dropStaleInterface(widget, [role](QAccessibleInterface* iface) { return iface->role() != role; });
}

void markDecorative(QWidget* widget) {
  ensureAccessibleFactory();
  widget->setProperty(kDecorativeProperty, true);
  widget->setAccessibleName(QString());
  dropStaleInterface(widget, [](QAccessibleInterface* iface) { return !dynamic_cast<DecorativeAccessible*>(iface); });
}

bool isDecorative(const QWidget* widget) { return widget && widget->property(kDecorativeProperty).toBool(); }

void setBackControl(QWidget* page, const QString& controlObjectName) {
  setBackControl(page, QStringList{controlObjectName});
}

void setBackControl(QWidget* page, const QStringList& controlObjectNames) {
  page->setProperty(kBackControlProperty, controlObjectNames);
}

QWidget* backControlOf(const QWidget* page) {
  if (!page) return nullptr;
  const QStringList names = page->property(kBackControlProperty).toStringList();
  for (const QString& name : names) {
    if (name.isEmpty()) continue;
    for (QWidget* control : page->findChildren<QWidget*>(name)) {
      if (control->isVisible() && control->isEnabled()) return control;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- the focus ring

namespace {
constexpr int kOutset = 3;  // around the control
constexpr int kOuterLine = 2;
constexpr int kInnerLine = 1;

// Follows the ringed control: its moves, size and visibility (the ring is its
// sibling, so scrolling carries both).
class RingTracker : public QObject {
 public:
  using QObject::QObject;
  QPointer<QWidget> target;
  void place() {
    FocusRing* ring = ringSlot();
    if (!ring) return;
    if (!target || !target->isVisible() || !target->parentWidget()) {
      ring->hide();
      return;
    }
    QWidget* parent = target->parentWidget();
    if (ring->parentWidget() != parent) ring->setParent(parent);
    const QRect around = target->geometry().adjusted(-kOutset, -kOutset, kOutset, kOutset);
    ring->setGeometry(around.intersected(parent->rect()));
    ring->raise();
    ring->show();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == target) {
      switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
          place();
          break;
        default:
          break;
      }
    }
    return false;
  }
};

RingTracker& tracker() {
  static RingTracker* made = new RingTracker(qApp);
  return *made;
}
}  // namespace

FocusRing::FocusRing(QWidget* parent) : QFocusFrame(parent) {
  setObjectName("FocusRing");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void FocusRing::follow(QWidget* widget) {
  RingTracker& t = tracker();
  if (t.target != widget) {
    if (t.target) t.target->removeEventFilter(&t);
    t.target = widget;
    if (widget) widget->installEventFilter(&t);
  }
  if (widget && !ringSlot()) ringSlot() = new FocusRing;
  t.place();
}

QWidget* FocusRing::ringedWidget() { return tracker().target; }

bool FocusRing::wantsRing(const QWidget* widget) {
  if (!widget || widget->isWindow() || !widget->parentWidget()) return false;
  if (!(widget->focusPolicy() & Qt::TabFocus)) return false;
  return widget->objectName() != QLatin1String(kFocusHolderName);
}

void FocusRing::paintEvent(QPaintEvent*) {
  QWidget* target = tracker().target;
  if (!target) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool dark = currentColorTheme() == ColorTheme::dark;
  const QColor outer = dark ? QColor(0x90, 0xCA, 0xF9) : QColor(0x0B, 0x57, 0xD0);
  const QColor inner = dark ? QColor(0x10, 0x10, 0x10) : QColor(Qt::white);
  // The ring around the control's own box (which may reach past the ring's clipped
  // geometry at its parent's edge).
  const QRectF box = QRectF(target->geometry().translated(-geometry().topLeft()))
                         .adjusted(-kOutset, -kOutset, kOutset, kOutset);
  const QRectF outerBox = box.adjusted(kOuterLine / 2.0, kOuterLine / 2.0, -kOuterLine / 2.0, -kOuterLine / 2.0);
  const QRectF visibleBox = QRectF(rect()).adjusted(kOuterLine / 2.0, kOuterLine / 2.0, -kOuterLine / 2.0,
                                                    -kOuterLine / 2.0);
  const QRectF drawn = outerBox.intersected(visibleBox);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(outer, kOuterLine));
  painter.drawRoundedRect(drawn, 6, 6);
  painter.setPen(QPen(inner, kInnerLine));
  const double in = kOuterLine / 2.0 + kInnerLine / 2.0;
  painter.drawRoundedRect(drawn.adjusted(in, in, -in, -in), 5, 5);
}

}  // namespace corvane

