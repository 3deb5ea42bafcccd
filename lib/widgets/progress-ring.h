#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace corvane {

// A small spinning ring that shows work under way.
class ProgressRing : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressRing(const QColor& color, int diameter = 20, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(diameter_, diameter_); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor color_;
  int diameter_;
  int angle_ = 0;
  QTimer* timer_;
};

}  // namespace corvane
