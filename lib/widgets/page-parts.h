#pragma once

// The small widgets every page is made of: filled backgrounds, plain layouts, the app
// bar's icon buttons and centred title, the page's scroll area, the swap of a page's
// content (loading, loaded, failed) and the close that takes a page off its navigator.

#include "utilities/text-styles.h"

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QString>

class QAbstractScrollArea;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace corvane {

// Paints the widget's own background (its palette's window colour) in one colour.
void fillWith(QWidget* widget, const QColor& color);

// A vertical or horizontal layout on the widget; no margins and no spacing unless given.
QVBoxLayout* columnLayoutOf(QWidget* widget, QMargins margins = {}, int spacing = 0);
QHBoxLayout* rowLayoutOf(QWidget* widget, QMargins margins = {}, int spacing = 0);

// Text shown as it is (never read as markup), wrapped at word boundaries.
QLabel* wrappedPlainText(const QString& text, const TextStyle& style, const QString& objectName = {});

// A flat icon button of the app bar: a white icon `iconSize` across on a circle
// `side` across that lightens under the pointer and when pressed (the bar's colour
// shows through it otherwise), with a pointing cursor. Its accessible name is its
// tool tip too.
QToolButton* appBarIconButton(const QString& icon, const QString& accessibleName, const QString& objectName,
                              int iconSize = 24, int side = 40);

// Lays the title across the row with the trailing button at its right; the button's
// room is kept on the left too, so that the title stays centred.
void addCentredTitle(QHBoxLayout* row, QWidget* title, QWidget* trailing);

// An app bar `height` high in the app bar colour: the title centred, the trailing
// button at the right (8 in from either side).
QWidget* centredTitleBar(const QString& objectName, int height, QWidget* title, QWidget* trailing);

// A round, flat button 48 across with an icon 24 across; `hover` and `pressed` tint
// its circle (style-sheet colours; an empty one leaves that state untinted). Its
// accessible name is its tool tip too.
QPushButton* roundIconButton(const QString& icon, const QColor& iconColor, const QString& accessibleName,
                             const QString& objectName, const QString& hover, const QString& pressed);

// Gives the area's scroll bars the dark theme's colours while the dark theme is on (the
// style draws them in the application's light palette otherwise).
void themeScrollBars(QAbstractScrollArea* area);

// The scroll area of a page's body: no frame, its content as wide as the view; not a
// focus stop itself; scroll bars in the theme's colours.
QScrollArea* pageScrollArea(const QString& objectName = {}, Qt::ScrollBarPolicy horizontal = Qt::ScrollBarAlwaysOff);

// Puts `fresh` in the place of the page's present content `current` (kept in the
// page's layout), which is taken out and deleted once control is back in the event
// loop. On a visible page the new content shows at once, not with the next turn of
// the event loop. Without `fresh` the page is left empty.
void replaceContent(QWidget* page, QPointer<QWidget>& current, QWidget* fresh);

// Takes the page off its navigator when it is the page on top, or inside the page on
// top; otherwise (another page above it, or no navigator) nothing happens.
void popIfOnTop(QWidget* page);

}  // namespace corvane
