#pragma once

#include <QWidget>

namespace corvane {

// An empty box, 0 by 0.
class BoxNoOp : public QWidget {
  Q_OBJECT
 public:
  explicit BoxNoOp(QWidget* parent = nullptr);
};

}  // namespace corvane
