#pragma once

#include <QLabel>

namespace corvane {

// A notice along the bottom of a window: white bold 16-point text on red, shown
// for 2 seconds. A new notice replaces the one shown.
class Snackbar : public QLabel {
  Q_OBJECT
 public:
  static Snackbar* show(QWidget* context, const QString& message, const QColor& background = QColor(0xF4, 0x43, 0x36),
                        int durationMs = 2000);
  // The notice shown on the context's window, if any.
  static Snackbar* current(QWidget* context);

 private:
  explicit Snackbar(QWidget* host);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void place();
};

}  // namespace corvane
