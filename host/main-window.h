#pragma once

#include <QMainWindow>
#include <QRect>

namespace Ui {
class MainWindow;
}

namespace corvane {

class AppViewController;

// The first frame of the window within the screen's available area: as large as the
// interface file's frame where that fits, otherwise shrunk to the area, and moved
// inside it. (At a large scale factor the file's frame is larger than the screen.)
QRect fitFrameWithin(const QRect& frame, const QRect& available);

// The main window. Its initial size, position and title come from main-window.ui;
// the first frame is kept within the screen's available area.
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
