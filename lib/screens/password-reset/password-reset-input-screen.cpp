/*
 * Lays out one page that serves both reset methods, with `method` choosing the texts, the field's
 * limits and the check, then sends the identifier and moves on. A press on "Send Code" runs
 * _requestReset(), which goes through _validateInput(), asks the service and, on acceptance,
 * pushes the code page with the method and identifier. setError() and setLoading() keep the stored
 * state and the widgets in step, so state changes belong there.
 */
#include "screens/password-reset/password-reset-input-screen.h"

#include "routes.h"
#include "widgets/icons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace corvane {

namespace {
// Every value other than "email", not just "sms", gets the phone treatment.
bool isEmail(const QString& method) { return method == QLatin1String("email"); }
}  // namespace

PasswordResetInputScreen::PasswordResetInputScreen(QString method_, QWidget* parent)
    : PasswordResetFrame("Reset Password", "Password Reset Input", parent),
      method(std::move(method_)),
      _identifierController(new QLineEdit),
      _resetService(makePasswordResetService(this)) {
  setObjectName("PasswordResetInputScreen");
  const AppColors& c = colors();
  QLabel* icon = Icons::label(isEmail(method) ? "email" : "phone_iphone", 60, c.primaryColor);
  icon->setObjectName("IdentifierIcon");
  body()->addWidget(icon, 0, Qt::AlignHCenter);
  body()->addSpacing(24);
  QLabel* title = passwordReset::label(_title(), TextStyle{.color = c.textColor, .fontSize = 20, .fontWeight = 700});
  title->setObjectName("IdentifierTitle");
  body()->addWidget(title);
  body()->addSpacing(8);
  QLabel* description = passwordReset::label(_description(), TextStyle{.color = c.secondaryTextColor, .fontSize = 14});
  description->setObjectName("IdentifierDescription");
  body()->addWidget(description);
  body()->addSpacing(32);

  _identifierController->setObjectName("IdentifierField");
  if (isEmail(method)) {
    _identifierController->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  } else {
    // These limits stop longer or non-digit input but let 0 to 3 digits stand while typing, so the
    // exact count is left to _validateInput().
    _identifierController->setInputMethodHints(Qt::ImhDigitsOnly);
    _identifierController->setMaxLength(4);
    _identifierController->setValidator(
        new QRegularExpressionValidator(QRegularExpression(R"(\d{0,4})"), _identifierController));
  }
  body()->addWidget(
      passwordReset::labelledField(_identifierController, c, isEmail(method) ? "Email" : "Last 4 digits", _hint()), 0,
      Qt::AlignHCenter);
  errorLabel_ = passwordReset::label("", TextStyle{.color = passwordReset::errorRed, .fontSize = 12}, Qt::AlignLeft);
  errorLabel_->setObjectName("IdentifierError");
  errorLabel_->setFixedWidth(300);
  errorLabel_->hide();
  body()->addSpacing(4);
  body()->addWidget(errorLabel_, 0, Qt::AlignHCenter);
  // The guard keeps ordinary typing from restyling the field at each keystroke; only the first
  // change after an error clears it.
  connect(_identifierController, &QLineEdit::textChanged, this, [this] {
    if (_errorMessage) setError(std::nullopt);
  });
  body()->addSpacing(24);

  sendButton_ = new ResetMainButton("Send Code", c);
  sendButton_->setObjectName("SendCodeButton");
  // The returned task is dropped: a QCoro coroutine starts at once and runs on without it.
  connect(sendButton_, &QPushButton::clicked, this, [this] { _requestReset(); });
  body()->addWidget(sendButton_, 0, Qt::AlignHCenter);
}

QString PasswordResetInputScreen::_title() const {
  return isEmail(method) ? "Enter your email address" : "Enter last 4 digits of your phone number";
}

QString PasswordResetInputScreen::_description() const {
  return isEmail(method) ? "We'll send a verification code to your registered email address"
                         : "We'll send a verification code to your registered phone number";
}

QString PasswordResetInputScreen::_hint() const { return isEmail(method) ? "name@example.com" : "1234"; }

// An engaged optional counts as an error even when its text is empty; only std::nullopt hides the
// label and resets the field.
void PasswordResetInputScreen::setError(std::optional<QString> message) {
  _errorMessage = std::move(message);
  errorLabel_->setText(_errorMessage.value_or(QString()));
  errorLabel_->setVisible(_errorMessage.has_value());
  passwordReset::setFieldError(_identifierController, colors(), _errorMessage.has_value());
}

void PasswordResetInputScreen::setLoading(bool loading) {
  _isLoading = loading;
  sendButton_->setBusy(loading);
}

bool PasswordResetInputScreen::_validateInput() {
  const QString identifier = _identifierController->text().trimmed();
  if (identifier.isEmpty()) {
    setError(isEmail(method) ? "Please enter your email address"
                             : "Please enter the last 4 digits of your phone number");
    return false;
  }
  if (isEmail(method)) {
    static const QRegularExpression email(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
    if (!email.match(identifier).hasMatch()) {
      setError(QStringLiteral("Please enter a valid email address"));
      return false;
    }
  } else {
    static const QRegularExpression fourDigits(R"(^\d{4}$)");
    if (identifier.size() != 4 || !fourDigits.match(identifier).hasMatch()) {
      setError(QStringLiteral("Please enter exactly 4 digits"));
      return false;
    }
  }
  setError(std::nullopt);
  return true;
}

QCoro::Task<void> PasswordResetInputScreen::_requestReset() {
  if (_isLoading || !_validateInput()) co_return;
  // The page can be destroyed during the wait; this pointer lives in the coroutine and tells so
  // afterwards, before any member is touched.
  QPointer<PasswordResetInputScreen> self(this);
  // Copied before the wait, so the code page gets the identifier that was sent even if the field
  // is edited meanwhile.
  const QString identifier = _identifierController->text().trimmed();
  setError(std::nullopt);
  setLoading(true);
  std::optional<QString> error;
  bool accepted = false;
  try {
    auto request = _resetService.requestPasswordReset(identifier, method);
    const PasswordResetResult result = co_await std::move(request);
    // Inside the try block too: an exception while reading the answer ends in the same message as
    // a failed request.
    accepted = result.value("success", false);
    if (!accepted) error = QString::fromStdString(result.value("message", std::string()));
  } catch (const std::exception&) {
    error = QStringLiteral("An error occurred. Please try again.");
  }
  if (!self) co_return;
  setLoading(false);
  if (error) setError(error);
  if (accepted && isMounted()) {
    Routes::push(this, routes::passwordResetVerify, std::any(PasswordResetCodeArguments{method, identifier}));
  }
}

}  // namespace corvane
