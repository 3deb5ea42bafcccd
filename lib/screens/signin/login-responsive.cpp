/*
 * Shows the sign-in page, a brand slideshow next to or above a form, and runs password and
 * biometric sign-in. The constructor creates the form's widgets once, rebuild() fills in what
 * depends on brand and environment, and arrange() places slideshow and form for the window's size.
 * Both sign-in paths are coroutines that lock the page with setBusy(), ask the web context for a
 * session and then launch the dashboard. The page can be destroyed during a wait, so they keep a
 * guarded pointer to it and check that before using its widgets again.
 */
#include "screens/signin/login-responsive.h"

#include "routes.h"
#include "screens/signin/environment-selector.h"
#include "services/biometric-auth-service.h"
#include "utilities/app-log.h"
#include "widgets/keyboard-access.h"
#include "widgets/navigator.h"
#include "web-context.h"
#include "widgets/icons.h"
#include "widgets/progress-ring.h"
#include "widgets/svg-picture.h"

#include <QGraphicsOpacityEffect>
#include <QCheckBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Stands in for the primary and the link colour when there is no current brand.
const QColor kStandardBlue(0xFF2196F3);
const QColor kAmber(0xFFFDB913);
const QColor kPaleAmber(0xFFFEF3D9);

BrandPtr currentBrand() { return webContext().brands().currentBrand(); }

QColor brandPrimary() {
  BrandPtr brand = currentBrand();
  return brand ? brand->primaryColor() : kStandardBlue;
}

QColor brandLink() {
  BrandPtr brand = currentBrand();
  return brand ? brand->linkColor() : kStandardBlue;
}

// A missing key and a value that is not a string both give an empty text, so an incomplete slide
// is drawn with blanks and does not throw.
QString text(const Json& slide, const char* key) {
  return slide.contains(key) && slide.at(key).is_string() ? QString::fromStdString(slide.at(key).get<std::string>())
                                                          : QString();
}

QLabel* makeLabel(const QString& content, const QString& style, Qt::Alignment align = Qt::AlignHCenter) {
  auto* label = new QLabel(content);
  // Brand texts come from the downloaded document: never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(style);
  label->setAlignment(align);
  label->setWordWrap(true);
  return label;
}

// Lays its items out in centred lines, left to right, and starts a new line where the
// width runs out.
class CentredWrapLayout : public QLayout {
 public:
  CentredWrapLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
      : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {
    // place() works on the whole rectangle and takes no account of margins.
    setContentsMargins(0, 0, 0, 0);
  }
  // The layout owns the items handed to addItem(), so it has to delete them itself; takeAt(0)
  // gives null once the list is empty and ends the loop.
  ~CentredWrapLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  // QList::value() gives null for an index out of range, which is how callers that walk a layout
  // find its end.
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of the walk that setGeometry() makes, so the height asked for and the later
  // placement follow the same rules.
  int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    const int needed = place(rect, true);
    // A centred column asks the height for another width than it then gives: keep the
    // height the lines need at the width they got.
    if (QWidget* owner = parentWidget(); owner && owner->minimumHeight() != needed) {
      // Done only on a change, because updateGeometry() asks for another layout pass, which leads
      // back into setGeometry().
      owner->setMinimumHeight(needed);
      owner->updateGeometry();
    }
  }
  // The preferred size puts all items on one line: widths of 120 and 200 with a spacing of 8 give
  // 328.
  QSize sizeHint() const override {
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : items_) {
      if (item->isEmpty()) continue;
      width += item->sizeHint().width() + (width > 0 ? horizontalSpacing_ : 0);
      height = std::max(height, item->sizeHint().height());
    }
    return QSize(width, height);
  }
  // The widest single item sets the minimum, since wrapping can go no further than one item to a
  // line.
  QSize minimumSize() const override {
    QSize size;
    for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
  }

 private:
  // Places the items (when `apply`) and gives the height they take.
  int place(const QRect& rect, bool apply) const {
    // Collects items into a line and flushes it when the next one no longer fits. With a width of
    // 300, a spacing of 8 and items 120 and 200 wide, 120 + 8 + 200 = 328 is too much: the first
    // is centred at x = 90 and the second on the next line at x = 50. If both are 20 high, the
    // height is 20 + 8 + 20 = 48.
    int y = rect.y();
    QList<QLayoutItem*> line;
    int lineWidth = 0;
    int lineHeight = 0;
    const auto flush = [&] {
      if (line.isEmpty()) return;
      // A line wider than the rectangle starts at the left edge instead of to the left of it.
      int x = rect.x() + std::max(0, (rect.width() - lineWidth) / 2);
      for (QLayoutItem* item : line) {
        const QSize hint = item->sizeHint();
        // Lower items are centred on the height of their line.
        if (apply) item->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), hint));
        x += hint.width() + horizontalSpacing_;
      }
      y += lineHeight + verticalSpacing_;
      line.clear();
      lineWidth = 0;
      lineHeight = 0;
    };
    for (QLayoutItem* item : items_) {
      // Items of hidden widgets are empty and take neither room nor spacing.
      if (item->isEmpty()) continue;
      const QSize hint = item->sizeHint();
      // The first item of a line is accepted however wide it is, so an item that is too wide gets
      // a line to itself.
      if (!line.isEmpty() && lineWidth + horizontalSpacing_ + hint.width() > rect.width()) flush();
      lineWidth += (line.isEmpty() ? 0 : horizontalSpacing_) + hint.width();
      lineHeight = std::max(lineHeight, hint.height());
      line.append(item);
    }
    flush();
    // Takes off the spacing that flush() added below the last line. Without items that would be
    // negative, hence the lower bound of 0.
    return std::max(0, y - verticalSpacing_ - rect.y());
  }

  QList<QLayoutItem*> items_;
  int horizontalSpacing_;
  int verticalSpacing_;
};

// The border is 1px with and without focus, so the text does not shift when a field is entered.
QString fieldStyle(const QColor& focus) {
  return QString(
             "QLineEdit { background: #F5F5F5; border: 1px solid #E0E0E0; border-radius: 8px;"
             " padding: 10px 12px; font-size: 15px; color: #1C1B1F; }"
             "QLineEdit:focus { border: 1px solid %1; }")
      .arg(focus.name());
}

// Keep the text colour in the form "color: #rrggbb": rebuild() recolours the two "forgot" links by
// replacing exactly that pattern in the style sheet.
QPushButton* linkButton(const QString& caption, const QColor& color, int size = 14) {
  auto* button = new QPushButton(caption);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QString("QPushButton { border: none; color: %1; font-size: %2px; text-decoration: underline;"
                                " padding: 2px; background: transparent; }"
                                "QPushButton:pressed { background: rgba(0,0,0,0.08); }")
                            .arg(color.name())
                            .arg(size));
  setAccessibleRole(button, QAccessible::Link);
  return button;
}

}  // namespace

// ---------------------------------------------------------------- the hero

SlideshowHero::SlideshowHero(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
  setObjectName("SlideshowHero");
  animation_->setDuration(500);
  animation_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // A position in pages, with fractions: 1.5 shows the right half of slide 1 and the left half
    // of slide 2.
    offset_ = v.toDouble();
    update();
  });
}

int SlideshowHero::slideCount() const { return static_cast<int>(slides_.size()); }
bool SlideshowHero::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

// Reads the brand afresh. The slide on show keeps its index if the new list is long enough;
// otherwise the first slide is shown.
void SlideshowHero::refresh(bool phone) {
  phone_ = phone;
  BrandPtr brand = currentBrand();
  slides_.clear();
  primary_ = brandPrimary();
  logoPath_ = brand ? brand->logoAssetPath() : QString("assets/svg/corvane/logo.svg");
  const Json slides = brand ? brand->slideshow() : Json::array();
  for (const Json& s : slides) slides_.append(Slide{text(s, "image"), text(s, "heading"), text(s, "subtext")});
  printLine("Current brand: " + (brand ? brand->id : QString("null")));
  printLine("Slideshow data: " + QString::fromStdString(slides.dump()));
  printLine(QString("Slides count: %1").arg(slides_.size()));
  // paintSlide() indexes the list unchecked, and the timer and the swipes count on from current_,
  // so it is brought into range as soon as the list has changed.
  if (current_ >= slideCount()) current_ = 0;
  offset_ = current_;
  update();
}

// The page must lie between 0 and slideCount() - 1; the callers here clamp or wrap it beforehand.
void SlideshowHero::animateToPage(int page) {
  if (slides_.isEmpty()) return;
  animation_->stop();
  // Starts from the position on screen and not from current_, so a change in mid-animation goes on
  // without a jump.
  animation_->setStartValue(offset_);
  animation_->setEndValue(double(page));
  // Set at the start of the movement: the dots mark the new slide at once, and the next step
  // counts from the target.
  current_ = page;
  animation_->start();
  if (onPageChanged) onPageChanged(page);
}

void SlideshowHero::paintSlide(QPainter& painter, int index, const QRectF& area) {
  const Slide& slide = slides_[index];
  painter.save();
  // The picture is scaled to cover the area and would otherwise spill over the neighbouring slide.
  painter.setClipRect(area);
  QSvgRenderer renderer(":/" + slide.image);
  if (renderer.isValid()) {
    QSizeF size = renderer.defaultSize();
    // Fills the area and lets the surplus be cut off: a 1600 x 900 picture in a 400 x 400 area
    // becomes about 711 x 400, centred, with both sides clipped.
    size.scale(area.size(), Qt::KeepAspectRatioByExpanding);
    renderer.render(&painter, QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size));
  } else {
    // Without a usable picture the brand colour is the background; shade and texts are drawn over
    // it as usual.
    painter.fillRect(area, primary_);
  }
  // Darkens towards the bottom, up to 153 / 255 = 60 % black, so the white texts stand out from a
  // light picture.
  QLinearGradient shade(area.topLeft(), area.bottomLeft());
  shade.setColorAt(0, QColor(0, 0, 0, 0));
  shade.setColorAt(1, QColor(0, 0, 0, 153));
  painter.fillRect(area, shade);

  const double side = phone_ ? 20 : 40;
  const double bottom = phone_ ? 30 : 60;
  QFont headingFont = font();
  headingFont.setPixelSize(phone_ ? 24 : 36);
  headingFont.setBold(true);
  QFont subFont = font();
  subFont.setPixelSize(phone_ ? 14 : 18);
  const double width = area.width() - 2 * side;
  // Measured in a box far taller than needed, so that the result is the real height of the wrapped
  // text at this width.
  const QRectF subBox =
      QFontMetricsF(subFont).boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap, slide.subtext);
  const QRectF headBox =
      QFontMetricsF(headingFont).boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap, slide.heading);
  // The texts are stacked upwards from the bottom edge. On a phone with the bottom at 300, a
  // subtext 20 high starts at 300 - 30 - 20 = 250, and a heading 29 high at 250 - 8 - 29 = 213, so
  // longer texts grow upwards.
  const double subTop = area.bottom() - bottom - subBox.height();
  const double headTop = subTop - 8 - headBox.height();
  painter.setPen(Qt::white);
  painter.setFont(headingFont);
  painter.drawText(QRectF(area.left() + side, headTop, width, headBox.height()), Qt::TextWordWrap, slide.heading);
  painter.setFont(subFont);
  painter.drawText(QRectF(area.left() + side, subTop, width, subBox.height()), Qt::TextWordWrap, slide.subtext);
  painter.restore();
}

void SlideshowHero::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  if (slides_.isEmpty()) {
    painter.fillRect(area, primary_);
    QSvgRenderer logo(":/" + logoPath_);
    if (logo.isValid()) {
      QSizeF size = logo.defaultSize();
      // The width limit is so generous that in practice the height decides: a 300 x 150 logo
      // becomes 200 x 100.
      size.scale(QSizeF(10000, 100), Qt::KeepAspectRatio);
      logo.render(&painter, QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size));
    }
    return;
  }
  for (int i = 0; i < slides_.size(); ++i) {
    // With an offset of 1.25 and a width of 400, slide 1 lies at -100 and slide 2 at 300. Slides 0
    // and 3 come out at -500 and 700, fully outside, and are skipped.
    const double x = (i - offset_) * area.width();
    if (x <= -area.width() || x >= area.width()) continue;
    paintSlide(painter, i, area.translated(x, 0));
  }
  if (slides_.size() > 1) {
    const double dot = 8, gap = 4;
    // Each dot takes 8 plus 4 on either side, so three dots need 48. The first starts 20 left of
    // the centre and the last ends 20 right of it.
    const double total = slides_.size() * (dot + 2 * gap);
    double x = area.center().x() - total / 2 + gap;
    const double y = area.bottom() - 20 - dot;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < slides_.size(); ++i) {
      painter.setBrush(i == current_ ? QColor(Qt::white) : QColor(255, 255, 255, 128));
      painter.drawEllipse(QRectF(x, y, dot, dot));
      x += dot + 2 * gap;
    }
  }
}

void SlideshowHero::mousePressEvent(QMouseEvent* event) { pressAt_ = event->position().toPoint(); }

void SlideshowHero::mouseReleaseEvent(QMouseEvent* event) {
  const int dx = event->position().toPoint().x() - pressAt_.x();
  // Less than 30 pixels sideways counts as a click and not as a swipe.
  if (qAbs(dx) < 30 || slides_.isEmpty()) return;
  // Dragging to the left brings the next slide. Swipes stop at the first and last slide, while the
  // timer wraps around.
  const int next = dx < 0 ? qMin(current_ + 1, slideCount() - 1) : qMax(current_ - 1, 0);
  if (next != current_) animateToPage(next);
}

void SlideshowHero::wheelEvent(QWheelEvent* event) {
  // Only sideways scrolling turns slides; a plain vertical wheel has no effect here.
  const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : 0;
  // One gesture can send a whole run of wheel events. Ignoring them during the animation keeps it
  // to one slide at a time.
  if (delta == 0 || slides_.isEmpty() || isAnimating()) return;
  const int next = delta < 0 ? qMin(current_ + 1, slideCount() - 1) : qMax(current_ - 1, 0);
  if (next != current_) animateToPage(next);
}

// ---------------------------------------------------------------- the page

AppLoginResponsive::AppLoginResponsive(PackageInfo info, QWidget* parent)
    : QWidget(parent), packageInfo(std::move(info)), _biometricService(webContext().biometricService()) {
  setObjectName("AppLoginResponsive");
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);

  // Both fields are created without a parent; buildForm() puts them in the form's layout, which
  // gives them one.
  _usernameController = new QLineEdit();
  _usernameController->setObjectName("UsernameField");
  _usernameController->setAccessibleName("Username");
  _usernameController->setPlaceholderText("This could be your email address.");
  _passwordController = new QLineEdit();
  _passwordController->setObjectName("PasswordField");
  _passwordController->setAccessibleName("Password");
  _passwordController->setEchoMode(QLineEdit::Password);

  hero_ = new SlideshowHero(this);
  hero_->onPageChanged = [](int) {};
  buildForm();

  // Follow sign-outs (the page resets its theme and biometric offer); keep the
  // package information in the web context.
  connect(&webContext().auth(), &AuthSession::signedOut, this, [this] {
    // setTheme() ends in rebuild(), so the parts drawn from the brand are renewed as well.
    setTheme(webContext().appPreferences.theme());
    checkBiometricAvailability();
  });
  // Biometric sign-in belongs to the host its credentials were stored for: the button
  // follows a switch of host (environment or brand selector) at once.
  connect(&webContext().environment(), &Environment::apiBaseUrlChanged, this, [this] { checkBiometricAvailability(); });
  // A token pair belongs to the host its request went to: while a sign-in, a refresh
  // or a password reset runs, the host cannot be switched here.
  connect(&webContext().auth(), &AuthSession::tokenRequestRunningChanged, this, [this] { updateHostControls(); });
  webContext().setPackageInfo(packageInfo);
  setDefaults();
  // Asked again after 100 ms: an answer that comes before the platform is ready would
  // otherwise hide the biometric button until the next sign-out.
  checkBiometricAvailability();
  QPointer<AppLoginResponsive> self(this);
  QTimer::singleShot(100, [self] {
    if (self) self->checkBiometricAvailability();
  });
  _startSlideshow();
  // Comes last because it needs the form's widgets and the hero to exist.
  rebuild();
}

AppLoginResponsive::~AppLoginResponsive() = default;

int AppLoginResponsive::currentSlide() const { return hero_->currentSlide(); }

// Called once, by the constructor. Texts and colours that follow the brand are left blank or
// provisional here and are set by rebuild(), which can run many times.
void AppLoginResponsive::buildForm() {
  formScroll_ = new QScrollArea(this);
  formScroll_->setObjectName("SignInForm");
  formScroll_->setWidgetResizable(true);
  formScroll_->setFrameShape(QFrame::NoFrame);
  formScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The fields and buttons take the focus; the form's scroll area follows them.
  formScroll_->setFocusPolicy(Qt::NoFocus);
  auto* holder = new QWidget();
  holder->setAutoFillBackground(true);
  holder->setPalette(palette());
  auto* outer = new QVBoxLayout(holder);
  // Keeps the holder at least as tall as its content, so a low window scrolls the form instead of
  // squeezing it.
  outer->setSizeConstraint(QLayout::SetMinimumSize);
  // Together with the stretch below the column, this centres the form vertically while there is
  // room to spare.
  outer->addStretch(1);
  formColumn_ = new QWidget();
  formColumn_->setMaximumWidth(400);
  formLayout_ = new QVBoxLayout(formColumn_);
  formLayout_->setSpacing(0);
  outer->addWidget(formColumn_, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  formScroll_->setWidget(holder);

  // The text logo doubles as the hidden environment selector (ten taps within 3 s);
  // choosing an environment rebuilds the form so that the version line names it.
  environmentSelector_ = new EnvironmentSelector(10, std::chrono::seconds(3), [this] { rebuild(); });
  logo_ = environmentSelector_;
  formLayout_->addWidget(logo_, 0, Qt::AlignHCenter);
  formLayout_->addSpacing(20);
  formLayout_->addWidget(makeLabel("Welcome back! Log in to your account.", "color: grey; font-size: 16px;"));
  formLayout_->addSpacing(24);
  _usernameController->setFixedHeight(44);
  _passwordController->setFixedHeight(44);
  for (auto [field, caption] :
       {std::pair{_usernameController, "Username"}, std::pair{_passwordController, "Password"}}) {
    auto* label = new QLabel(caption);
    label->setStyleSheet("color: #49454F; font-size: 13px;");
    formLayout_->addWidget(label);
    formLayout_->addSpacing(4);
    formLayout_->addWidget(field);
    formLayout_->addSpacing(field == _usernameController ? 16 : 8);
  }
  // Only kept in the state; nothing reads it yet.
  rememberMe_ = new QCheckBox("Remember me");
  rememberMe_->setObjectName("RememberMe");
  connect(rememberMe_, &QCheckBox::toggled, this, [this](bool on) { _rememberMe = on; });
  formLayout_->addWidget(rememberMe_);
  formLayout_->addSpacing(16);
  // The same amber for every brand.
  loginButton_ = new QPushButton("Log in");
  loginButton_->setObjectName("LoginButton");
  loginButton_->setFixedHeight(50);
  loginButton_->setCursor(Qt::PointingHandCursor);
  // The caption turns transparent when the button is disabled, which leaves the place free for the
  // ring that setBusy() puts there.
  loginButton_->setStyleSheet(QString("QPushButton { background: %1; color: black; font-size: 18px; font-weight: 600;"
                                      " border: none; border-radius: 8px; }"
                                      "QPushButton:pressed { background: #E5A70F; }"
                                      "QPushButton:disabled { background: #FDE3A0; color: transparent; }")
                                  .arg(kAmber.name()));
  connect(loginButton_, &QPushButton::clicked, this, [this] { _performLogin(); });
  formLayout_->addWidget(loginButton_);
  // Shown only while biometric sign-in is enabled and the device can check it
  // (rebuild() follows the latest answer).
  biometricButton_ = new QPushButton(" Sign in with Biometric");
  biometricButton_->setObjectName("BiometricButton");
  biometricButton_->setFixedHeight(50);
  biometricButton_->setCursor(Qt::PointingHandCursor);
  connect(biometricButton_, &QPushButton::clicked, this, [this] { _performBiometricLogin(); });
  // The spacers above and below stay when the button is hidden, so 32 px then separate "Log in"
  // from the links.
  formLayout_->addSpacing(16);
  formLayout_->addWidget(biometricButton_);
  formLayout_->addSpacing(16);
  forgotRow_ = new QWidget();
  auto* forgot = new QHBoxLayout(forgotRow_);
  forgot->setContentsMargins(0, 0, 0, 0);
  forgot->setSpacing(0);
  forgot->addStretch();
  auto* forgotUser = linkButton("Forgot username", brandLink());
  forgotUser->setObjectName("ForgotUsername");
  auto* forgotPassword = linkButton("password?", brandLink());
  forgotPassword->setObjectName("ForgotPassword");
  // Both links open the same first reset page.
  for (QPushButton* b : {forgotUser, forgotPassword}) {
    connect(b, &QPushButton::clicked, this, [this] { Routes::push(this, routes::passwordResetMethod); });
  }
  forgot->addWidget(forgotUser);
  forgot->addWidget(makeLabel(" or ", "color: grey; font-size: 14px;"));
  forgot->addWidget(forgotPassword);
  forgot->addStretch();
  formLayout_->addWidget(forgotRow_);
  formLayout_->addSpacing(16);
  // The brand's wording, filled in by rebuild().
  registrationLine_ = makeLabel("", "font-size: 16px; color: #1C1B1F;");
  registrationLine_->setObjectName("RegistrationLine");
  formLayout_->addWidget(registrationLine_);
  formLayout_->addSpacing(8);
  // Shown enabled; there is no registration to open yet.
  auto* create = new QPushButton("Create account");
  create->setObjectName("CreateAccount");
  create->setFixedHeight(50);
  create->setCursor(Qt::PointingHandCursor);
  create->setStyleSheet(QString("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px;"
                                " color: #1C1B1F; font-size: 16px; font-weight: 600; }"
                                "QPushButton:pressed { background: #FCE7B5; }")
                            .arg(kPaleAmber.name(), kAmber.name()));
  formLayout_->addWidget(create);
  formLayout_->addSpacing(16);
  // Shown enabled, with nowhere to lead yet: one centred row that wraps where the form
  // is too narrow for both.
  auto* extras = new QWidget();
  extras->setObjectName("GuestLinks");
  auto* extrasLayout = new CentredWrapLayout(extras, 8, 8);
  const QColor blue(0xFF1976D2);
  for (const auto& [icon, caption] :
       {std::pair{"credit_card", "Pay bill as guest"}, std::pair{"people", "How to access family health"}}) {
    auto* item = new QWidget();
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(Icons::label(icon, 20, blue));
    row->addWidget(linkButton(caption, blue));
    item->setObjectName("GuestLink");
    extrasLayout->addWidget(item);
  }
  formLayout_->addWidget(extras);
  formLayout_->addSpacing(16);
  supportText_ = makeLabel("", "color: grey; font-size: 14px;");
  supportHours_ = makeLabel("", "color: grey; font-size: 14px;");
  formLayout_->addWidget(supportText_);
  formLayout_->addWidget(supportHours_);
  formLayout_->addSpacing(16);
  // Offered instead of the hidden environment selector when the brand selector is.
  switchBrand_ = new QPushButton();
  switchBrand_->setObjectName("SwitchBrand");
  switchBrand_->setAccessibleName("Switch Brand");
  {
    auto* pill = static_cast<QPushButton*>(switchBrand_);
    pill->setCursor(Qt::PointingHandCursor);
    pill->setFixedHeight(32);
    // A radius of 16 is half the fixed height of 32, which makes the ends fully round.
    pill->setStyleSheet(
        "QPushButton { background: #F1F1F1; border: 1px solid #BDBDBD; border-radius: 16px;"
        " padding: 0 12px; }"
        "QPushButton:pressed { background: #E0E0E0; }");
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(6);
    row->addWidget(Icons::label("business", 16, QColor(0x61, 0x61, 0x61)));
    auto* caption = new QLabel("Switch Brand");
    caption->setStyleSheet("font-size: 12px; font-weight: 500; color: #424242; background: transparent;");
    row->addWidget(caption);
    row->addWidget(Icons::label("arrow_drop_down", 18, QColor(0x61, 0x61, 0x61)));
    // A push button takes its size hint from its own text and icon, and this one has neither, so
    // the width comes from the row inside it.
    pill->setFixedWidth(row->sizeHint().width() + 8);
    connect(pill, &QPushButton::clicked, this, [this] { openBrandSelector(); });
  }
  formLayout_->addWidget(switchBrand_, 0, Qt::AlignHCenter);
  formLayout_->addSpacing(16);
  formLayout_->addWidget(makeLabel("By logging in, you agree to our Terms of Use and Digital Privacy Policy.",
                                   "color: grey; font-size: 12px;"));
  formLayout_->addSpacing(8);
  versionLine_ = makeLabel("", "color: grey; font-size: 12px;");
  versionLine_->setObjectName("VersionLine");
  formLayout_->addWidget(versionLine_);
}

// Brings the page in line with the current brand, theme and environment. It leaves the text in the
// two fields alone; refilling them is up to setDefaults().
void AppLoginResponsive::rebuild() {
  BrandPtr brand = currentBrand();
  const QColor primary = brandPrimary();
  // A new picture is made on each run, because setChild() deletes the one before.
  auto* picture = new SvgPicture(brand ? brand->logoTextAssetPath() : QString("assets/svg/corvane/logo-text-day.svg"));
  picture->setObjectName("SignInLogo");
  picture->setAccessibleName(brand ? brand->productName : QStringLiteral("Corvane"));
  if (picture->isValidPicture()) {
    picture->setHeightOnly(60);
    environmentSelector_->setChild(picture);
  } else {
    // The selector has not taken this picture over, so it is deleted by hand before the ring takes
    // its place.
    delete picture;
    environmentSelector_->setChild(new ProgressRing(primary, 24));
  }
  // A fixed height keeps the form from moving when the picture and the smaller ring change places.
  logo_->setFixedHeight(60);
  const bool brandSelectorOffered = webContext().brands().shouldShowBrandSelector();
  environmentSelector_->setActive(!brandSelectorOffered);
  _usernameController->setStyleSheet(fieldStyle(primary));
  // Every character of the password shows as "•", as on the reset screens.
  _passwordController->setStyleSheet(fieldStyle(primary) + "\nQLineEdit { lineedit-password-character: 8226; }");
  rememberMe_->setStyleSheet(
      QString("QCheckBox { font-size: 14px; color: #1C1B1F; }"
              "QCheckBox::indicator:checked { background: %1; border: 1px solid %1; border-radius: 2px; }")
          .arg(primary.name()));
  biometricButton_->setIcon(Icons::icon("fingerprint", 22, primary));
  biometricButton_->setStyleSheet(QString("QPushButton { background: white; border: 1px solid %1; border-radius: 8px;"
                                          " color: %1; font-size: 16px; }"
                                          "QPushButton:pressed { background: #F3F3F3; }"
                                          "QPushButton:disabled { color: #9E9E9E; border-color: #BDBDBD; }")
                                      .arg(primary.name()));
  biometricButton_->setVisible(_isBiometricAvailable);
  for (auto* link : forgotRow_->findChildren<QPushButton*>()) {
    // The pattern matches the text colour alone: the backgrounds in linkButton() are written as
    // "transparent" and rgba(), without a # value.
    link->setStyleSheet(
        link->styleSheet().replace(QRegularExpression("color: #[0-9a-fA-F]{6}"), "color: " + brandLink().name()));
  }
  const QString product = brand ? brand->productName : QString("Corvane");
  registrationLine_->setText(brand && brand->supportsRegistration() ? "New to " + product + "?"
                                                                    : "Don't have a " + product + " account?");
  supportText_->setText(brand ? brand->techSupportText() : QString("Call technical support at 1-800-555-0199"));
  supportHours_->setText(brand ? brand->techSupportHours()
                               : QString("Available Monday through Friday 7:00 AM - 8:00 PM"));
  switchBrand_->setVisible(brandSelectorOffered);
  updateVersionLine();
  // Goes by the width and not by layout_, which arrange() brings up to date only afterwards.
  hero_->refresh(width() < 600);
  arrange();
}

// Shows version and build number at once and adds the environment when its key arrives: "dev"
// appends a bullet and "DEV". An empty key leaves the short line.
void AppLoginResponsive::updateVersionLine() {
  const QString base = "Version " + webContext().version() + "-" + webContext().buildNumber();
  versionLine_->setText(base);
  // Each call makes the earlier ones outdated. If calls 1 and 2 are both waiting, the answer to 1
  // finds the counter at 2 and is dropped, so a slow old answer cannot overwrite a newer line.
  const int request = ++versionRequest_;
  QPointer<AppLoginResponsive> self(this);
  // Everything is passed as a parameter and nothing is captured: parameters are copied into the
  // coroutine's frame, whereas captures would be gone with the lambda object when this method
  // returns.
  auto environment = [](QPointer<AppLoginResponsive> self, int request, QString base) -> QCoro::Task<void> {
    auto ask = webContext().environment().environment();
    const QString key = co_await std::move(ask);
    if (!self || request != self->versionRequest_ || key.isEmpty()) co_return;
    self->versionLine_->setText(base + " \u2022 " + key.toUpper());
  };
  environment(self, request, base);
}

void AppLoginResponsive::arrange() {
  const int w = width();
  const int h = height();
  const int margin = w < 600 ? 20 : 40;
  formLayout_->setContentsMargins(margin, margin, margin, margin);
  // Has to agree with heroWidth below. A width of 1400 gives 700 for each side and 1000 gives 400
  // for the hero and 600 for the form; under 600 the form has the full width. Subtracting the
  // hero's share keeps both sums equal under integer division: 1201 splits into 600 and 601.
  const int formWidth = w < 600 ? w : (w > 1200 ? w - w / 2 : w - w * 2 / 5);
  // Room for the scroll bar is set aside whether or not it shows. Sideways scrolling is off, so a
  // column that reached under the bar would be cut off.
  formColumn_->setFixedWidth(qMin(400, formWidth - formScroll_->verticalScrollBar()->sizeHint().width()));
  if (w < 600) {
    // A phone needs more than 750 in height for the hero: at 800 it gets 320 and the form 480,
    // while at exactly 750 the form stands alone.
    if (h > 750) {
      layout_ = Layout::phoneWithHero;
      const int heroHeight = h * 2 / 5;
      hero_->setGeometry(0, 0, w, heroHeight);
      hero_->show();
      formScroll_->setGeometry(0, heroHeight, w, h - heroHeight);
    } else {
      layout_ = Layout::phoneFormOnly;
      hero_->hide();
      formScroll_->setGeometry(0, 0, w, h);
    }
  } else {
    layout_ = Layout::wide;
    const int heroWidth = w > 1200 ? w / 2 : w * 2 / 5;
    hero_->setGeometry(0, 0, heroWidth, h);
    hero_->show();
    formScroll_->setGeometry(heroWidth, 0, w - heroWidth, h);
  }
}

void AppLoginResponsive::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // An event handler: nothing may be thrown back into the event loop.
  try {
    // Read first, because arrange() overwrites layout_.
    const bool wasPhone = layout_ != Layout::wide;
    arrange();
    // The hero's text sizes and margins depend on phone or wide, so it is refreshed only when that
    // changes and not on every step of a resize.
    if (wasPhone != (layout_ != Layout::wide)) hero_->refresh(layout_ != Layout::wide);
  } catch (const std::exception& e) {
    clog.exceptionError("Error laying out the sign-in page", e);
  }
  checkBiometricAvailability();
}

void AppLoginResponsive::_startSlideshow() {
  BrandPtr brand = currentBrand();
  slideshowCount_ = brand ? static_cast<int>(brand->slideshow().size()) : 0;
  // With fewer than two slides there is nothing to turn to, and no timer is created.
  if (slideshowCount_ < 2) return;
  _slideshowTimer = new QTimer(this);
  _slideshowTimer->setInterval(5000);
  connect(_slideshowTimer, &QTimer::timeout, this, &AppLoginResponsive::slideshowTick);
  _slideshowTimer->start();
}

void AppLoginResponsive::slideshowTick() {
  // The timer keeps the count it started with; a brand chosen since with fewer slides
  // wraps at its own count, so the hero never moves past its last slide.
  const int count = std::min(slideshowCount_, hero_->slideCount());
  // The hero is hidden in the form-only phone layout; the slide then stays where it is until the
  // hero shows again.
  if (count < 2 || hero_->isHidden()) return;
  // With three slides the step from slide 2 is (2 + 1) % 3 = 0, and the animation runs back across
  // slide 1 to get there.
  hero_->animateToPage((hero_->currentSlide() + 1) % count);
}

// Replaces whatever was typed; with no current brand both fields end up empty. It fills the form
// at the start and after a brand choice, and takes typed credentials out after a sign-in.
void AppLoginResponsive::setDefaults() {
  BrandPtr brand = currentBrand();
  _usernameController->setText(brand ? brand->defaultEmail() : QString());
  _passwordController->setText(brand ? brand->defaultPassword() : QString());
}

void AppLoginResponsive::openBrandSelector() {
  if (brandSelector_ && Navigator::isMounted(brandSelector_)) return;  // already open
  QPointer<AppLoginResponsive> self(this);
  // The type is spelled out because std::any keeps the exact type it is given: a bare lambda would
  // go in as its own type and could not be taken out as std::function<void()>.
  const std::function<void()> refill = [self] {
    if (self) self->setDefaults();
  };
  brandSelector_ = Routes::push(this, routes::brandSelector, std::any(refill));
  // Once the page has left the stack (a choice or the back control), show whatever
  // is current.
  auto watch = std::make_shared<QMetaObject::Connection>();
  *watch = connect(Navigator::of(brandSelector_), &Navigator::stackChanged, this, [this, watch] {
    // The signal tells of any change to the stack, so the handler waits until the selector page
    // itself is gone.
    if (brandSelector_ && Navigator::isMounted(brandSelector_)) return;
    // Without this, each opening of the selector would leave one more handler behind. The handle
    // is shared because connect() returns it only after the lambda has been made.
    disconnect(*watch);
    brandSelector_ = nullptr;
    rebuild();
  });
}

void AppLoginResponsive::setTheme(ColorTheme theme) {
  activeColorTheme = theme;
  rebuild();
}

// Several triggers start this, so more than one question can be open at a time; the answer that
// arrives last is the one that stays.
QCoro::Task<void> AppLoginResponsive::checkBiometricAvailability() {
  QPointer<AppLoginResponsive> self(this);
  auto ask = _biometricService.shouldShowBiometricLogin();
  const bool available = co_await std::move(ask);
  if (!self) co_return;
  // Kept as a flag besides the button's state, because rebuild() sets the visibility from it.
  self->_isBiometricAvailable = available;
  self->biometricButton_->setVisible(available);
}

void AppLoginResponsive::showMessage(const QString& message) {
  // After a wait the page may no longer be on show; the message is then dropped.
  if (Navigator::isMounted(this) || isVisible()) WebContext::showSnackbar(this, message);
}

void AppLoginResponsive::updateHostControls() {
  // busy_ also covers the steps before and after the request, such as loading stored tokens, while
  // the session's flag covers requests that this page did not start.
  const bool locked = busy_ || webContext().auth().isTokenRequestRunning();
  // Equal values mean that the state is about to change, so the effect is created or removed once
  // and not on every call.
  if (switchBrand_->isEnabled() == locked) {
    // Faded while it cannot be used (its labels keep their own colours).
    if (locked) {
      auto* fade = new QGraphicsOpacityEffect(switchBrand_);
      fade->setOpacity(0.45);
      switchBrand_->setGraphicsEffect(fade);
    } else {
      // Removing the effect this way also deletes it; the widget owns it.
      switchBrand_->setGraphicsEffect(nullptr);
    }
  }
  switchBrand_->setEnabled(!locked);
  environmentSelector_->setEnabled(!locked);
}

void AppLoginResponsive::setBusy(bool busy) {
  busy_ = busy;
  loginButton_->setEnabled(!busy);
  biometricButton_->setEnabled(!busy);
  updateHostControls();
  // Removed in either case, so two calls with true in a row still leave a single ring.
  if (auto* ring = loginButton_->findChild<ProgressRing*>()) delete ring;
  if (busy) {
    auto* ring = new ProgressRing(Qt::black, 22, loginButton_);
    // The button has no layout, so the ring is centred by hand: in a button of 360 x 50 it lands
    // at 169, 14.
    ring->move((loginButton_->width() - 22) / 2, (loginButton_->height() - 22) / 2);
    ring->show();
  }
}

// Tries a stored refresh token if the form is empty, then the typed credentials, and launches the
// dashboard when one of them succeeds. The exits before that call setBusy(false), unless the page
// is gone; without it the buttons would stay locked.
QCoro::Task<void> AppLoginResponsive::_performLogin() {
  if (busy_) co_return;  // one sign-in at a time
  QPointer<AppLoginResponsive> self(this);
  // Set before the first wait, so a second click finds busy_ and returns.
  setBusy(true);
  // Copied before the waits: the values at the moment of the click count, and they are needed
  // again after setDefaults() has replaced the fields' contents.
  const QString userName = _usernameController->text();
  const QString password = _passwordController->text();
  bool byRefresh = false;
  // Trouble with the stored tokens does not end the sign-in: byRefresh stays false and the typed
  // credentials are tried next.
  try {
    // The stored tokens first: a valid refresh token may sign in without the form.
    auto load = webContext().loadTokensFromPreferences();
    co_await std::move(load);
    auto coordinates = webContext().loadCoordinates();
    co_await std::move(coordinates);
    // Only when nothing was typed: typed credentials are what the user asked for. A
    // refresh token the server refused is forgotten.
    if (userName.isEmpty() && password.isEmpty() && webContext().refreshToken.isValid()) {
      auto refresh = webContext().refreshLogin();
      byRefresh = co_await std::move(refresh);
      if (!byRefresh) webContext().clearTokensFromPreferences();
    }
  } catch (const std::exception& e) {
    clog.exceptionError("Error restoring the stored sign-in", e);
  }
  if (!self) co_return;
  // Empty fields are reported only here, because an empty form is acceptable as long as a refresh
  // token can do the work.
  if (!byRefresh) {
    if (userName.isEmpty()) {
      setBusy(false);
      showMessage("Email address is required");
      co_return;
    }
    if (password.isEmpty()) {
      setBusy(false);
      showMessage("Password is required");
      co_return;
    }
    auto login = webContext().loginWithOutcome(userName, password);
    const SignInOutcome outcome = co_await std::move(login);
    if (!self) co_return;
    if (outcome != SignInOutcome::signedIn) {
      setBusy(false);
      // A refusal is the only failure that is about the credentials.
      showMessage(signInFailureMessage(outcome));
      co_return;
    }
  }
  // The typed credentials leave the form at once; the dashboard keeps them just long
  // enough to offer biometric sign-in, which only a password sign-in can set up.
  setDefaults();
  if (!byRefresh) webContext().setBiometricSetupInfo(userName, password);
  // Unlocked before the launch, so the page can be used again if the launch fails.
  setBusy(false);
  try {
    auto launch = webContext().launchDashboard(this);
    co_await std::move(launch);
  } catch (const std::exception&) {
    // A launch can fail after the page has gone, so the guarded pointer is checked before the
    // message.
    if (self) showMessage("Error launching dashboard");
  }
}

// Takes the credentials from the biometric service and not from the form, and does not try a
// refresh token. The form's fields are neither read nor changed.
QCoro::Task<void> AppLoginResponsive::_performBiometricLogin() {
  if (busy_) co_return;
  QPointer<AppLoginResponsive> self(this);
  setBusy(true);
  auto check = _biometricService.biometricLogin();
  const QVariantMap result = co_await std::move(check);
  if (!self) co_return;
  // A key missing from the map gives an invalid QVariant, which reads as false, so an incomplete
  // result counts as a failure.
  if (!result.value("success").toBool()) {
    setBusy(false);
    const QString message = result.value("message").toString();
    showMessage(message.isEmpty() ? QString("Biometric authentication failed") : message);
    co_return;
  }
  auto coordinates = webContext().loadCoordinates();
  co_await std::move(coordinates);
  auto login = webContext().loginWithOutcome(result.value("username").toString(), result.value("password").toString());
  const SignInOutcome outcome = co_await std::move(login);
  if (!self) co_return;
  // Unlocked ahead of the branches below, so a success, a refusal and other failures alike leave
  // the page usable.
  setBusy(false);
  if (outcome == SignInOutcome::signedIn) {
    try {
      auto launch = webContext().launchDashboard(this);
      co_await std::move(launch);
    } catch (const std::exception&) {
      if (self) showMessage("Error launching dashboard");
    }
    co_return;
  }
  // Only a refusal by the server switches biometric sign-in off; any other failure
  // says what happened and leaves it on for the next try.
  if (outcome != SignInOutcome::refused) {
    showMessage(signInFailureMessage(outcome));
    co_return;
  }
  // Shown before the wait, so the user does not have to wait for the service to finish first.
  showMessage("Authentication failed. Please login with password.");
  auto disable = _biometricService.disableBiometric();
  co_await std::move(disable);
  if (!self) co_return;
  // The flag goes down together with the button; otherwise the next rebuild() would show the
  // button again.
  _isBiometricAvailable = false;
  biometricButton_->setVisible(false);
}

}  // namespace corvane
