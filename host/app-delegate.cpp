/*
 * Applies the delegate's answer on closing the last window to Qt's own setting.
 */
#include "app-delegate.h"

#include <QApplication>

namespace corvane {

AppDelegate::AppDelegate(QApplication& application) : QObject(&application) {
  QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}

}  // namespace corvane
