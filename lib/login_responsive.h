/*
 * Declares a widget that keeps its own constant PackageInfo and is built wholly in its
 * constructor.
 */
#pragma once

#include "platform/device-info.h"

#include <QWidget>

namespace corvane {

// The sign-in page.
class AppLoginResponsive : public QWidget {
  Q_OBJECT
 public:
  explicit AppLoginResponsive(PackageInfo packageInfo, QWidget* parent = nullptr);
  const PackageInfo packageInfo;
};

}  // namespace corvane
