#pragma once

#include "screens/password-reset/password-reset-frame.h"
#include "services/password-reset-service.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;

namespace corvane {

// The second reset page: the account's e-mail address ("email") or the last four
// digits of its phone number ("sms"). "Send Code" asks the back end for a code and,
// when it accepts, opens the code page.
class PasswordResetInputScreen : public PasswordResetFrame {
  Q_OBJECT
 public:
  explicit PasswordResetInputScreen(QString method, QWidget* parent = nullptr);

  const QString method;

  QLineEdit* identifierField() const { return _identifierController; }
  const std::optional<QString>& errorMessage() const { return _errorMessage; }
  bool isLoading() const { return _isLoading; }

  // True when the trimmed identifier may be sent; sets or clears the error.
  bool _validateInput();
  // "Send Code".
  QCoro::Task<void> _requestReset();

 private:
  QString _title() const;
  QString _description() const;
  QString _hint() const;
  void setError(std::optional<QString> message);
  void setLoading(bool loading);

  QLineEdit* _identifierController;
  PasswordResetService _resetService;
  bool _isLoading = false;
  std::optional<QString> _errorMessage;
  QLabel* errorLabel_;
  ResetMainButton* sendButton_;
};

}  // namespace corvane
