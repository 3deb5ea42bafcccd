/*
 * Takes a new password twice, rates it while it is typed and sends it with the reset token. Each
 * edit of the first field runs refreshRules(), which feeds the text through PasswordRules and
 * repaints the strength block; _validatePasswords() checks on its own and does not read that
 * rating. The button runs _resetPassword(): the check, the request, then either an error under the
 * fields or showSuccess(). The dialog's OK leads to finish(), which opens the dashboard or goes
 * back to the first page. _isLoading keeps a second request from starting while one runs.
 */
#include "screens/password-reset/password-reset-new-screen.h"

#include "utilities/app-log.h"
#include "web-context.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/page-parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Shared by the shown rule and the check before sending. The texts on the page spell the 8 out, so
// a change here must be made there too.
constexpr int kMinLength = 8;
// Characters outside this set and outside A-Z, a-z and 0-9, such as a space, a hyphen or an
// accented letter, add to the length but satisfy no other rule.
const QString kSpecialChars = QStringLiteral("!@#$%^&*(),.?\":{}|<>");

}  // namespace

// ---------------------------------------------------------------- rules

PasswordRules PasswordRules::of(const QString& password) {
  // "Passw0rd" has 8 characters, an upper-case letter, lower-case letters and a digit but no
  // special character, so four flags are set and strength() gives 4, "Strong".
  PasswordRules rules;
  // size() counts UTF-16 units, so a character outside the Basic Multilingual Plane counts as two;
  // _validatePasswords() measures the same way.
  rules.hasMinLength = password.size() >= kMinLength;
  for (const QChar c : password) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
      rules.hasUpperCase = true;
    else if (u >= u'a' && u <= u'z')
      rules.hasLowerCase = true;
    else if (u >= u'0' && u <= u'9')
      rules.hasDigit = true;
    else if (kSpecialChars.contains(c))
      rules.hasSpecialChar = true;
  }
  return rules;
}

int PasswordRules::strength() const {
  return int(hasMinLength) + int(hasUpperCase) + int(hasLowerCase) + int(hasDigit) + int(hasSpecialChar);
}

QString PasswordRules::strengthText(int strength) {
  if (strength <= 1) return QStringLiteral("Weak");
  if (strength <= 3) return QStringLiteral("Medium");
  return QStringLiteral("Strong");
}

// The limits must match those of strengthText(), or word and colour would disagree.
QColor PasswordRules::strengthColor(int strength) {
  if (strength <= 1) return passwordReset::errorRed;
  if (strength <= 3) return passwordReset::warningOrange;
  return passwordReset::successGreen;
}

// ---------------------------------------------------------------- success dialog

PasswordResetSuccessDialog::PasswordResetSuccessDialog(bool autoLogin, const AppColors& colors, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("PasswordResetSuccessDialog");
  setWindowTitle("Success!");
  setAccessibleName("Success!");
  setModal(true);
  setFixedWidth(400);
  fillWith(this, colors.backgroundColor);
  setStyleSheet(QString("#PasswordResetSuccessDialog { border: 1px solid %1; border-radius: 4px; }")
                    .arg(colors.outlineColor.name()));
  QVBoxLayout* layout = columnLayoutOf(this, QMargins(24, 24, 24, 12), 16);
  QLabel* title = passwordReset::label("Success!", TextStyle{.color = colors.textColor, .fontSize = 24}, Qt::AlignLeft);
  title->setObjectName("SuccessTitle");
  layout->addWidget(title);
  QLabel* content = passwordReset::label(
      autoLogin ? "Your password has been reset successfully. You will be logged in automatically."
                : "Your password has been reset successfully. Please log in with your new password.",
      TextStyle{.color = colors.textColor, .fontSize = 14}, Qt::AlignLeft);
  content->setObjectName("SuccessContent");
  layout->addWidget(content);
  ok_ = new QPushButton("OK");
  ok_->setObjectName("SuccessOkButton");
  ok_->setCursor(Qt::PointingHandCursor);
  ok_->setStyleSheet(QString("QPushButton { border: none; background: transparent; color: %1; font-size: %2pt;"
                             " font-weight: 600; padding: 10px 16px; border-radius: 18px; }"
                             "QPushButton:hover { background: rgba(128,128,128,0.15); }")
                         .arg(colors.primaryColor.name())
                         .arg(pixelsToPoints(14), 0, 'f', 2));
  // This is the way out of the dialog: reject() does nothing, so Escape leaves it open, and
  // finish() on the page depends on accepted being emitted.
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok_, 0, Qt::AlignRight);
}

// ---------------------------------------------------------------- the page

PasswordResetNewScreen::PasswordResetNewScreen(QString resetToken, QWidget* parent)
    : PasswordResetFrame("New Password", "New Password", parent),
      resetToken_(std::move(resetToken)),
      _passwordController(new QLineEdit),
      _confirmPasswordController(new QLineEdit),
      _resetService(makePasswordResetService(this)) {
  setObjectName("PasswordResetNewScreen");
  const AppColors& c = colors();
  QLabel* icon = Icons::label("lock_reset", 60, c.primaryColor);
  icon->setObjectName("NewPasswordIcon");
  body()->addWidget(icon, 0, Qt::AlignHCenter);
  body()->addSpacing(24);
  body()->addWidget(
      passwordReset::label("Create new password", TextStyle{.color = c.textColor, .fontSize = 20, .fontWeight = 700}));
  body()->addSpacing(8);
  QLabel* note = passwordReset::label("Your new password must be different from previous passwords",
                                      TextStyle{.color = c.secondaryTextColor, .fontSize = 14});
  body()->addWidget(note);
  body()->addSpacing(32);

  const QString hidden = "lineedit-password-character: 8226;";
  _passwordController->setObjectName("NewPasswordField");
  _passwordController->setEchoMode(QLineEdit::Password);
  QPushButton* eye = eyeButton(_passwordController, &_obscurePassword, "NewPasswordEye");
  body()->addWidget(passwordReset::labelledField(_passwordController, c, "New Password", "Enter new password", eye), 0,
                    Qt::AlignHCenter);
  // Appended after labelledField() and to the sheet the field carries by then, since
  // setStyleSheet() replaces the whole sheet.
  _passwordController->setStyleSheet(_passwordController->styleSheet() + "\nQLineEdit { " + hidden + " }");

  // Strength and rules, shown while the new password is not empty.
  strengthBlock_ = new QWidget;
  strengthBlock_->setObjectName("StrengthBlock");
  strengthBlock_->setFixedWidth(300);
  // Its room is kept while it is hidden, so that the fields below stay where they are
  // when it appears (a click aimed at the confirmation would land elsewhere).
  QSizePolicy keepRoom = strengthBlock_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  strengthBlock_->setSizePolicy(keepRoom);
  QVBoxLayout* rules = columnLayoutOf(strengthBlock_, QMargins(0, 12, 0, 0), 4);
  auto* strengthRow = new QHBoxLayout;
  strengthRow->setSpacing(0);
  QLabel* strengthCaption = passwordReset::label(
      "Password strength: ", TextStyle{.color = c.secondaryTextColor, .fontSize = 14}, Qt::AlignLeft);
  strengthCaption->setWordWrap(false);
  strengthRow->addWidget(strengthCaption);
  strengthText_ = passwordReset::label("", TextStyle{.fontSize = 14, .fontWeight = 700}, Qt::AlignLeft);
  strengthText_->setObjectName("StrengthText");
  strengthText_->setWordWrap(false);
  strengthRow->addWidget(strengthText_);
  strengthRow->addStretch(1);
  rules->addLayout(strengthRow);
  rules->addSpacing(4);
  // The order has to match the met[] array in refreshRules(), which pairs rule and line by
  // position.
  for (const auto& [text, name] :
       {std::pair{"At least 8 characters", "RuleMinLength"}, std::pair{"One uppercase letter", "RuleUpperCase"},
        std::pair{"One lowercase letter", "RuleLowerCase"}, std::pair{"One number", "RuleDigit"},
        std::pair{"One special character", "RuleSpecialChar"}}) {
    QWidget* line = _buildRequirement(text, name);
    requirements_.append(line);
    rules->addWidget(line);
  }
  body()->addWidget(strengthBlock_, 0, Qt::AlignHCenter);
  body()->addSpacing(16);

  _confirmPasswordController->setObjectName("ConfirmPasswordField");
  _confirmPasswordController->setEchoMode(QLineEdit::Password);
  QPushButton* confirmEye = eyeButton(_confirmPasswordController, &_obscureConfirmPassword, "ConfirmPasswordEye");
  body()->addWidget(passwordReset::labelledField(_confirmPasswordController, c, "Confirm Password",
                                                 "Re-enter new password", confirmEye),
                    0, Qt::AlignHCenter);
  _confirmPasswordController->setStyleSheet(_confirmPasswordController->styleSheet() + "\nQLineEdit { " + hidden +
                                            " }");

  errorLabel_ = passwordReset::label("", TextStyle{.color = passwordReset::errorRed, .fontSize = 14});
  errorLabel_->setObjectName("NewPasswordError");
  errorLabel_->hide();
  body()->addSpacing(12);
  body()->addWidget(errorLabel_);
  body()->addSpacing(20);

  resetButton_ = new ResetMainButton("Reset Password", c);
  resetButton_->setObjectName("ResetPasswordButton");
  connect(resetButton_, &QPushButton::clicked, this, [this] { _resetPassword(); });
  body()->addWidget(resetButton_, 0, Qt::AlignHCenter);

  // Only this field feeds the rules; a change in either field takes a shown error away, as it may
  // no longer apply.
  connect(_passwordController, &QLineEdit::textChanged, this, [this] {
    refreshRules();
    if (_errorMessage) setError(std::nullopt);
  });
  connect(_confirmPasswordController, &QLineEdit::textChanged, this, [this] {
    if (_errorMessage) setError(std::nullopt);
  });
  // Hides the block and gives the rule lines their first icons; it needs the strength label and
  // the lines built above.
  refreshRules();
}

PasswordResetNewScreen::~PasswordResetNewScreen() = default;

// Builds the button that shows or hides one field's text. `obscure` points at the page's own flag
// for that field, so each field is switched by itself and the flag lasts as long as the
// connection, whose context is the page.
QPushButton* PasswordResetNewScreen::eyeButton(QLineEdit* field, bool* obscure, const QString& objectName) {
  auto* eye = new QPushButton;
  eye->setObjectName(objectName);
  eye->setFixedSize(32, 32);
  eye->setCursor(Qt::PointingHandCursor);
  // A click leaves the keyboard focus where it was, so typing in the field can go on; Tab passes
  // the button by.
  eye->setFocusPolicy(Qt::NoFocus);
  eye->setStyleSheet(
      "QPushButton { border: none; background: transparent; border-radius: 16px; }"
      "QPushButton:hover { background: rgba(128,128,128,0.15); }");
  // Reads the flag when it is called, not when it is made, so one function serves the first
  // display and each click. Icon and name tell what a click will do: while the text is hidden,
  // "Show password".
  auto show = [this, eye, field, obscure] {
    field->setEchoMode(*obscure ? QLineEdit::Password : QLineEdit::Normal);
    eye->setIcon(Icons::icon(*obscure ? "visibility" : "visibility_off", 22, colors().secondaryTextColor));
    eye->setIconSize(QSize(22, 22));
    eye->setAccessibleName(*obscure ? "Show password" : "Hide password");
  };
  show();
  connect(eye, &QPushButton::clicked, this, [obscure, show] {
    *obscure = !*obscure;
    show();
  });
  return eye;
}

QWidget* PasswordResetNewScreen::_buildRequirement(const QString& text, const QString& objectName) {
  auto* line = new QWidget;
  line->setObjectName(objectName);
  line->setAccessibleName(text);
  QHBoxLayout* row = rowLayoutOf(line, {}, 8);
  auto* icon = new QLabel;
  icon->setObjectName("RuleIcon");
  icon->setFixedSize(16, 16);
  row->addWidget(icon);
  QLabel* caption = passwordReset::label(text, TextStyle{.fontSize = 12}, Qt::AlignLeft);
  caption->setObjectName("RuleText");
  row->addWidget(caption, 1);
  return line;
}

void PasswordResetNewScreen::refreshRules() {
  const QString password = _passwordController->text();
  strengthBlock_->setVisible(!password.isEmpty());
  const PasswordRules rules = PasswordRules::of(password);
  const int strength = rules.strength();
  strengthText_->setText(PasswordRules::strengthText(strength));
  passwordReset::setLabelStyle(
      strengthText_, TextStyle{.color = PasswordRules::strengthColor(strength), .fontSize = 14, .fontWeight = 700});
  // Same order and number as the lines built in the constructor: the loop below runs over the
  // lines and indexes this array, so a rule added in one place needs its partner in the other.
  const bool met[] = {rules.hasMinLength, rules.hasUpperCase, rules.hasLowerCase, rules.hasDigit, rules.hasSpecialChar};
  const AppColors& c = colors();
  for (int i = 0; i < requirements_.size(); ++i) {
    QWidget* line = requirements_[i];
    line->setProperty("met", met[i]);
    // The lines share the same two label names, so the search starts at the line and not at the
    // page.
    line->findChild<QLabel*>("RuleIcon")
        ->setPixmap(Icons::icon(met[i] ? "check_circle" : "radio_button_unchecked", 16,
                                met[i] ? passwordReset::successGreen : c.secondaryTextColor)
                        .pixmap(16, 16));
    passwordReset::setLabelStyle(line->findChild<QLabel*>("RuleText"),
                                 TextStyle{.color = met[i] ? c.textColor : c.secondaryTextColor, .fontSize = 12});
  }
}

void PasswordResetNewScreen::setError(std::optional<QString> message) {
  _errorMessage = std::move(message);
  errorLabel_->setText(_errorMessage.value_or(QString()));
  errorLabel_->setVisible(_errorMessage.has_value());
}

void PasswordResetNewScreen::setLoading(bool loading) {
  _isLoading = loading;
  resetButton_->setBusy(loading);
}

// The first failing test wins: "abc" with an empty confirmation is told about its length, not
// about the confirmation. Nothing is trimmed, so spaces count as characters and both fields must
// agree exactly. Upper case, digits and the other shown rules are not asked for.
bool PasswordResetNewScreen::_validatePasswords() {
  const QString password = _passwordController->text();
  const QString confirmation = _confirmPasswordController->text();
  std::optional<QString> refusal;
  if (password.isEmpty())
    refusal = QStringLiteral("Please enter a password");
  else if (password.size() < kMinLength)
    refusal = QStringLiteral("Password must be at least 8 characters");
  else if (confirmation.isEmpty())
    refusal = QStringLiteral("Please confirm your password");
  else if (confirmation != password)
    refusal = QStringLiteral("Passwords do not match");
  setError(refusal);
  return !refusal;
}

QCoro::Task<void> PasswordResetNewScreen::_resetPassword() {
  if (_isLoading || !_validatePasswords()) co_return;
  // The page may be gone when the answer comes; the pointer, kept in the coroutine, is tested
  // before any member is used.
  QPointer<PasswordResetNewScreen> self(this);
  setError(std::nullopt);
  setLoading(true);
  // Still empty after an exception, which is how a failed request is told from a refusal by the
  // back end.
  std::optional<PasswordResetResult> result;
  try {
    // The reset may bring a token pair: the API host stays as it is until it is in.
    const AuthSession::RequestRunning running(webContext().auth());
    auto reset = _resetService.resetPassword(_passwordController->text(), resetToken_);
    // `running` lives in the coroutine across this wait and ends with the block, whether by a
    // result or by an exception.
    result = co_await std::move(reset);
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  setLoading(false);
  if (!result) {
    setError(QStringLiteral("An error occurred. Please try again."));
  } else if (result->value("success", false)) {
    // A page no longer mounted gets no dialog, though the reset itself has gone through.
    if (isMounted()) showSuccess(result->value("autoLogin", false));
  } else {
    setError(QString::fromStdString(result->value("message", std::string())));
  }
}

void PasswordResetNewScreen::showSuccess(bool autoLogin) {
  dialog_ = new PasswordResetSuccessDialog(autoLogin, colors(), this);
  connect(dialog_, &QDialog::accepted, this, [this, autoLogin] {
    // Deferred, since the dialog is still emitting the signal that got here; deleting it at once
    // would pull it away under that call.
    dialog_->deleteLater();
    // Cleared before finish(), so successDialog() no longer hands out the dialog while the
    // dashboard opens.
    dialog_ = nullptr;
    finish(autoLogin);
  });
  dialog_->open();
}

QCoro::Task<void> PasswordResetNewScreen::finish(bool autoLogin) {
  if (!autoLogin) {
    // May take this page away, so nothing of the page is used afterwards.
    if (Navigator* navigator = Navigator::of(this)) navigator->popUntilFirst();
    co_return;
  }
  // The reset's token pair is installed and stored already.
  try {
    auto launch = webContext().launchDashboard(this);
    co_await std::move(launch);
  } catch (const std::exception& e) {
    // Caught here because the dialog's handler drops the task, so nobody would receive the
    // exception.
    clog.warning("Could not open the dashboard after the password reset: " + errorText(e));
  }
}

}  // namespace corvane
