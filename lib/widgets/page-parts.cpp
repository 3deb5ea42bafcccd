/*
 * Small builders shared by pages and cards, giving backgrounds, layouts, icon buttons, title bars
 * and scroll areas one look, plus two helpers that change what is on screen. The functions that
 * make widgets return them without a parent, so the caller has to place them in a layout or under
 * a parent. Palette and theme are read when a part is made; a later change does not restyle it.
 */
#include "widgets/page-parts.h"

#include "utilities/app-config.h"
#include "utilities/color-theme.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/plain-text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

void fillWith(QWidget* widget, const QColor& color) {
  // A plain child widget does not paint its Window colour without this and would show what lies
  // behind it.
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
}

// Constructing the layout with the widget also installs it there, so the widget must not have a
// layout yet. The same holds for rowLayoutOf.
QVBoxLayout* columnLayoutOf(QWidget* widget, QMargins margins, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return layout;
}

QHBoxLayout* rowLayoutOf(QWidget* widget, QMargins margins, int spacing) {
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return layout;
}

QLabel* wrappedPlainText(const QString& text, const TextStyle& style, const QString& objectName) {
  QLabel* label = plainText(text, style, objectName);
  label->setWordWrap(true);
  return label;
}

// The icon is drawn in white whatever the theme, so the button needs a coloured or dark bar behind
// it. The corner radius is half the side, which makes the hover tint a circle: a side of 40 gives
// a radius of 20.
QToolButton* appBarIconButton(const QString& icon, const QString& accessibleName, const QString& objectName,
                              int iconSize, int side) {
  auto* button = new QToolButton;
  button->setObjectName(objectName);
  button->setAccessibleName(accessibleName);
  button->setToolTip(accessibleName);
  button->setIcon(Icons::icon(icon, iconSize, Qt::white));
  button->setIconSize(QSize(iconSize, iconSize));
  // A raised tool button is filled with the style's light button colour under the
  // pointer, which hides the white icon; a translucent tint keeps it readable.
  button->setStyleSheet(QString("QToolButton { border: none; background: transparent; border-radius: %1px; }"
                                "QToolButton:hover { background: rgba(255,255,255,0.16); }"
                                "QToolButton:pressed { background: rgba(255,255,255,0.28); }")
                            .arg(side / 2));
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(side, side);
  return button;
}

void addCentredTitle(QHBoxLayout* row, QWidget* title, QWidget* trailing) {
  // An empty gap as wide as the trailing widget balances it, so the title is centred in the whole
  // row: with a 48 wide button in 400 pixels, the title gets the middle 304. The width is read
  // now, so the trailing widget must already have its final size, as the fixed-size buttons made
  // here do.
  row->addSpacing(trailing->width());
  row->addWidget(title, 1);
  row->addWidget(trailing, 0, Qt::AlignVCenter);
}

QWidget* centredTitleBar(const QString& objectName, int height, QWidget* title, QWidget* trailing) {
  auto* bar = new QWidget;
  bar->setObjectName(objectName);
  fillWith(bar, AppConfig::colors()->appBarColor);
  bar->setFixedHeight(height);
  addCentredTitle(rowLayoutOf(bar, QMargins(8, 0, 8, 0)), title, trailing);
  return bar;
}

QPushButton* roundIconButton(const QString& icon, const QColor& iconColor, const QString& accessibleName,
                             const QString& objectName, const QString& hover, const QString& pressed) {
  auto* button = new QPushButton;
  button->setObjectName(objectName);
  button->setAccessibleName(accessibleName);
  button->setToolTip(accessibleName);
  button->setIcon(Icons::icon(icon, 24, iconColor));
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(48, 48);
  button->setCursor(Qt::PointingHandCursor);
  QString sheet = "QPushButton { border: none; border-radius: 24px; background: transparent; }";
  // An empty colour leaves its rule out, and the button stays transparent in that state.
  if (!hover.isEmpty()) sheet += "QPushButton:hover { background: " + hover + "; }";
  // Has to follow the hover rule: a button pressed with the mouse is hovered too, and of two
  // equally specific rules the later one wins.
  if (!pressed.isEmpty()) sheet += "QPushButton:pressed { background: " + pressed + "; }";
  button->setStyleSheet(sheet);
  return button;
}

void themeScrollBars(QAbstractScrollArea* area) {
  // Outside the dark theme the scroll bars keep the look they have.
  if (currentColorTheme() != ColorTheme::dark) return;
  // A groove a little lighter than the dark background, a grey handle, no arrows.
  static const QString sheet = QStringLiteral(
      "QScrollBar { background: #1E1E1E; border: none; margin: 0; }"
      "QScrollBar:vertical { width: 12px; }"
      "QScrollBar:horizontal { height: 12px; }"
      "QScrollBar::handle { background: #5F5F5F; border-radius: 4px; margin: 2px; }"
      "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: #7A7A7A; }"
      "QScrollBar::handle:vertical { min-height: 24px; }"
      "QScrollBar::handle:horizontal { min-width: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
  for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) bar->setStyleSheet(sheet);
}

QScrollArea* pageScrollArea(const QString& objectName, Qt::ScrollBarPolicy horizontal) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(objectName);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the area resize its content to the viewport, so wrapped labels and height-for-width
  // columns follow the window's width instead of keeping their preferred one.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(horizontal);
  // Not a stop of its own: the controls inside take the focus, and the area scrolls
  // to show the focused one.
  scroll->setFocusPolicy(Qt::NoFocus);
  themeScrollBars(scroll);
  return scroll;
}

// The page must already have a layout. The old content leaves it and is hidden at once, so it
// takes no room beside the new one, while deleteLater lets that content trigger its own
// replacement from a signal handler. `current` is the caller's pointer and is updated here; if its
// widget was deleted elsewhere it reads as null and the removal is skipped.
void replaceContent(QWidget* page, QPointer<QWidget>& current, QWidget* fresh) {
  if (current) {
    page->layout()->removeWidget(current);
    current->hide();
    current->deleteLater();
  }
  current = fresh;
  // A null `fresh` just empties the page.
  if (!fresh) return;
  page->layout()->addWidget(fresh);
  // A widget added to a page already on screen does not become visible at once; on a hidden page
  // it appears together with the page.
  if (page->isVisible()) fresh->show();
}

// `page` may be the top page itself or a widget inside it. When another page covers it, or it has
// already been removed and so has no navigator above it, nothing happens, so a late callback does
// not pop somebody else's page.
void popIfOnTop(QWidget* page) {
  Navigator* navigator = Navigator::of(page);
  if (!navigator) return;
  QWidget* top = navigator->top();
  if (top && (top == page || top->isAncestorOf(page))) navigator->pop();
}

}  // namespace corvane
