/*
 * Collects a six-digit code in six one-character boxes, has it checked and carries the reset token
 * on to the new-password page. Each box reports typing through textEdited and the paste key
 * through pasted(); both handlers move the focus and start _verifyCode() by themselves once six
 * digits are in. Verifying and resending share _isLoading, so one blocks the other. The boxes are
 * also filled and emptied from code, which must not count as typing, and the page relies on
 * textEdited staying silent then.
 */
#include "screens/password-reset/password-reset-verify-screen.h"

#include "routes.h"
#include "widgets/icons.h"
#include "widgets/snackbar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {
// Sets the number of boxes and the length that starts a check; the texts that say "6" are written
// out separately.
constexpr int kCodeLength = 6;
// The toolkit's standard time a snack bar stays.
constexpr int kSnackbarMs = 4000;
}  // namespace

// ---------------------------------------------------------------- one code box

CodeBox::CodeBox(int index_, QWidget* parent) : QLineEdit(parent), index(index_) {
  setObjectName(QString("CodeBox%1").arg(index));
  setAccessibleName(QString("Digit %1 of %2").arg(index + 1).arg(kCodeLength));
  setFixedSize(45, 55);
  setAlignment(Qt::AlignCenter);
  setMaxLength(1);
  setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]?"), this));
  setInputMethodHints(Qt::ImhDigitsOnly);
  // The standard menu's Paste would not pass through keyPressEvent() and would put no more than
  // one character into this box.
  setContextMenuPolicy(Qt::NoContextMenu);
  setAttribute(Qt::WA_MacShowFocusRect, false);
}

// Takes the whole clipboard to the page instead of letting the box cut it to one character; a
// read-only box swallows the key.
void CodeBox::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    event->accept();
    if (!isReadOnly()) emit pasted(QGuiApplication::clipboard()->text());
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// The selection waits one turn of the event loop, because a mouse press that gives the focus goes
// on to place the cursor and would undo it. By then the focus may have moved on, hence the second
// look.
void CodeBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A digit typed into a filled box replaces it.
  QTimer::singleShot(0, this, [this] {
    if (hasFocus()) selectAll();
  });
}

// ---------------------------------------------------------------- the page

PasswordResetVerifyScreen::PasswordResetVerifyScreen(QString method_, QString identifier_, QWidget* parent)
    : PasswordResetFrame("Verification Code", "Verification Code", parent),
      method(std::move(method_)),
      identifier(std::move(identifier_)),
      _resetService(makePasswordResetService(this)) {
  setObjectName("PasswordResetVerifyScreen");
  const AppColors& c = colors();
  QLabel* icon = Icons::label("security", 60, c.primaryColor);
  icon->setObjectName("VerifyIcon");
  body()->addWidget(icon, 0, Qt::AlignHCenter);
  body()->addSpacing(24);
  QLabel* title = passwordReset::label("Enter verification code",
                                       TextStyle{.color = c.textColor, .fontSize = 20, .fontWeight = 700});
  body()->addWidget(title);
  body()->addSpacing(8);
  body()->addWidget(
      passwordReset::label("We sent a 6-digit code to", TextStyle{.color = c.secondaryTextColor, .fontSize = 14}));
  body()->addSpacing(4);
  QLabel* masked =
      passwordReset::label(_maskedIdentifier(), TextStyle{.color = c.textColor, .fontSize = 14, .fontWeight = 700});
  masked->setObjectName("MaskedIdentifier");
  body()->addWidget(masked);
  body()->addSpacing(32);

  auto* row = new QHBoxLayout;
  row->setSpacing(10);  // 5 on either side of each box
  row->addStretch(1);
  for (int i = 0; i < kCodeLength; ++i) {
    auto* box = new CodeBox(i);
    QFont font = box->font();
    font.setPixelSize(24);
    font.setWeight(QFont::Bold);
    box->setFont(font);
    // textEdited, unlike textChanged, is not emitted by setText() or clear(). With textChanged,
    // clearBoxes() after a refused code would move the focus and wipe the error just set.
    connect(box, &QLineEdit::textEdited, this, [this, i](const QString& value) { _onCodeChanged(i, value); });
    connect(box, &CodeBox::pasted, this, [this, i](const QString& text) { _onCodePasted(i, text); });
    _codeControllers.append(box);
    row->addWidget(box);
  }
  row->addStretch(1);
  body()->addLayout(row);
  styleBoxes();

  errorLabel_ = passwordReset::label("", TextStyle{.color = passwordReset::errorRed, .fontSize = 14});
  errorLabel_->setObjectName("VerifyError");
  errorLabel_->hide();
  body()->addSpacing(16);
  body()->addWidget(errorLabel_);
  body()->addSpacing(16);

  verifyButton_ = new ResetMainButton("Verify Code", c);
  verifyButton_->setObjectName("VerifyCodeButton");
  connect(verifyButton_, &QPushButton::clicked, this, [this] { _verifyCode(); });
  body()->addWidget(verifyButton_, 0, Qt::AlignHCenter);
  body()->addSpacing(16);

  resendButton_ = new QPushButton("Didn't receive the code? Resend");
  resendButton_->setObjectName("ResendButton");
  resendButton_->setCursor(Qt::PointingHandCursor);
  resendButton_->setStyleSheet(QString("QPushButton { border: none; background: transparent; color: %1;"
                                       " font-size: %2pt; padding: 8px 12px; border-radius: 18px; }"
                                       "QPushButton:hover { background: rgba(128,128,128,0.15); }"
                                       "QPushButton:disabled { color: %3; }")
                                   .arg(c.linkColor.name())
                                   .arg(pixelsToPoints(14), 0, 'f', 2)
                                   .arg(c.disabledColor.name(QColor::HexArgb)));
  connect(resendButton_, &QPushButton::clicked, this, [this] { _resendCode(); });
  body()->addWidget(resendButton_, 0, Qt::AlignHCenter);
}

QString PasswordResetVerifyScreen::maskedIdentifier(const QString& method, const QString& identifier) {
  if (method != QLatin1String("email")) return "****" + identifier;
  const QStringList parts = identifier.split('@');
  if (parts.size() != 2) return identifier;
  const QString& local = parts[0];
  const QString& domain = parts[1];
  if (local.size() <= 2) return "***@" + domain;
  return local.left(2) + "***@" + domain;
}

// Empty boxes add nothing and a box holds at most one character, so the length equals kCodeLength
// only when each box is filled.
QString PasswordResetVerifyScreen::_code() const {
  QString code;
  for (const CodeBox* box : _codeControllers) code += box->text();
  return code;
}

void PasswordResetVerifyScreen::showEvent(QShowEvent* event) {
  PasswordResetFrame::showEvent(event);
  // Only the first showing puts the focus in the first box; when the page is shown again the focus
  // is left alone.
  if (focusedOnce_) return;
  focusedOnce_ = true;
  QTimer::singleShot(0, this, [this] { _codeControllers.first()->setFocus(Qt::OtherFocusReason); });
}

void PasswordResetVerifyScreen::styleBoxes() {
  const AppColors& c = colors();
  const QColor normal = _errorMessage ? passwordReset::errorRed : c.outlineColor;
  const QString style = QString(
                            "QLineEdit { border: 2px solid %1; border-radius: 10px; background: transparent;"
                            " color: %2; padding: 0; }"
                            "QLineEdit:focus { border: 2px solid %3; }")
                            .arg(normal.name(), c.textColor.name(), c.primaryColor.name());
  for (CodeBox* box : _codeControllers) box->setStyleSheet(style);
}

void PasswordResetVerifyScreen::setError(std::optional<QString> message) {
  // Taken before the old message is overwritten. Only a switch between error and no error changes
  // the border, so a new text alone does not restyle the boxes.
  const bool changed = message.has_value() != _errorMessage.has_value();
  _errorMessage = std::move(message);
  errorLabel_->setText(_errorMessage.value_or(QString()));
  errorLabel_->setVisible(_errorMessage.has_value());
  if (changed) styleBoxes();
}

void PasswordResetVerifyScreen::setLoading(bool loading) {
  _isLoading = loading;
  verifyButton_->setBusy(loading);
  resendButton_->setEnabled(!loading);
  // The boxes take no edits while a request runs: a digit typed then would send again.
  for (CodeBox* box : _codeControllers) box->setReadOnly(loading);
}

void PasswordResetVerifyScreen::clearBoxes() {
  for (CodeBox* box : _codeControllers) box->clear();
}

// A digit moves the focus one box on, a deletion one box back; at the two ends the focus stays
// where it is.
void PasswordResetVerifyScreen::_onCodeChanged(int index, const QString& value) {
  if (index < 0 || index >= _codeControllers.size()) return;
  if (value.size() == 1 && index < kCodeLength - 1) {
    _codeControllers[index + 1]->setFocus(Qt::OtherFocusReason);
  } else if (value.isEmpty() && index > 0) {
    _codeControllers[index - 1]->setFocus(Qt::OtherFocusReason);
  }
  if (_errorMessage) setError(std::nullopt);
  // Any box can complete the code, so filling a gap in the middle starts the check as well.
  if (_code().size() == kCodeLength) _verifyCode();
}

// Counting boxes from 0: "123 456" fills all six from box 0. "12" pasted in box 3 goes into boxes
// 3 and 4 with the focus on 5; "4567" in box 4 fills 4 and 5 and drops the rest. Letters, an empty
// clipboard or more than six digits change nothing.
void PasswordResetVerifyScreen::_onCodePasted(int index, const QString& text) {
  if (_isLoading || index < 0 || index >= _codeControllers.size()) return;
  QString digits = text;
  digits.remove(QRegularExpression(R"(\s)"));
  static const QRegularExpression onlyDigits("^[0-9]+$");
  if (!onlyDigits.match(digits).hasMatch() || digits.size() > kCodeLength) return;
  // A whole code fills every box, wherever it was pasted.
  const int start = digits.size() == kCodeLength ? 0 : index;
  int next = start;
  for (const QChar digit : digits) {
    if (next >= kCodeLength) break;
    _codeControllers[next++]->setText(QString(digit));
  }
  _codeControllers[std::min(next, kCodeLength - 1)]->setFocus(Qt::OtherFocusReason);
  if (_errorMessage) setError(std::nullopt);
  // setText() does not reach _onCodeChanged(), so the check has to be started here.
  if (_code().size() == kCodeLength) _verifyCode();
}

QCoro::Task<void> PasswordResetVerifyScreen::_verifyCode() {
  if (_isLoading) co_return;
  const QString code = _code();
  if (code.size() != kCodeLength) {
    setError(QStringLiteral("Please enter all 6 digits"));
    co_return;
  }
  QPointer<PasswordResetVerifyScreen> self(this);
  setError(std::nullopt);
  setLoading(true);
  std::optional<PasswordResetResult> result;
  try {
    auto verify = _resetService.verifyResetCode(identifier, method, code);
    result = co_await std::move(verify);
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  setLoading(false);
  // After a failed request the digits stay, so the same code can be sent again with the button.
  if (!result) {
    setError(QStringLiteral("An error occurred. Please try again."));
    co_return;
  }
  if (result->value("success", false)) {
    if (isMounted()) {
      const QString resetToken = QString::fromStdString(result->at("resetToken").get<std::string>());
      Routes::push(this, routes::passwordResetNew, std::any(resetToken));
    }
    co_return;
  }
  setError(QString::fromStdString(result->value("message", std::string())));
  // The boxes are emptied only after a refusal; setLoading(false) above has made them editable
  // again before the first takes the focus.
  clearBoxes();
  _codeControllers.first()->setFocus(Qt::OtherFocusReason);
}

// Asks for a code with the same service call as the identifier page; digits already typed stay in
// the boxes.
QCoro::Task<void> PasswordResetVerifyScreen::_resendCode() {
  if (_isLoading) co_return;
  QPointer<PasswordResetVerifyScreen> self(this);
  setError(std::nullopt);
  setLoading(true);
  std::optional<PasswordResetResult> result;
  try {
    auto request = _resetService.requestPasswordReset(identifier, method);
    result = co_await std::move(request);
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  setLoading(false);
  if (!result) {
    setError(QStringLiteral("Failed to resend code. Please try again."));
  } else if (result->value("success", false)) {
    if (isMounted()) Snackbar::show(this, "A new code has been sent", passwordReset::successGreen, kSnackbarMs);
  } else {
    setError(QString::fromStdString(result->value("message", std::string())));
  }
}

}  // namespace corvane
