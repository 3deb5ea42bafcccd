#pragma once

#include "screens/password-reset/password-reset-frame.h"
#include "services/password-reset-service.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

namespace corvane {

// One box of the six-digit code: one digit, digits only. A paste hands its whole text
// to the page (pasted), so that a code pasted into any box fills all six.
class CodeBox : public QLineEdit {
  Q_OBJECT
 public:
  CodeBox(int index, QWidget* parent = nullptr);
  const int index;

 signals:
  void pasted(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
};

// The third reset page: shows where the code went, takes the six digits (sent as soon as
// the sixth is typed), offers a new code, and on a verified code opens the
// new-password page with the reset token.
class PasswordResetVerifyScreen : public PasswordResetFrame {
  Q_OBJECT
 public:
  PasswordResetVerifyScreen(QString method, QString identifier, QWidget* parent = nullptr);

  const QString method;
  const QString identifier;

  // The identifier as shown: "ab***@example.org", "***@example.org", "****1234".
  static QString maskedIdentifier(const QString& method, const QString& identifier);
  QString _maskedIdentifier() const { return maskedIdentifier(method, identifier); }
  // The six boxes' digits in order.
  QString _code() const;

  const QList<CodeBox*>& codeBoxes() const { return _codeControllers; }
  const std::optional<QString>& errorMessage() const { return _errorMessage; }
  bool isLoading() const { return _isLoading; }

  // A box's text changed by the patient: moves the focus, clears the error and sends a
  // complete code.
  void _onCodeChanged(int index, const QString& value);
  // Fills the boxes from a pasted text: six digits fill all six, fewer fill the boxes
  // from `index` on; a text with anything but digits (and blanks) is ignored.
  void _onCodePasted(int index, const QString& text);
  // "Verify Code" and the automatic send.
  QCoro::Task<void> _verifyCode();
  // "Didn't receive the code? Resend".
  QCoro::Task<void> _resendCode();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void setError(std::optional<QString> message);
  void setLoading(bool loading);
  void styleBoxes();
  void clearBoxes();

  QList<CodeBox*> _codeControllers;
  PasswordResetService _resetService;
  bool _isLoading = false;
  std::optional<QString> _errorMessage;
  bool focusedOnce_ = false;
  QLabel* errorLabel_;
  ResetMainButton* verifyButton_;
  QPushButton* resendButton_;
};

}  // namespace corvane
