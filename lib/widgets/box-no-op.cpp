/*
 * Pins a childless widget at 0 by 0, so layouts cannot stretch it.
 */
#include "box-no-op.h"

namespace corvane {

BoxNoOp::BoxNoOp(QWidget* parent) : QWidget(parent) {
  setObjectName("BoxNoOp");
  setFixedSize(0, 0);
}

}  // namespace corvane
