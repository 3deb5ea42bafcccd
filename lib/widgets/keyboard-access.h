#pragma once

// Keyboard and screen-reader access shared by every page:
//  - any button-like control activates on Return/Enter as well as Space (tappable
//    cards, tiles, rows, tabs and links handle both themselves; push and tool
//    buttons get Return/Enter from an application-wide filter);
//  - Escape, or the platform's Back key, on a pushed page activates the page's own
//    back or close control, which the page names with setBackControl();
//  - the focused control shows a ring in both themes (FocusRing);
//  - tappable widgets are announced with the role of what they are (button, page tab,
//    link), decorative pictures are hidden from assistive technology.
// installKeyboardAccess() puts the filter and the accessibility factory in place; the
// program calls it where it starts, once its QApplication is made.

#include <QAccessible>
#include <QFocusFrame>
#include <QString>
#include <QStringList>

class QKeyEvent;
class QWidget;

namespace corvane {

// Installs the application-wide filter (Return and Enter on push and tool buttons, the
// focus ring) and the app's accessibility factory. Call once, after the QApplication
// is made; a second call does nothing.
void installKeyboardAccess();

// What activates a button-like control: Return, Enter (keypad too) or Space, without
// other modifiers.
bool isActivationKey(const QKeyEvent* event);
// Escape or the platform's Back key sequence.
bool isBackKey(const QKeyEvent* event);

// Activates a button-like control as a tap would: a button is clicked, a widget with a
// click() method has it called, else its clicked() signal is emitted. False when the
// control is hidden, disabled or has no way to be activated.
bool activateControl(QWidget* control);

// The role assistive technology announces for a widget that draws its own control
// (a tappable card is a push button, a tab a page tab, a text link a link, one of
// several choices a radio button, an entry of a list a list item). A tab's, a
// choice's or a list item's boolean "selected" property tells whether it is the
// selected one. Set the role before the widget is shown.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);
// Hides a decorative picture (an icon beside its text, an illustration) from
// assistive technology; given an accessible name later, it is announced as a picture
// with that name instead.
void markDecorative(QWidget* widget);
bool isDecorative(const QWidget* widget);
// The app's one accessibility factory reads every mark a widget carries (a role,
// decorative, popups and their owner): a marker calls this after changing a mark, so
// that an interface made before it is made again.
void refreshAccessibleInterface(QWidget* widget);

// Names the page's back or close control by its object name (or several, for a page
// whose states show different ones; the first usable one counts): Escape or Back
// pressed anywhere on the page (and not taken by the focused control) activates it.
void setBackControl(QWidget* page, const QString& controlObjectName);
void setBackControl(QWidget* page, const QStringList& controlObjectNames);
// The page's back control when it has one that can be used now (visible, enabled).
QWidget* backControlOf(const QWidget* page);

// The focus ring: follows the control that has the keyboard focus (not after a mouse
// click) and draws a two-tone outline around it, the outer line in the palette's link
// colour, the inner one in its background colour, so that it shows on light, dark and
// coloured backgrounds alike. QFocusFrame keeps it around its control (moves, size,
// visibility, scrolling); the filter of installKeyboardAccess() holds the one ring.
class FocusRing : public QFocusFrame {
  Q_OBJECT
 public:
  static constexpr int outset = 3;  // around the control

  explicit FocusRing(QWidget* parent = nullptr);
  // Puts the application's one ring around a control (none: hides it). Nothing
  // happens before installKeyboardAccess().
  static void follow(QWidget* widget);
  // The control the ring is around (null when it shows none).
  static QWidget* ringedWidget();
  // Whether a focused widget gets a ring: it takes the focus by Tab and is not a
  // window or a shortcut wrapper (KeyboardShortcuts).
  static bool wantsRing(const QWidget* widget);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace corvane
