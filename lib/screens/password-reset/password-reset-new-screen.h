#pragma once

#include "screens/password-reset/password-reset-frame.h"
#include "services/password-reset-service.h"

#include <QCoroTask>
#include <QColor>
#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// The password rules shown while a new password is typed. Only the length decides
// whether it may be sent; the others, and the strength, are advice.
struct PasswordRules {
  bool hasMinLength = false;    // at least 8 characters
  bool hasUpperCase = false;    // A-Z
  bool hasLowerCase = false;    // a-z
  bool hasDigit = false;        // 0-9
  bool hasSpecialChar = false;  // one of !@#$%^&*(),.?":{}|<>

  static PasswordRules of(const QString& password);
  // How many of the five hold (0 to 5).
  int strength() const;
  // "Weak" (0, 1), "Medium" (2, 3), "Strong" (4, 5).
  static QString strengthText(int strength);
  // Red, orange, green.
  static QColor strengthColor(int strength);
};

// The dialog that ends a reset. Only "OK" closes it.
class PasswordResetSuccessDialog : public QDialog {
  Q_OBJECT
 public:
  PasswordResetSuccessDialog(bool autoLogin, const AppColors& colors, QWidget* parent);
  QPushButton* okButton() const { return ok_; }
  void reject() override {}

 private:
  QPushButton* ok_;
};

// The last reset page: the new password twice, its strength and rules while it is
// typed, and the reset; a success dialog then opens the dashboard (when the back end
// signed the patient in) or returns to the sign-in page.
class PasswordResetNewScreen : public PasswordResetFrame {
  Q_OBJECT
 public:
  explicit PasswordResetNewScreen(QString resetToken, QWidget* parent = nullptr);
  ~PasswordResetNewScreen() override;

  QLineEdit* passwordField() const { return _passwordController; }
  QLineEdit* confirmPasswordField() const { return _confirmPasswordController; }
  const std::optional<QString>& errorMessage() const { return _errorMessage; }
  bool isLoading() const { return _isLoading; }
  QWidget* strengthBlock() const { return strengthBlock_; }
  QLabel* strengthLabel() const { return strengthText_; }
  // The dialog shown after a successful reset (none before).
  PasswordResetSuccessDialog* successDialog() const { return dialog_; }

  // True when the two fields may be sent; sets or clears the error.
  bool _validatePasswords();
  // "Reset Password".
  QCoro::Task<void> _resetPassword();

 private:
  QWidget* _buildRequirement(const QString& text, const QString& objectName);
  void refreshRules();
  void setError(std::optional<QString> message);
  void setLoading(bool loading);
  void showSuccess(bool autoLogin);
  QCoro::Task<void> finish(bool autoLogin);
  QPushButton* eyeButton(QLineEdit* field, bool* obscure, const QString& objectName);

  QString resetToken_;  // lives only in this page
  QLineEdit* _passwordController;
  QLineEdit* _confirmPasswordController;
  PasswordResetService _resetService;
  bool _isLoading = false;
  bool _obscurePassword = true;
  bool _obscureConfirmPassword = true;
  std::optional<QString> _errorMessage;
  QWidget* strengthBlock_ = nullptr;
  QLabel* strengthText_ = nullptr;
  QList<QWidget*> requirements_;
  QLabel* errorLabel_ = nullptr;
  ResetMainButton* resetButton_ = nullptr;
  PasswordResetSuccessDialog* dialog_ = nullptr;
};

}  // namespace corvane
