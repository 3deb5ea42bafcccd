#include "keyboard-access.h"

#include "utilities/app-config.h"
#include "widgets/accessible-popups.h"
#include "widgets/inspector/keyboard-shortcuts.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QToolButton>

#include <optional>

namespace corvane {

namespace {

const char* kRoleProperty = "corvaneAccessibleRole";
const char* kDecorativeProperty = "corvaneDecorative";
const char* kBackControlProperty = "corvaneBackControl";

std::optional<QAccessible::Role> givenRole(const QWidget* widget) {
  const QVariant role = widget->property(kRoleProperty);
  if (!role.isValid()) return std::nullopt;
  return static_cast<QAccessible::Role>(role.toInt());
}

// The role a marked widget is announced with: the role it was given, else its role as
// a popup or as an owner of popups; none for a widget without marks.
std::optional<QAccessible::Role> markedRole(const QWidget* widget) {
  if (auto role = givenRole(widget)) return role;
  if (auto role = popupRole(widget)) return role;
  return popupOwnerRole(widget);
}

// A widget with marks, announced with its role:
//  - a widget that draws its own control (a role given): buttons, tabs and links
//    offer the press action, which activates them as a tap does, and a button or
//    label keeps its text as its name;
//  - an owner of popups lists its shown popups after its own children;
//  - a popup names its owner as its parent while the owner lives.
// One widget may carry several marks (a drop-down that is a combo box and owns its
// list): one interface answers for all of them.
class MarkedAccessible : public QAccessibleWidget {
 public:
  MarkedAccessible(QWidget* widget, QAccessible::Role role)
      : QAccessibleWidget(widget, role), drawsOwnControl_(givenRole(widget).has_value()) {
    if (drawsOwnControl_ && widget->metaObject()->indexOfSignal("clicked()") >= 0)
      addControllingSignal(QStringLiteral("clicked()"));
  }

  QString text(QAccessible::Text t) const override {
    QString text = QAccessibleWidget::text(t);
    if (!drawsOwnControl_ || t != QAccessible::Name || !text.isEmpty()) return text;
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
    if (drawsOwnControl_ && widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& actionName) override {
    if (drawsOwnControl_ && actionName == pressAction()) {
      activateControl(widget());
      return;
    }
    QAccessibleWidget::doAction(actionName);
  }

  QAccessibleInterface* parent() const override {
    if (QWidget* owner = popupOwnerOf(widget())) return QAccessible::queryAccessibleInterface(owner);
    return QAccessibleWidget::parent();
  }

  int childCount() const override { return QAccessibleWidget::childCount() + static_cast<int>(popups().size()); }

  QAccessibleInterface* child(int index) const override {
    const int own = QAccessibleWidget::childCount();
    if (index < own) return QAccessibleWidget::child(index);
    const QList<QWidget*> shown = popups();
    index -= own;
    return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child) {
      const int at = static_cast<int>(popups().indexOf(qobject_cast<QWidget*>(child->object())));
      if (at >= 0) return QAccessibleWidget::childCount() + at;
    }
    return QAccessibleWidget::indexOfChild(child);
  }

 private:
  QList<QWidget*> popups() const { return popupOwnerRole(widget()) ? shownPopupsOf(widget()) : QList<QWidget*>{}; }

  const bool drawsOwnControl_;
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

// The app's one accessibility factory: every mark a widget carries is read here.
QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (widget->property(kDecorativeProperty).toBool()) return new DecorativeAccessible(widget);
  if (const auto role = markedRole(widget)) return new MarkedAccessible(widget, *role);
  return nullptr;
}

// Our factory goes before the toolkit's own (the last installed is asked first), so
// that a push button or label given a role or marked decorative is announced so. The
// toolkit installs its factory while the application is made: ours follows once the
// application starts or the first widget is marked.
void ensureAccessibleFactory() {
  static bool installed = false;
  if (installed || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  installed = true;
  QAccessible::removeFactory(accessibleFactory);
  QAccessible::installFactory(accessibleFactory);
}

// The focus ring's geometry: 3 around the control, drawn above it.
class RingStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return FocusRing::outset;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_FocusFrame_AboveWidget) return 1;
    if (hint == SH_FocusFrame_Mask) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Return and Enter on push and tool buttons (Qt's buttons take only Space outside
// dialogs), and the focus ring: it follows the control that gets the keyboard focus
// other than by a click. The filter holds the one ring (made when first needed; it
// lives in the page of its control and goes with it).
class KeyboardAccessFilter : public QObject {
 public:
  explicit KeyboardAccessFilter(QObject* parent) : QObject(parent) { setObjectName(kName); }

  // The application's filter (a child of the application), once installed.
  static KeyboardAccessFilter* installed() {
    if (!qApp) return nullptr;
    for (QObject* child : qApp->children())
      if (child->objectName() == QLatin1String(kName))
        if (auto* filter = dynamic_cast<KeyboardAccessFilter*>(child)) return filter;
    return nullptr;
  }

  void follow(QWidget* widget) {
    if (!widget) {
      if (ring_) ring_->setWidget(nullptr);
      return;
    }
    if (!ring_) ring_ = new FocusRing;
    if (ring_->widget() == widget) return;
    if (target_) disconnect(target_.data(), &QObject::destroyed, this, nullptr);
    target_ = widget;
    // A control deleted while ringed leaves the ring without it.
    connect(widget, &QObject::destroyed, this, [this] {
      if (ring_) ring_->setWidget(nullptr);
    });
    ring_->setWidget(widget);
  }

  QWidget* ringed() const { return ring_ && target_ ? ring_->widget() : nullptr; }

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
          follow(widget);
        } else if (reason != Qt::ActiveWindowFocusReason || !FocusRing::wantsRing(widget)) {
          follow(nullptr);
        }
        break;
      }
      case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (watched == ringed() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
          follow(nullptr);
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  static constexpr const char* kName = "corvaneKeyboardAccess";
  QPointer<FocusRing> ring_;
  QPointer<QWidget> target_;
};

}  // namespace

void installKeyboardAccess() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || KeyboardAccessFilter::installed()) return;
  ensureAccessibleFactory();
  qApp->installEventFilter(new KeyboardAccessFilter(qApp));
}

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

// An interface made before the widget got its marks (a change of its name made while
// assistive technology listens makes one) would keep the old kind and role: it is
// dropped, and the next query makes the right one.
void refreshAccessibleInterface(QWidget* widget) {
  ensureAccessibleFactory();
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (!iface) return;
  bool stale = false;
  if (isDecorative(widget)) {
    stale = !dynamic_cast<DecorativeAccessible*>(iface);
  } else if (const auto role = markedRole(widget)) {
    stale = !dynamic_cast<MarkedAccessible*>(iface) || iface->role() != *role;
  }
  if (stale) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
  widget->setProperty(kRoleProperty, static_cast<int>(role));
  refreshAccessibleInterface(widget);
}

void markDecorative(QWidget* widget) {
  widget->setProperty(kDecorativeProperty, true);
  widget->setAccessibleName(QString());
  refreshAccessibleInterface(widget);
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
constexpr int kOuterLine = 2;
constexpr int kInnerLine = 1;
}  // namespace

FocusRing::FocusRing(QWidget* parent) : QFocusFrame(parent) {
  setObjectName("FocusRing");
  auto* style = new RingStyle;
  style->setParent(this);
  setStyle(style);
}

void FocusRing::follow(QWidget* widget) {
  if (KeyboardAccessFilter* filter = KeyboardAccessFilter::installed()) filter->follow(widget);
}

QWidget* FocusRing::ringedWidget() {
  KeyboardAccessFilter* filter = KeyboardAccessFilter::installed();
  return filter ? filter->ringed() : nullptr;
}

bool FocusRing::wantsRing(const QWidget* widget) {
  if (!widget || widget->isWindow() || !widget->parentWidget()) return false;
  if (!(widget->focusPolicy() & Qt::TabFocus)) return false;
  // A shortcut wrapper holds the focus for its page; it is no control.
  return !qobject_cast<const KeyboardShortcuts*>(widget);
}

// Two lines in the palette's colours: the outer in its link colour, the inner in its
// background colour, so that the ring shows on light, dark and coloured backgrounds.
void FocusRing::paintEvent(QPaintEvent*) {
  if (!widget()) return;
  const auto colors = AppConfig::colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF outerBox =
      QRectF(rect()).adjusted(kOuterLine / 2.0, kOuterLine / 2.0, -kOuterLine / 2.0, -kOuterLine / 2.0);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(colors->linkColor, kOuterLine));
  painter.drawRoundedRect(outerBox, 6, 6);
  painter.setPen(QPen(colors->backgroundColor, kInnerLine));
  const double in = kOuterLine / 2.0 + kInnerLine / 2.0;
  painter.drawRoundedRect(outerBox.adjusted(in, in, -in, -in), 5, 5);
}

}  // namespace corvane
