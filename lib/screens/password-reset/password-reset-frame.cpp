/*
 * Supplies what the password reset pages share: a reset service that can hand a returned token
 * pair to the auth session, helpers for labels and text fields, a button with a busy state, and
 * the frame the pages are built in. The service gets its base URL and its token installer as
 * callbacks, so both consult the web context's live objects when called rather than when the
 * service is made. Those objects are held through QPointer and checked before use, because a
 * request can outlast them. The frame's constructor builds the app bar and the scrolling box, then
 * leaves an open column to which a page adds its own widgets.
 */
#include "screens/password-reset/password-reset-frame.h"

#include "session/auth-session.h"
#include "session/environment.h"
#include "session/oauth-token.h"
#include "web-context.h"
#include "widgets/keyboard-access.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/page-parts.h"
#include "widgets/progress-ring.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Installs and stores a token pair a reset answered with, as a sign-in would. Only a
// pair whose tokens both read and are unexpired is taken; the session takes only one
// issued by the API host the app talks to now. The patient capability keeps its value
// and nothing about the pair is logged.
QCoro::Task<bool> takeOverTokens(QPointer<AuthSession> auth, QString token, QString refreshToken, QString issuedBy) {
  // The session may have been destroyed between making the installer and this call; the QPointer
  // is then null and the take-over reports failure.
  if (!auth) co_return false;
  // Both tokens are checked before the session is touched, so one bad token leaves the current
  // session as it was.
  if (!OAuthToken(OAuthTokenType::bearerToken, token).isValid() ||
      !OAuthToken(OAuthTokenType::refreshToken, refreshToken).isValid()) {
    co_return false;
  }
  // The strings are moved into the call and must not be read after this line.
  auto install = auth->installResetTokenPair(std::move(token), std::move(refreshToken), std::move(issuedBy));
  const SignInOutcome outcome = co_await std::move(install);
  // The session can disappear while the coroutine is suspended, so the pointer is tested again
  // before it is dereferenced. A signedIn outcome alone is not enough: the session must also still
  // exist and report a valid context.
  co_return outcome == SignInOutcome::signedIn&& auth && auth->isValidContext();
}

}  // namespace

PasswordResetService::TokenInstaller sessionTokenInstaller() {
  QPointer<AuthSession> auth(&webContext().auth());
  return [auth](QString token, QString refreshToken, QString issuedBy) {
    return takeOverTokens(auth, std::move(token), std::move(refreshToken), std::move(issuedBy));
  };
}

PasswordResetService makePasswordResetService(QObject* owner) {
  QPointer<Environment> environment(&webContext().environment());
  // The base URL is an empty string once the environment is gone.
  return PasswordResetService(
      PasswordResetService::plainClient(webContext().network(), owner),
      [environment] { return environment ? environment->apiBaseUrl() : QString(); }, sessionTokenInstaller());
}

// ---------------------------------------------------------------- shared helpers

namespace passwordReset {

QLabel* label(const QString& text, const TextStyle& style, Qt::Alignment alignment) {
  auto* l = new QLabel(text);
  // Plain text keeps any markup in the string from being rendered; it appears literally.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setAlignment(alignment);
  setLabelStyle(l, style);
  return l;
}

void setLabelStyle(QLabel* label, const TextStyle& style) {
  style.applyTo(label);
  // A style sheet of a surrounding control would otherwise repaint the text in its own colour.
  if (style.color) label->setStyleSheet(QString("QLabel { color: %1; }").arg(style.color->name(QColor::HexArgb)));
}

QWidget* labelledField(QLineEdit* field, const AppColors& colors, const QString& labelText, const QString& hint,
                       QWidget* suffix) {
  auto* column = new QWidget;
  column->setFixedWidth(300);
  QVBoxLayout* layout = columnLayoutOf(column, {}, 4);
  QLabel* caption = label(labelText, TextStyle{.color = colors.textFieldLabelColor, .fontSize = 12}, Qt::AlignLeft);
  // The caption's name derives from the field's, so the caller must name the field first: "Email"
  // gives "EmailLabel".
  caption->setObjectName(field->objectName() + "Label");
  layout->addWidget(caption);
  InputDecoration decoration = colors.textFieldOutlineDecoration(labelText, hint);
  decoration.suffixIcon = suffix;
  decoration.applyTo(field);
  // Goes through the same path as later error changes, so the field starts with the exact style
  // sheet it returns to when an error is cleared.
  setFieldError(field, colors, false);
  field->setFont(colors.textFieldStyle().font(field->font()));
  field->setMinimumHeight(44);
  QPalette palette = field->palette();
  palette.setColor(QPalette::Text, colors.textFieldTextColor);
  palette.setColor(QPalette::Base, Qt::transparent);
  field->setPalette(palette);
  layout->addWidget(field);
  return column;
}

void setFieldError(QLineEdit* field, const AppColors& colors, bool error) {
  // The decoration is rebuilt from the field's own accessible name and placeholder, so callers
  // need not pass the label and hint again.
  InputDecoration decoration = colors.textFieldOutlineDecoration(field->accessibleName(), field->placeholderText());
  if (error) {
    // Both border states turn red, so the error stays visible whether or not the field has focus.
    decoration.enabledBorder.color = errorRed;
    decoration.focusedBorder.color = errorRed;
  }
  // This replaces the field's whole style sheet; rules set on it elsewhere are lost at each call.
  field->setStyleSheet(decoration.styleSheet() +
                       QString("\nQLineEdit { color: %1; background: transparent; padding: 0 10px; }")
                           .arg(colors.textFieldTextColor.name()));
}

}  // namespace passwordReset

// ---------------------------------------------------------------- main button

ResetMainButton::ResetMainButton(const QString& label_, const AppColors& colors, QWidget* parent)
    : QPushButton(label_, parent), label(label_), ring_(new ProgressRing(Qt::white, 20, this)) {
  // Set separately from the text because setBusy blanks the text; the button keeps its name for
  // assistive tools meanwhile.
  setAccessibleName(label);
  setFixedSize(250, 50);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 20px;"
                        " font-size: %2pt; font-weight: 600; }"
                        "QPushButton:pressed { background: %3; }"
                        "QPushButton:disabled { background: %1; }")
                    .arg(colors.primaryColor.name())
                    .arg(pixelsToPoints(16), 0, 'f', 2)
                    .arg(colors.primaryColor.darker(115).name()));
  ring_->setObjectName("MainButtonProgress");
  ring_->hide();
}

// Disabling the button also stops a second click while work is running. The ring is centred by
// halving the leftover space: a 20 by 20 ring in the 250 by 50 button lands at (115, 15).
void ResetMainButton::setBusy(bool busy) {
  busy_ = busy;
  setEnabled(!busy);
  setText(busy ? QString() : label);
  ring_->setVisible(busy);
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

void ResetMainButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

// ---------------------------------------------------------------- frame

PasswordResetFrame::PasswordResetFrame(const QString& title_, const QString& debugLabel_, QWidget* parent)
    : QWidget(parent), title(title_), debugLabel(debugLabel_), colors_(AppConfig::colors()) {
  fillWith(this, colors_->backgroundColor);
  QVBoxLayout* layout = columnLayoutOf(this);

  // The app bar: back arrow and title.
  auto* appBar = new QWidget;
  appBar->setObjectName("ResetAppBar");
  appBar->setFixedHeight(56);
  fillWith(appBar, colors_->backgroundColor);
  QHBoxLayout* bar = rowLayoutOf(appBar, QMargins(4, 0, 16, 0), 8);
  back_ = roundIconButton("arrow_back", colors_->textColor, "Back", "ResetBackButton", "rgba(128,128,128,0.15)",
                          "rgba(128,128,128,0.3)");
  connect(back_, &QPushButton::clicked, this, [this] { popIfOnTop(this); });
  setBackControl(this, "ResetBackButton");
  bar->addWidget(back_);
  QLabel* heading = passwordReset::label(title, TextStyle{.color = colors_->textColor, .fontSize = 22},
                                         Qt::AlignLeft | Qt::AlignVCenter);
  heading->setObjectName("ResetTitle");
  bar->addWidget(heading, 1);
  layout->addWidget(appBar);

  // The content, centred in the bordered box; scrolls when the window is too low.
  QScrollArea* scroll = pageScrollArea("ResetScroll", Qt::ScrollBarAsNeeded);
  auto* viewport = new QWidget;
  fillWith(viewport, colors_->backgroundColor);
  auto* centre = new QVBoxLayout(viewport);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* box = new QFrame;
  box->setObjectName("ResetContainer");
  box->setAccessibleDescription(debugLabel);
  // The selector names the box by its object name because QLabel is itself a QFrame; a bare QFrame
  // rule would draw a border around each label inside.
  box->setStyleSheet(QString("QFrame#ResetContainer { border: 1px solid %1; background: transparent; }")
                         .arg(passwordReset::containerBorder.name()));
  // One width for every page's box, so that wrapped lines know their height. (The
  // layout, not a fixed size, sets it: the box then never gets lower than its content.)
  box->setMaximumWidth(400);
  box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  body_ = new QVBoxLayout(box);
  body_->setContentsMargins(32, 24, 32, 24);
  body_->setSpacing(0);
  // A spacer of no height holds the column open at 336, which is the 400 maximum less the 32
  // margins on the left and right. Change the margins, the maximum and this figure together. It is
  // the first item in the layout, so a page's own widgets start at index 1.
  body_->addSpacerItem(new QSpacerItem(400 - 64, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
  // Centred at the height its content asks for, never squeezed below it.
  centre->addWidget(box, 0, Qt::AlignCenter);
  scroll->setWidget(viewport);
  // The stretch gives the scroll area all the height left below the fixed app bar.
  layout->addWidget(scroll, 1);
}

PasswordResetFrame::~PasswordResetFrame() = default;

// Asks the navigator at each call instead of keeping a flag, so the answer is current when a page
// checks it after waiting.
bool PasswordResetFrame::isMounted() const { return Navigator::isMounted(this); }

}  // namespace corvane
