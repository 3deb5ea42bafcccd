/*
 * Offers biometric sign-in after a password sign-in and hands the credentials to the biometric
 * service when the user agrees. The static show() runs the checks in order (brand, earlier
 * refusal, device, page still there) and only then builds and opens a dialog, which deletes itself
 * once finished. The dialog's state is the loading flag, the error message and the list of kinds,
 * and rebuild() copies it all into the widgets, so it has to run after a change to any of them.
 * Closing goes through done(), which sets closed_; a coroutine resuming after a wait checks that
 * the dialog still exists and is not closed.
 */
#include "biometric-setup-dialog.h"

#include "services/biometric-auth-service.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/navigator.h"
#include "web-context.h"
#include "widgets/icons.h"
#include "widgets/progress-ring.h"
#include "widgets/snackbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// One kind the service can report: the string it is matched by, the name used in the question and
// the symbol shown above the title. The pointers refer to string literals, so an entry owns
// nothing.
struct BiometricKind {
  const char* kind;
  const char* name;
  const char* symbol;
};
// "strong" and "weak" share one symbol but have different names, so a list holding both shows one
// symbol and two names.
constexpr BiometricKind kKinds[] = {
    {"face", "Face ID", "\U0001F464"},     {"fingerprint", "Touch ID / Fingerprint", "\U0001F446"},
    {"iris", "Iris", "\U0001F441"},        {"strong", "Biometric", "\U0001F512"},
    {"weak", "Pattern/PIN", "\U0001F512"},
};

// Exact, case-sensitive search. The result points into the static table and stays valid; an
// unknown kind gives nullptr, which both callers skip.
const BiometricKind* kindOf(const QString& kind) {
  for (const BiometricKind& k : kKinds)
    if (kind == QLatin1String(k.kind)) return &k;
  return nullptr;
}

QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// fromRgba() reads the number as AARRGGBB, so the leading FF makes the colour opaque.
const QColor kSuccessGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kErrorRed = QColor::fromRgba(0xFFF44336);

// A centred plain-text label of the dialog.
QLabel* centredLabel(const QString& text, const QString& objectName, const TextStyle& style, bool wordWrap = true) {
  auto* label = new QLabel(text);
  // QLabel otherwise guesses the format, and a text resembling HTML would be rendered as rich
  // text.
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(objectName);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(wordWrap);
  style.applyTo(label);
  return label;
}

}  // namespace

// Builds the widgets with empty symbols, question and error, which rebuild() fills in. In the
// initialisers the name inside the parentheses is the parameter, the one outside the member. The
// dialog has to be created with new, because it deletes itself after closing.
BiometricSetupDialog::BiometricSetupDialog(QString username, QString password, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      username(std::move(username)),
      password_(std::move(password)),
      _biometricService(webContext().biometricService()) {
  setObjectName("BiometricSetupDialog");
  setWindowTitle("Enable Biometric Login?");
  setAccessibleName("Enable Biometric Login?");
  setModal(true);
  // Leaves the corners outside the rounded panel drawn by paintEvent() see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(420);
  // done() emits finished, whichever button led there. The deletion waits for the event loop, so
  // code that follows done() in the same call can still run.
  connect(this, &QDialog::finished, this, &QObject::deleteLater);

  const auto colors = AppConfig::colors();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(12);

  // Title: the kinds' symbols (or a fingerprint), then the question.
  symbols_ = centredLabel("", "BiometricSymbols", {.color = colors->textColor, .fontSize = 40}, false);
  layout->addWidget(symbols_);
  fingerprint_ = Icons::label("fingerprint", 50, colors->primaryColor);
  fingerprint_->setObjectName("BiometricFingerprintIcon");
  layout->addWidget(fingerprint_, 0, Qt::AlignHCenter);
  layout->addWidget(centredLabel("Enable Biometric Login?", "BiometricTitle",
                                 {.color = colors->textColor, .fontSize = 20, .fontWeight = 700}));

  // Content, scrollable when the window is short.
  auto* content = new QWidget;
  content->setObjectName("BiometricContent");
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(8);
  question_ = centredLabel("", "BiometricQuestion", {.color = colors->textColor, .fontSize = 14});
  contentLayout->addWidget(question_);
  contentLayout->addWidget(centredLabel("Your credentials will be securely stored on this device only.",
                                        "BiometricNote", {.color = colors->secondaryTextColor, .fontSize = 12}));
  error_ = centredLabel("", "BiometricError", {.color = kErrorRed, .fontSize = 12});
  contentLayout->addWidget(error_);
  auto* scroll = new QScrollArea;
  scroll->setObjectName("BiometricContentScroll");
  // The content follows the width of the viewport, so the labels wrap there; with the horizontal
  // bar off, wider text could not be reached.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the panel colour from paintEvent() show through the scroll area and its content.
  scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
  scroll->setWidget(content);
  scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  layout->addWidget(scroll);

  // Buttons: "Don't ask again", "Not now", "Enable".
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  buttons->addStretch(1);
  dontAsk_ = new QPushButton("Don't ask again");
  dontAsk_->setObjectName("DontAskAgainButton");
  // Each arg() fills the lowest-numbered marker left, so the calls must stay in the order of %1
  // and %2.
  dontAsk_->setStyleSheet(QString("QPushButton { border: none; background: transparent; color: %1; font-size: %2pt;"
                                  " padding: 8px 10px; border-radius: 18px; }"
                                  "QPushButton:hover { background: rgba(128,128,128,0.15); }")
                              .arg(colors->secondaryTextColor.name())
                              .arg(pixelsToPoints(12), 0, 'f', 2));
  notNow_ = new QPushButton("Not now");
  notNow_->setObjectName("NotNowButton");
  notNow_->setStyleSheet(QString("QPushButton { border: none; background: transparent; color: %1; font-size: %2pt;"
                                 " padding: 8px 12px; border-radius: 18px; }"
                                 "QPushButton:hover { background: rgba(128,128,128,0.15); }"
                                 "QPushButton:disabled { color: %3; }")
                             .arg(colors->textColor.name())
                             .arg(pixelsToPoints(14), 0, 'f', 2)
                             .arg(colors->secondaryTextColor.name()));
  enable_ = new QPushButton("Enable");
  enable_->setObjectName("EnableButton");
  enable_->setMinimumSize(96, 40);
  // The pressed and disabled shades derive from the primary colour: darker(115) divides its HSV
  // value by 1.15, so 230 becomes 200, and lighter(130) multiplies it by 1.3.
  enable_->setStyleSheet(QString("QPushButton { border: none; background: %1; color: white; font-size: %2pt;"
                                 " font-weight: 600; padding: 8px 20px; border-radius: 20px; }"
                                 "QPushButton:pressed { background: %3; }"
                                 "QPushButton:disabled { background: %4; }")
                             .arg(colors->primaryColor.name())
                             .arg(pixelsToPoints(14), 0, 'f', 2)
                             .arg(colors->primaryColor.darker(115).name())
                             .arg(colors->primaryColor.lighter(130).name()));
  // A child of the button and in no layout, so rebuild() has to place it by hand.
  progress_ = new ProgressRing(Qt::white, 20, enable_);
  progress_->setObjectName("EnableProgress");
  progress_->hide();
  for (QPushButton* b : {dontAsk_, notNow_, enable_}) {
    b->setCursor(Qt::PointingHandCursor);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them without a deliberate choice.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);

  // The tasks returned by the coroutines are dropped; QCoro lets them run on to their end all the
  // same.
  connect(dontAsk_, &QPushButton::clicked, this, [this] { _dontAskAgain(); });
  connect(notNow_, &QPushButton::clicked, this, [this] { notNow(); });
  connect(enable_, &QPushButton::clicked, this, [this] { _enableBiometric(); });

  // Comes after all widgets exist, since rebuild() uses them unchecked. The first call shows the
  // generic wording and the fingerprint icon; the second replaces them when the kinds arrive.
  rebuild();
  _loadBiometrics();
}

BiometricSetupDialog::~BiometricSetupDialog() = default;

// The strings are taken by value, so they live in the coroutine's frame across the waits. The
// widget is only a raw pointer and may be destroyed meanwhile, hence the QPointer.
QCoro::Task<void> BiometricSetupDialog::show(QWidget* context, QString username, QString password) {
  QPointer<QWidget> caller(context);
  // The user name may be printed; the password never is.
  printLine("BiometricSetupDialog.show() called with username: " + username);
  // Without brands or a current brand the pointer is null, which counts as not supporting
  // biometrics.
  BrandPtr brand = webContext().hasBrands() ? webContext().brands().currentBrand() : nullptr;
  const bool brandSupports = brand && brand->supportsBiometric();
  printLine("BiometricSetupDialog: Current brand: " + (brand ? brand->id : QStringLiteral("null")) +
            ", supports biometric: " + yesNo(brandSupports));
  if (!brandSupports) {
    printLine("BiometricSetupDialog: Not showing - current brand does not support biometric");
    co_return;
  }

  BiometricAuthService& service = webContext().biometricService();
  auto askCall = service.shouldNotAskAgain();
  const bool dontAsk = co_await std::move(askCall);
  printLine("BiometricSetupDialog: shouldNotAskAgain = " + yesNo(dontAsk));
  // Asked before the device checks, so a user who declined for good causes no device queries.
  if (dontAsk) {
    printLine("BiometricSetupDialog: Not showing - user selected \"Don't ask again\"");
    co_return;
  }

  auto supportedCall = service.isDeviceSupported();
  const bool isSupported = co_await std::move(supportedCall);
  // Awaited even when the first answer is false, because the line printed below reports both.
  auto canCheckCall = service.canCheckBiometrics();
  const bool canCheck = co_await std::move(canCheckCall);
  printLine("BiometricSetupDialog: isSupported=" + yesNo(isSupported) + ", canCheck=" + yesNo(canCheck));
  if (!isSupported || !canCheck) {
    printLine("BiometricSetupDialog: Not showing - device does not support biometrics or cannot check");
    co_return;
  }

  // The page may have gone during the waits. A destroyed widget makes the QPointer null, and &&
  // then skips isMounted(). No wait follows, so the result still holds when the dialog opens.
  const bool mounted = caller && Navigator::isMounted(caller);
  printLine("BiometricSetupDialog: About to show dialog, context.mounted = " + yesNo(mounted));
  if (!mounted) {
    printLine("BiometricSetupDialog: Context not mounted, cannot show dialog");
    co_return;
  }
  printLine("BiometricSetupDialog: Showing dialog now");
  // The parent is the top-level window, not the page; context_ remembers the page for the later
  // notice.
  auto* dialog = new BiometricSetupDialog(std::move(username), std::move(password), caller->window());
  dialog->context_ = caller;
  // open() returns at once, unlike exec(), so this coroutine ends while the dialog is still
  // waiting for an answer.
  dialog->open();
}

QCoro::Task<void> BiometricSetupDialog::_loadBiometrics() {
  // The dialog can be deleted during the wait. The pointer must be tested before any member is
  // read, closed_ included; closed_ covers the time between closing and deletion.
  QPointer<BiometricSetupDialog> self(this);
  auto call = _biometricService.getAvailableBiometrics();
  QStringList kinds = co_await std::move(call);
  // A list that arrives after the dialog has closed is dropped.
  if (!self || closed_) co_return;
  _availableBiometrics = std::move(kinds);
  rebuild();
}

// Names keep the order of the service's list; repeated and unknown kinds are left out. With
// "fingerprint", "face", "face" the result is "Touch ID / Fingerprint or Face ID". Three or more
// names are joined by commas alone.
QString BiometricSetupDialog::_biometricTypesText() const {
  QStringList names;
  for (const QString& kind : _availableBiometrics) {
    const BiometricKind* k = kindOf(kind);
    if (k && !names.contains(QLatin1String(k->name))) names << QString::fromUtf8(k->name);
  }
  if (names.isEmpty()) return QStringLiteral("biometric authentication");
  if (names.size() == 1) return names.first();
  if (names.size() == 2) return names[0] + " or " + names[1];
  return names.join(", ");
}

// Compares symbols rather than kinds, so "strong" and "weak" together yield a single lock. An
// empty result makes rebuild() show the fingerprint icon instead.
QString BiometricSetupDialog::symbolLine() const {
  QStringList symbols;
  for (const QString& kind : _availableBiometrics) {
    const BiometricKind* k = kindOf(kind);
    const QString symbol = k ? QString::fromUtf8(k->symbol) : QString();
    if (!symbol.isEmpty() && !symbols.contains(symbol)) symbols << symbol;
  }
  return symbols.join(' ');
}

// Sets every state-dependent widget anew from the fields, so it can be called at any time and any
// number of times.
void BiometricSetupDialog::rebuild() {
  const QString symbols = symbolLine();
  symbols_->setText(symbols);
  symbols_->setVisible(!symbols.isEmpty());
  fingerprint_->setVisible(symbols.isEmpty());
  question_->setText("Would you like to use " + _biometricTypesText() + " to login to your account?");
  error_->setText(_errorMessage.value_or(QString()));
  error_->setVisible(_errorMessage.has_value());
  for (QPushButton* b : {dontAsk_, notNow_, enable_}) b->setEnabled(!_isLoading);
  // The label is emptied while loading to make room for the ring over the middle of the button.
  enable_->setText(_isLoading ? QString() : QStringLiteral("Enable"));
  progress_->setVisible(_isLoading);
  if (_isLoading) {
    progress_->resize(20, 20);
    // Centres the ring of 20: a button of 96 by 40 puts it at (38, 10).
    progress_->move((enable_->width() - 20) / 2, (enable_->height() - 20) / 2);
  }
  // The width is fixed, so only the height follows the labels just shown or hidden.
  adjustSize();
}

// Sets the loading flag before the wait, which disables the buttons and makes a second call return
// at once. A failure keeps the dialog open with a message and enabled buttons for another try;
// success closes it.
QCoro::Task<void> BiometricSetupDialog::_enableBiometric() {
  if (_isLoading) co_return;
  QPointer<BiometricSetupDialog> self(this);
  _isLoading = true;
  _errorMessage.reset();
  rebuild();
  auto call = _biometricService.enableBiometric(username, password_);
  const bool enabled = co_await std::move(call);
  // Must precede the next line, which writes to a member.
  if (!self) co_return;
  _isLoading = false;
  if (!enabled) {
    _errorMessage = QStringLiteral("Failed to enable biometric authentication. Please try again.");
    rebuild();
    co_return;
  }
  // A "Don't ask again" begun earlier does not set the loading flag and may have closed the dialog
  // during this wait; then there is no second done() and no notice.
  if (closed_) co_return;
  // The notice goes on the page beneath, once the dialog is closed.
  QPointer<QWidget> beneath = context_ ? context_.data() : parentWidget();
  done(QDialog::Accepted);
  if (beneath) Snackbar::show(beneath, "Biometric login enabled successfully!", kSuccessGreen, 3000);
}

// Closes only after the service call has finished. The result is Rejected, the same as for "Not
// now", so a listener to finished cannot tell the two apart.
QCoro::Task<void> BiometricSetupDialog::_dontAskAgain() {
  if (_isLoading) co_return;
  QPointer<BiometricSetupDialog> self(this);
  auto call = _biometricService.setDontAskAgain();
  co_await std::move(call);
  if (self && !closed_) done(QDialog::Rejected);
}

// Stores nothing, so a later show() can make the offer again.
void BiometricSetupDialog::notNow() {
  if (_isLoading) return;
  done(QDialog::Rejected);
}

// QDialog also turns a window close request into reject(), so that too is ignored while enabling
// is under way.
void BiometricSetupDialog::reject() { notNow(); }

// The flag is set first because QDialog::done() emits finished, and its listeners should already
// see the dialog as closed.
void BiometricSetupDialog::done(int result) {
  closed_ = true;
  QDialog::done(result);
}

void BiometricSetupDialog::paintEvent(QPaintEvent*) {
  const auto colors = AppConfig::colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colors->outlineColor, 1));
  painter.setBrush(colors->backgroundColor);
  // A pen of width 1 is centred on its path. Moving the edges in by 0.5, from 0 and 420 to 0.5 and
  // 419.5, keeps the whole outline inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
}

}  // namespace corvane
