/*
 * Offers two boxes that behave like radio buttons and hands the chosen method to the identifier
 * page. A click goes through select() to refresh(), which redraws both boxes and the button from
 * _selectedMethod; the page does not read the choice back from the boxes. ResetOptionBox is a
 * Q_OBJECT class declared in this source file, which is why the .moc file has to be included at
 * its end.
 */
#include "screens/password-reset/password-reset-method-screen.h"

#include "routes.h"
#include "widgets/icons.h"
#include "widgets/keyboard-access.h"
#include "widgets/page-parts.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

// One way of sending the code: icon, title and line, with a check mark when chosen.
class ResetOptionBox : public QPushButton {
  Q_OBJECT
 public:
  // Leaves the icon and border unset and the check mark undecided: the box is complete only after
  // the first setChosen(), which the page's refresh() supplies.
  ResetOptionBox(QString icon, const QString& title, const QString& subtitle, const AppColors& colors)
      : icon_(std::move(icon)) {
    setFixedSize(300, 76);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    // One of two choices: read as a radio button, checked when chosen (the check mark
    // itself is a picture).
    setAccessibleRole(this, QAccessible::RadioButton);
    QHBoxLayout* row = rowLayoutOf(this, QMargins(14, 12, 14, 12), 14);
    iconLabel_ = new QLabel;
    iconLabel_->setFixedSize(30, 30);
    row->addWidget(iconLabel_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* titleLabel = passwordReset::label(
        title, TextStyle{.color = colors.textColor, .fontSize = 16, .fontWeight = 700}, Qt::AlignLeft);
    QLabel* line =
        passwordReset::label(subtitle, TextStyle{.color = colors.secondaryTextColor, .fontSize = 12}, Qt::AlignLeft);
    titleLabel->setWordWrap(false);
    line->setWordWrap(false);
    texts->addWidget(titleLabel);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    check_ = Icons::label("check_circle", 24, colors.primaryColor);
    check_->setObjectName("OptionCheck");
    row->addWidget(check_);
    // The child labels lie over the button; letting the mouse through keeps presses and hover with
    // the button wherever the box is hit.
    for (QLabel* l : {iconLabel_, titleLabel, line, check_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // The object name must be set before this runs: the style rule selects the box by it, which also
  // keeps the border off the child labels.
  void setChosen(bool chosen, const AppColors& colors) {
    chosen_ = chosen;
    // Chosen: the primary colour at a tenth of its strength.
    const QColor fill = colors.primaryColor;
    const QColor border = chosen ? colors.primaryColor : colors.outlineColor;
    setStyleSheet(QString("#%3 { border: 2px solid %1; border-radius: 10px; background: %2; }")
                      .arg(border.name(QColor::HexArgb),
                           chosen ? QString("rgba(%1,%2,%3,0.1)").arg(fill.red()).arg(fill.green()).arg(fill.blue())
                                  : QString("transparent"),
                           objectName()));
    iconLabel_->setPixmap(Icons::icon(icon_, 30, chosen ? colors.primaryColor : colors.textColor).pixmap(30, 30));
    check_->setVisible(chosen);
    // An unset property reads as false, so the first call with nothing chosen announces nothing;
    // only a real change does.
    if (property("selected").toBool() != chosen) {
      setProperty("selected", chosen);
      QAccessible::State changed;
      // Marks which state changed, not its new value, so it is true for a box that loses the
      // choice as well.
      changed.checked = true;
      QAccessibleStateChangeEvent event(this, changed);
      QAccessible::updateAccessibility(&event);
    }
  }
  bool isChosen() const { return chosen_; }

 private:
  QString icon_;
  QLabel* iconLabel_;
  QLabel* check_;
  bool chosen_ = false;
};

PasswordResetMethodScreen::PasswordResetMethodScreen(QWidget* parent)
    : PasswordResetFrame("Reset Password", "Password Reset Method", parent) {
  setObjectName("PasswordResetMethodScreen");
  const AppColors& c = colors();
  QLabel* question = passwordReset::label("How would you like to reset your password?",
                                          TextStyle{.color = c.textColor, .fontSize = 20, .fontWeight = 700});
  question->setObjectName("MethodQuestion");
  body()->addWidget(question);
  body()->addSpacing(8);
  QLabel* line = passwordReset::label("We'll send you a verification code",
                                      TextStyle{.color = c.secondaryTextColor, .fontSize = 14});
  body()->addWidget(line);
  body()->addSpacing(32);

  emailOption_ = new ResetOptionBox("email", "Email", "Send code to my email address", c);
  emailOption_->setObjectName("EmailOption");
  smsOption_ = new ResetOptionBox("phone_iphone", "Text Message", "Send code to my phone number", c);
  smsOption_->setObjectName("SmsOption");
  // The buttons are not checkable; choosing one clears the other only through select() and
  // refresh().
  connect(emailOption_, &QPushButton::clicked, this, [this] { select("email"); });
  connect(smsOption_, &QPushButton::clicked, this, [this] { select("sms"); });
  body()->addWidget(emailOption_, 0, Qt::AlignHCenter);
  body()->addSpacing(16);
  body()->addWidget(smsOption_, 0, Qt::AlignHCenter);
  body()->addSpacing(32);

  continue_ = new QPushButton("Continue");
  continue_->setObjectName("ContinueButton");
  continue_->setFixedSize(250, 50);
  continue_->setCursor(Qt::PointingHandCursor);
  QColor faded = c.secondaryTextColor;
  // Each arg() fills the lowest-numbered place left, so the calls must stay in the order %1 to %7.
  continue_->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 20px;"
                                   " font-size: %2pt; font-weight: 600; }"
                                   "QPushButton:pressed { background: %3; }"
                                   "QPushButton:disabled { background: rgba(%4,%5,%6,0.3); color: %7; }")
                               .arg(c.primaryColor.name())
                               .arg(pixelsToPoints(16), 0, 'f', 2)
                               .arg(c.primaryColor.darker(115).name())
                               .arg(faded.red())
                               .arg(faded.green())
                               .arg(faded.blue())
                               .arg(faded.name()));
  connect(continue_, &QPushButton::clicked, this, [this] { _continue(); });
  body()->addWidget(continue_, 0, Qt::AlignHCenter);
  // Last, because it uses both boxes, their object names and the button; it draws the initial
  // state with nothing chosen.
  refresh();
}

// An unknown method is ignored and the earlier choice stays; a choice can be switched but not
// taken back.
void PasswordResetMethodScreen::select(const QString& method) {
  if (method != "email" && method != "sms") return;
  _selectedMethod = method;
  refresh();
}

void PasswordResetMethodScreen::refresh() {
  // An empty optional equals no string, so both boxes are drawn unchosen until the first choice.
  emailOption_->setChosen(_selectedMethod == QStringLiteral("email"), colors());
  smsOption_->setChosen(_selectedMethod == QStringLiteral("sms"), colors());
  continue_->setEnabled(_selectedMethod.has_value());
  continue_->setCursor(_selectedMethod ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PasswordResetMethodScreen::_continue() {
  if (!_selectedMethod) return;
  // The argument is stored as a QString, and std::any gives it back only to a reader that asks for
  // exactly that type.
  Routes::push(this, routes::passwordResetInput, std::any(*_selectedMethod));
}

}  // namespace corvane

#include "password-reset-method-screen.moc"
