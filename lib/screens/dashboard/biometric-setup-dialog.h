#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QPushButton;

namespace corvane {

class BiometricAuthService;
class ProgressRing;

// The one-time offer of biometric sign-in after a password sign-in: enable it for the
// credentials just typed, decline for now, or decline for good. A modal dialog that a
// click outside does not close.
class BiometricSetupDialog : public QDialog {
  Q_OBJECT
 public:
  BiometricSetupDialog(QString username, QString password, QWidget* parent = nullptr);
  ~BiometricSetupDialog() override;

  // Decides whether the offer may be made (the brand allows biometric sign-in, the
  // user has not chosen "Don't ask again", the device can check) and, if so, opens the
  // dialog over `context`'s window. Ends as soon as the dialog is open or the offer is
  // dropped; never waits for the answer. Each decision is printed to the console.
  static QCoro::Task<void> show(QWidget* context, QString username, QString password);
  using QDialog::show;

  const QString username;

  // ---- state, for tests
  const QStringList& availableBiometrics() const { return _availableBiometrics; }
  bool isLoading() const { return _isLoading; }
  bool isClosed() const { return closed_; }
  const std::optional<QString>& errorMessage() const { return _errorMessage; }
  // "Face ID", "Face ID or Touch ID / Fingerprint", "A, B, C"; "biometric
  // authentication" when no kind is known.
  QString _biometricTypesText() const;
  // The distinct symbols of the kinds, separated by single spaces.
  QString symbolLine() const;

  // The three buttons.
  QCoro::Task<void> _enableBiometric();
  QCoro::Task<void> _dontAskAgain();
  void notNow();

 protected:
  void reject() override;  // Escape: "Not now", unless enabling is under way
  void done(int result) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QCoro::Task<void> _loadBiometrics();
  void rebuild();

  const QString password_;  // kept in memory only, handed to the service, never printed
  QPointer<QWidget> context_;
  BiometricAuthService& _biometricService;
  QStringList _availableBiometrics;
  bool _isLoading = false;
  bool closed_ = false;
  std::optional<QString> _errorMessage;

  QLabel* symbols_ = nullptr;
  QLabel* fingerprint_ = nullptr;
  QLabel* question_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* dontAsk_ = nullptr;
  QPushButton* notNow_ = nullptr;
  QPushButton* enable_ = nullptr;
  ProgressRing* progress_ = nullptr;
};

}  // namespace corvane
