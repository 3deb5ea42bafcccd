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
  // 1. The app's view: creating it starts the app (its `main` runs on the event loop).
  viewController_ = new AppViewController();
  // 2. The frame the interface file gave.
  const QRect frame = geometry();
  // 3. The view becomes the window's content.
  setCentralWidget(viewController_);
  // 4. Keep the interface file's frame.
  setGeometry(frame);
  // 5. The platform plug-ins.
  registerNativePlugins(PluginRegistry::instance());
}

}  // namespace corvane
