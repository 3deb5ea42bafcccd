#pragma once

// A top-level window for the screen tests: its content fills it through a layout (a
// page or a page stack of its own), and showing or resizing it waits until it is on
// screen and laid out, so that what is measured or grabbed next is the new layout.

#include "widgets/navigator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSize>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace corvane::testing {

// Asks a Window for a page stack of its own.
inline constexpr struct WithPageStack {
} withPageStack;

class Window : public QWidget {
 public:
  // An empty window of the given size, not shown yet.
  explicit Window(int width, int height = 900) : layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // Any size, also one narrower than the content wants.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    QWidget::resize(width, height);
  }

  // A window holding a page stack, made the app's root page stack; not shown yet.
  Window(WithPageStack, int width, int height = 900) : Window(width, height) {
    navigator = new Navigator;
    layout_->addWidget(navigator);
    Navigator::setRoot(navigator);
  }

  // A window holding `content`, shown and laid out.
  Window(QWidget* content, int width, int height = 900) : Window(width, height) {
    layout_->addWidget(content);
    show();
  }

  // These hide QWidget's own on purpose: through a Window they also wait for the
  // layout. Each is true when the window is on screen and laid out.
  bool show() {
    QWidget::show();
    return settle();
  }
  bool resize(int width, int height = 900) {
    QWidget::resize(width, height);
    return isVisible() ? settle() : true;
  }
  bool resize(const QSize& size) { return resize(size.width(), size.height()); }

  // Waits until the window is exposed and the pending layout requests are done.
  bool settle() {
    QCoreApplication::processEvents();
    const bool exposed = QTest::qWaitForWindowExposed(this);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return exposed;
  }

  // The page stack, when asked for one.
  Navigator* navigator = nullptr;

 private:
  QVBoxLayout* layout_;
};

}  // namespace corvane::testing
