#include "main-window.h"

#include "main.h"
#include "platform/plugin-registry.h"
#include "register-native-plugins.h"
#include "ui_main-window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace corvane {

QRect fitFrameWithin(const QRect& frame, const QRect& available) {
  if (!available.isValid()) return frame;
  const QSize size = frame.size().boundedTo(available.size());
  const int x = std::clamp(frame.x(), available.left(), available.left() + available.width() - size.width());
  const int y = std::clamp(frame.y(), available.top(), available.top() + available.height() - size.height());
  return QRect(QPoint(x, y), size);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui_(new Ui::MainWindow) {
  ui_->setupUi(this);
  awakeFromNib();
}

MainWindow::~MainWindow() { delete ui_; }

void MainWindow::awakeFromNib() {
  // The app's view: creating it starts the app (its `main` runs on the event loop).
  viewController_ = new AppViewController();
  // The frame the interface file gave.
  const QRect frame = geometry();
  // The view becomes the window's content.
  setCentralWidget(viewController_);
  // Keep the interface file's frame, within the screen.
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  setGeometry(screen ? fitFrameWithin(frame, screen->availableGeometry()) : frame);
  // The view is shown once the window is on screen: a child shown with the window
  // starts the accessibility bridge (a session-bus connection, launching the bus where
  // none runs) before the window is mapped. The view is empty until `main` has run.
  viewController_->hide();
  // The platform plug-ins.
  registerNativePlugins(PluginRegistry::instance());
}

bool MainWindow::event(QEvent* event) {
  // The first paint comes when the window is first on screen.
  if (event->type() == QEvent::Paint && viewController_ && viewController_->isHidden())
    QTimer::singleShot(0, viewController_, &QWidget::show);
  return QMainWindow::event(event);
}

}  // namespace corvane
