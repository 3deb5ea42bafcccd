/*
 * Names the layout enumerations as text, maps a scroll arrangement to its view type and finds the
 * width for choosing a layout.
 */
#include "view-layout.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace corvane {

QString toString(MultiItemViewType value) {
  return QStringLiteral("MultiItemViewType.") +
         (value == MultiItemViewType::column ? QStringLiteral("column") : QStringLiteral("sliverList"));
}

MultiItemViewType bodyViewType(MultiViewScrollType scrollType) {
  switch (scrollType) {
    case MultiViewScrollType::scrollBodySlivers:
      break;
  }
  return MultiItemViewType::sliverList;
}

QString toString(RenderDirection value) {
  return QStringLiteral("RenderDirection.") +
         (value == RenderDirection::horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical"));
}

// A widget without a parent is its own window, so its own width is returned; the later sources
// serve a null widget, and 0 means that there is no screen either.
double windowWidthOf(const QWidget* widget) {
  if (widget && widget->window()) return widget->window()->width();
  if (QWidget* active = QApplication::activeWindow()) return active->width();
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().width();
  return 0;
}

}  // namespace corvane
