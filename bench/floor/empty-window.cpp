// The floor of the start-up figures: an empty Qt Widgets window of the app's size,
// linked to Qt alone. bench-startup starts it and waits for its window to be mapped.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Empty");
  window.resize(1280, 820);
  window.show();
  return application.exec();
}
