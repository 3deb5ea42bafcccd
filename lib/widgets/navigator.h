#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QString>

namespace corvane {

// The app's page stack. A pushed page belongs to the navigator and is deleted once
// popped or replaced; a QPointer to a page tells whether it is still shown (mounted).
// Escape or Back on a pushed page that no control took activates the page's back
// control (setBackControl in keyboard-access.h).
class Navigator : public QStackedWidget {
  Q_OBJECT
 public:
  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  // The navigator of the running app (none before the app root is shown).
  static Navigator* root();
  static void setRoot(Navigator* navigator);
  // Whether a widget lies on a page that is still in a navigator's stack.
  static bool isMounted(const QWidget* widget);
  // The navigator whose page holds the widget.
  static Navigator* of(const QWidget* widget);

  void push(QWidget* page, const QString& name = {});
  void pushReplacement(QWidget* page, const QString& name = {});
  void pop();
  // Pops until the page named `name` is on top (or only the first page is left).
  void popUntil(const QString& name);
  void popUntilFirst();

  int depth() const { return count(); }
  QWidget* top() const { return currentWidget(); }
  QString topName() const;
  QString nameAt(int index) const;

 signals:
  void stackChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void removePage(QWidget* page);
};

}  // namespace corvane
