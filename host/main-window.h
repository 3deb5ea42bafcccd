#pragma once

#include <QMainWindow>

namespace Ui {
class MainWindow;
}

namespace corvane {

class AppViewController;

// The main window. Its initial size, position and title come from main-window.ui.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;
  AppViewController* viewController() const { return viewController_; }

 protected:
  bool event(QEvent* event) override;

 private:
  // Runs once the window has been loaded from its interface file.
  void awakeFromNib();
  Ui::MainWindow* ui_;
  AppViewController* viewController_ = nullptr;
};

}  // namespace corvane
