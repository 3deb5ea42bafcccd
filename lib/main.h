#pragma once

#include "platform/device-info.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace corvane {

class Navigator;

// The view the host puts into its window. Creating it starts the app: the app's
// `main` runs on the event loop once the host has registered its plug-ins.
class AppViewController : public QWidget {
  Q_OBJECT
 public:
  explicit AppViewController(QWidget* parent = nullptr);
  // A controller that does not run `main` (tests drive it themselves).
  struct NoStart {};
  AppViewController(NoStart, QWidget* parent = nullptr);
  ~AppViewController() override;

  // The controller whose view shows the app (the last one created).
  static AppViewController* current();
  // Installs the app root (what `runApp` does).
  void setRoot(QWidget* root);
  QWidget* root() const { return root_; }

 signals:
  void rootChanged(QWidget* root);

 private:
  QVBoxLayout* layout_;
  QPointer<QWidget> root_;
};

// Shows a root view in the app's view.
void runApp(QWidget* root);

// The root view: the app titled and themed from the current brand, with the
// splash screen as its first page.
class MyApp : public QWidget {
  Q_OBJECT
 public:
  explicit MyApp(PackageInfo packageInfo, QWidget* parent = nullptr);
  Navigator* navigator() const { return navigator_; }
  const PackageInfo packageInfo;
  // The title of the app root ("Corvane" when there is no brand or product name).
  QString title() const { return title_; }

 private:
  void build();
  Navigator* navigator_ = nullptr;
  QString title_;
};

// The app's entry point: loads the brand configuration and everything else that
// must be in place, then shows the app (or the configuration-error dialog).
QCoro::Task<void> main();

// The configuration-error page; "Exit" ends the process with status 0.
QWidget* makeConfigurationErrorPage();

// Ends the process (replaceable so tests can watch the Exit button).
void setProcessExit(std::function<void(int)> exitFunction);
void exitProcess(int status);

}  // namespace corvane
