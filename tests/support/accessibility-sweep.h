#pragma once

// Checks of a screen as keyboard and screen-reader users meet it.
//
// sweepAccessibility(root) walks a widget tree and adds a test failure (naming the
// widget's path of object names and classes) for
//  - a focus stop (its focus policy has Tab, visible, enabled) without an accessible
//    name, and
//  - a widget that takes clicks (a button, a pointing-hand cursor, or a focus stop with
//    a clicked() signal) announced as a plain container (role Client, which AT-SPI
//    reads as "filler", or Pane, Grouping or none).
//
// KeyWalk drives a window with key presses and checks after each one where the focus
// is and, optionally, which page is on top:
//
//   KeyWalk walk(window);
//   walk.run({
//       {"tab to the user name", Qt::Key_Tab, {}, "UsernameField"},
//       {"escape goes back", Qt::Key_Escape, {}, {}, "dashboard"},
//   });

#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace corvane::testing {

// "Navigator/Page(LoginPage)/QPushButton(SignInButton)": the widget's ancestors up to
// the window, by class and object name.
inline QString widgetPath(const QWidget* widget) {
  QStringList parts;
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    QString part = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) part += "(" + w->objectName() + ")";
    parts.prepend(part);
    if (w->isWindow()) break;
  }
  return parts.join('/');
}

inline QString accessibleNameOf(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  return iface ? iface->text(QAccessible::Name) : QString();
}

inline QAccessible::Role accessibleRoleOf(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  return iface ? iface->role() : QAccessible::NoRole;
}

inline bool isContainerRole(QAccessible::Role role) {
  return role == QAccessible::Client || role == QAccessible::Pane || role == QAccessible::Grouping ||
         role == QAccessible::NoRole;
}

inline bool isFocusStop(const QWidget* widget, const QWidget* root) {
  return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
         (widget == root ? widget->isVisible() || !widget->isHidden() : widget->isVisibleTo(root));
}

inline bool takesClicks(const QWidget* widget) {
  if (qobject_cast<const QAbstractButton*>(widget)) return true;
  if (widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor) return true;
  return (widget->focusPolicy() & Qt::TabFocus) && widget->metaObject()->indexOfSignal("clicked()") >= 0;
}

// The findings of a sweep, one line per widget (empty when all is well).
inline QStringList accessibilityFindings(QWidget* root) {
  QStringList findings;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* widget : widgets) {
    if (widget != root && !widget->isVisibleTo(root)) continue;
    if (!widget->isEnabled()) continue;
    const bool stop = isFocusStop(widget, root);
    if (stop && accessibleNameOf(widget).trimmed().isEmpty())
      findings << "focus stop without an accessible name: " + widgetPath(widget);
    if (takesClicks(widget)) {
      const QAccessible::Role role = accessibleRoleOf(widget);
      if (isContainerRole(role)) findings << "takes clicks but is announced as a container: " + widgetPath(widget);
    }
  }
  return findings;
}

// Adds one test failure per finding, under the label `where`.
inline void sweepAccessibility(QWidget* root, const QString& where = {}) {
  for (const QString& finding : accessibilityFindings(root))
    ADD_FAILURE() << (where.isEmpty() ? QString() : where + ": ").toStdString() << finding.toStdString();
}

// Whether a widget answers to a name: its object name, its accessible name or, for a
// button, its text.
inline bool answersTo(QWidget* widget, const QString& name) {
  if (!widget) return false;
  if (widget->objectName() == name || accessibleNameOf(widget) == name) return true;
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text() == name;
  return false;
}

// One key press of a walk and what it must lead to. An empty focus or page is not checked.
struct KeyStep {
  QString name;  // what the step does, for the failure message
  int key = 0;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString focus;  // the focused widget's object name, accessible name or button text
  QString page;   // the route name of the page on top of the navigator
};

class KeyWalk {
 public:
  explicit KeyWalk(QWidget* window, Navigator* navigator = nullptr)
      : window_(window), navigator_(navigator ? navigator : Navigator::root()) {}

  // The widget that receives the keys: the focused one, else the window.
  QWidget* receiver() const {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : window_;
  }

  // Presses the key and lets the app react (posted events, deferred deletions,
  // a page's focus set with a zero timer).
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(receiver(), static_cast<Qt::Key>(key), modifiers);
    settle();
  }

  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // Runs the steps in order, checking each one; stops at the first step whose check failed.
  void run(const std::vector<KeyStep>& steps) {
    for (const KeyStep& step : steps) {
      SCOPED_TRACE(step.name.toStdString());
      press(step.key, step.modifiers);
      bool ok = true;
      if (!step.focus.isEmpty()) {
        QWidget* focus = QApplication::focusWidget();
        ok = answersTo(focus, step.focus);
        EXPECT_TRUE(ok) << "step \"" << step.name.toStdString() << "\": focus is on "
                        << (focus ? (widgetPath(focus) + " named \"" + accessibleNameOf(focus) + "\"").toStdString()
                                  : std::string("nothing"))
                        << ", expected " << step.focus.toStdString();
      }
      if (!step.page.isEmpty()) {
        const QString top = navigator_ ? navigator_->topName() : QString();
        EXPECT_EQ(top.toStdString(), step.page.toStdString()) << "step \"" << step.name.toStdString() << "\"";
        ok = ok && top == step.page;
      }
      if (!ok) return;
    }
  }

  // Tabs forward until the focus is on a widget that answers to `name`, at most `limit`
  // presses; true when it got there.
  bool tabTo(const QString& name, int limit = 60) {
    for (int i = 0; i < limit; ++i) {
      if (answersTo(QApplication::focusWidget(), name)) return true;
      press(Qt::Key_Tab);
    }
    return answersTo(QApplication::focusWidget(), name);
  }

  // The focus stops a full round of Tab presses visits, from the present focus until
  // it comes back (or `limit` presses), as widget paths.
  QList<QWidget*> tabCycle(int limit = 200) {
    QList<QWidget*> visited;
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < limit; ++i) {
      press(Qt::Key_Tab);
      QWidget* now = QApplication::focusWidget();
      if (!now || now == start || visited.contains(now)) break;
      visited << now;
    }
    return visited;
  }

 private:
  QWidget* window_;
  Navigator* navigator_;
};

}  // namespace corvane::testing
