/*
 * Starts the application, setting its names first because Qt builds the settings paths from them,
 * then shows the window and runs the event loop.
 */
#include "app-delegate.h"
#include "main-window.h"
#include "widgets/keyboard-access.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName("Corvane");
  QApplication::setApplicationName("Corvane");
  corvane::installKeyboardAccess();
  corvane::AppDelegate delegate(application);
  corvane::MainWindow window;
  window.show();
  return application.exec();
}
