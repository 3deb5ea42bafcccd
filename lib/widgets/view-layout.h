#pragma once

// The enumerations a screen lays its sections out by, the window width it chooses a
// layout by, and the rounding of fractional lengths to whole pixels.

#include <QMargins>
#include <QMarginsF>
#include <QString>

#include <cmath>

class QWidget;

namespace corvane {

// How a list of sections is laid out: a plain column, or the sections of a measured
// scroll view (MultiItemView, layout-measuring.h).
enum class MultiItemViewType { column, sliverList };
// The scroll arrangement of a measured screen: its body is one scroll view of its
// sections (MultiItemView), whose lists are built as they scroll into view, and the
// screen itself does not scroll (its app bar stays).
enum class MultiViewScrollType { scrollBodySlivers };
// The view type of the body of a screen with the scroll arrangement `scrollType`:
// sliverList for scrollBodySlivers.
MultiItemViewType bodyViewType(MultiViewScrollType scrollType);
// A layout direction that a screen chooses by the window's width.
enum class RenderDirection { horizontal, vertical };

// "MultiItemViewType.sliverList", ...
QString toString(MultiItemViewType value);
QString toString(RenderDirection value);

// How the parts of a column or row are placed across it.
enum class CrossAxisAlignment { start, center };

// The width of the window that `widget` is in; without one, the active window's, else
// the primary screen's available width.
double windowWidthOf(const QWidget* widget);

// A length given in fractional pixels, rounded to whole ones.
inline int px(double value) { return static_cast<int>(std::lround(value)); }

// Margins given in fractional pixels, each side rounded to whole ones.
inline QMargins roundMargins(const QMarginsF& m) {
  return QMargins(px(m.left()), px(m.top()), px(m.right()), px(m.bottom()));
}

}  // namespace corvane
