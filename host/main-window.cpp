#include "main-window.h"

#include "main.h"
#include "platform/plugin-registry.h"
#include "register-native-plugins.h"
#include "ui_main-window.h"

namespace corvane {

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
  // Keep the interface file's frame.
  setGeometry(frame);
  // The platform plug-ins.
  registerNativePlugins(PluginRegistry::instance());
}

}  // namespace corvane
