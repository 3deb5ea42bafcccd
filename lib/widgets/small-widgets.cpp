/*
 * Builds and paints the loading screen, the avatars, a label chip and a tab icon. The avatars
 * share AvatarPicture, which holds either a bitmap or an SVG renderer; SquareAvatar and
 * CircularAvatar set their own size and call paintPicture from paintEvent with a box and a clip
 * shape. An SVG asset is ready at construction, while a network picture arrives later through a
 * coroutine, and a failure of either leads to useFallback. Palette colours are read while a widget
 * is built, so a later palette change needs new widgets; only the avatars' dark-theme dimming is
 * looked up at each paint.
 */
#include "small-widgets.h"

#include "net/http-client.h"
#include "net/picture-loader.h"
#include "utilities/app-log.h"
#include "utilities/color-theme.h"
#include "widgets/page-parts.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QCoroCore>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>

#include <cmath>

namespace corvane {

namespace {

// An indeterminate circular progress spinner: an arc that grows, shrinks and turns
// over a track circle. It animates only while it is shown.
class ProgressSpinner : public QWidget {
 public:
  ProgressSpinner(QColor color, QColor trackColor, QWidget* parent)
      : QWidget(parent), color_(std::move(color)), trackColor_(std::move(trackColor)) {
    setObjectName("LoadingScreen.spinner");
    setFixedSize(36, 36);
    setAttribute(Qt::WA_TranslucentBackground);
    // About 60 frames a second. A tick only asks for a repaint: the angles come from clock_, so
    // late or dropped ticks make the motion coarser but not slower.
    timer_.setInterval(16);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { update(); });
    clock_.start();
  }

 protected:
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double stroke = 4;
    // The pen is centred on the ellipse's outline, so the ring is inset by half the stroke;
    // otherwise the outer 2 pixels would be cut off at the widget's edge.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(trackColor_, stroke));
    painter.drawEllipse(ring);
    // One cycle: the arc grows from 10 to 270 degrees and shrinks again while turning.
    // It starts well grown, so that even the first frame shows a clear arc.
    const double t = std::fmod(0.6 + clock_.elapsed() / 1333.0, 2.0);
    // t runs from 0 to 2 in about 2.7 seconds, and grow folds it into 0 to 1 and back. At the
    // first frame t is 0.6, so the span is 10 + 260 * 0.65, about 180 degrees.
    const double grow = t < 1 ? t : 2 - t;
    const double span = 10 + 260 * (0.5 - 0.5 * std::cos(grow * M_PI));
    // Qt measures angles counterclockwise from 3 o'clock, so 90 is the top and subtracting turns
    // clockwise. At 0.3 degrees per millisecond one turn takes 1.2 seconds.
    const double start = 90 - std::fmod(clock_.elapsed() * 0.3, 360.0);
    QPen pen(color_, stroke);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // drawArc takes sixteenths of a degree; the negative span draws clockwise from the start.
    painter.drawArc(ring, static_cast<int>(start * 16), static_cast<int>(-span * 16));
  }

 private:
  QColor color_;
  QColor trackColor_;
  QTimer timer_;
  QElapsedTimer clock_;
};

// Where `source` of `sourceSize` lands to cover `target` (centred, cropped).
QRectF coverRect(const QSizeF& sourceSize, const QRectF& target) {
  // A source without a width or height would divide by zero below, so the target itself is used.
  if (sourceSize.isEmpty()) return target;
  // The larger ratio fills both directions and lets the other one overflow. For 200 by 100 into a
  // 50 by 50 target at the origin, the scale is 0.5, the result 100 by 50 at x = -25, and the
  // caller's clip cuts 25 off each side.
  const double scale = std::max(target.width() / sourceSize.width(), target.height() / sourceSize.height());
  const QSizeF drawn = sourceSize * scale;
  return QRectF(target.center().x() - drawn.width() / 2, target.center().y() - drawn.height() / 2, drawn.width(),
                drawn.height());
}

}  // namespace

// ---- LoadingScreen ----

LoadingScreen::LoadingScreen(QString message, QString title, QWidget* parent)
    : QWidget(parent), message(std::move(message)), title(std::move(title)) {
  setObjectName("LoadingScreen");
  const auto colors = AppConfig::colors();
  fillWith(this, colors->backgroundColor);
  // A centred label in the text colour at `fontSize`.
  auto centredLabel = [&colors](const QString& text, const char* name, double fontSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    TextStyle style;
    style.color = colors->textColor;
    style.fontSize = fontSize;
    style.applyTo(label);
    label->setAlignment(Qt::AlignCenter);
    return label;
  };

  auto* layout = columnLayoutOf(this);

  auto* appBar = new QWidget(this);
  appBar->setObjectName("LoadingScreen.appBar");
  appBar->setFixedHeight(56);
  fillWith(appBar, colors->backgroundColor);
  auto* barLayout = new QHBoxLayout(appBar);
  barLayout->setContentsMargins(16, 0, 16, 0);
  // Read through this->, because the constructor's parameter of the same name has already been
  // moved from. The same holds for the message below.
  barLayout->addWidget(centredLabel(this->title, "LoadingScreen.title", TextTheme::standard().titleLarge, appBar));
  layout->addWidget(appBar);

  auto* body = new QWidget(this);
  body->setObjectName("LoadingScreen.body");
  auto* column = columnLayoutOf(body, QMargins(16, 16, 16, 16));
  // This stretch and the equal one after the message share the spare height, which keeps the
  // spinner and text centred vertically.
  column->addStretch(1);
  column->addWidget(new ProgressSpinner(colors->textColor, colors->backgroundColor, body), 0, Qt::AlignHCenter);
  column->addSpacing(20);
  auto* messageLabel = centredLabel(this->message, "LoadingScreen.message", TextTheme::standard().bodyMedium, body);
  messageLabel->setWordWrap(true);
  column->addWidget(messageLabel);
  column->addStretch(1);
  // The only stretch factor in the outer column, so the body takes the height that the fixed bar
  // leaves.
  layout->addWidget(body, 1);
}

// ---- AvatarPicture ----

AvatarPicture::AvatarPicture(ImageSource image, QString fallbackAssetPath, QWidget* parent, double shownSide)
    : QWidget(parent),
      image_(std::move(image)),
      fallbackAssetPath_(std::move(fallbackAssetPath)),
      shownSide_(std::max(0.0, shownSide)) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Every kind other than svgAsset is treated as a network picture.
  if (image_.kind == ImageSource::Kind::svgAsset) {
    svg_ = new QSvgRenderer(image_.resourcePath(), this);
    if (!svg_->isValid()) useFallback();
  } else {
    startNetworkImage();
  }
}

AvatarPicture::~AvatarPicture() = default;

// Starts the load and returns at once; until the callback runs there is neither bitmap nor
// renderer, so paintPicture draws nothing. An invalid or disallowed URL goes to the fallback
// without a request.
void AvatarPicture::startNetworkImage() {
  const QUrl url(image_.path.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || !HttpClient::isAllowedUrl(url)) {
    useFallback();
    return;
  }
  loading_ = true;
  // The picture arrives later; a callback for an avatar that has gone is dropped.
  // Decoded for the screen's pixels, not the picture's: a large photo shrinks as it is read.
  const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  // Rounded up so that the picture is not decoded smaller than it is shown: a side of 45 at ratio
  // 1.5 is 67.5, which gives 68. A side of 0 gives an invalid QSize instead of 0 by 0.
  const int side = static_cast<int>(std::ceil(shownSide_ * ratio));
  const QSize shownSize = side > 0 ? QSize(side, side) : QSize();
  QCoro::connect(fetchPicture(image_.path, shownSize), this, [this](std::optional<QImage> picture) {
    // Cleared before either outcome, so that listeners of pictureChanged find the loading
    // finished.
    loading_ = false;
    if (!picture) {
      useFallback();
      return;
    }
    bitmap_ = std::move(*picture);
    update();
    emit pictureChanged();
  });
}

// Turns an exception from the load into an empty result, so the callback has one failure case to
// handle. The parameters are taken by value because the coroutine may be suspended after the
// caller's own strings have gone.
QCoro::Task<std::optional<QImage>> AvatarPicture::fetchPicture(QString url, QSize shownSize) {
  try {
    auto load = PictureLoader::load(url, shownSize);
    co_return co_await std::move(load);
  } catch (const std::exception&) {
    // The host only: a picture URL may carry signed query parameters.
    clog.warning("Profile picture from " + QUrl(url).host() + " not loaded");
    co_return std::nullopt;
  }
}

// Switches to the fallback asset for good: nothing here resets usingFallback_. The bitmap is
// cleared because paintPicture prefers it to the SVG, and the previous renderer is released before
// the pointer is replaced.
void AvatarPicture::useFallback() {
  usingFallback_ = true;
  bitmap_ = QImage();
  if (svg_) svg_->deleteLater();
  svg_ = new QSvgRenderer(":/" + fallbackAssetPath_, this);
  update();
  emit pictureChanged();
}

// Draws the bitmap if there is one, else a valid SVG, else nothing. Both are scaled to cover the
// target, so the clip must bound what hangs over its edges.
void AvatarPicture::paintPicture(QPainter& painter, const QRectF& target, const QPainterPath& clip) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Intersecting keeps a clip that the painter already had, instead of replacing it.
  painter.setClipPath(clip, Qt::IntersectClip);
  if (!bitmap_.isNull()) {
    painter.drawImage(coverRect(bitmap_.size(), target), bitmap_);
  } else if (svg_ && svg_->isValid()) {
    // The size given with the image describes that image only, so the fallback uses its own
    // default size for its aspect ratio.
    QSizeF source = (!usingFallback_ && image_.size.isValid() && !image_.size.isEmpty()) ? QSizeF(image_.size)
                                                                                         : QSizeF(svg_->defaultSize());
    svg_->render(&painter, coverRect(source, target));
    // The built-in pictures are light placeholders: dimmed on the dark theme's background.
    const bool placeholder = usingFallback_ || image_.kind == ImageSource::Kind::svgAsset;
    // The clip is still set here, so the dimming follows the avatar's shape and not the whole
    // rectangle. Alpha 150 of 255 is about 59 percent black.
    if (placeholder && currentColorTheme() == ColorTheme::dark) painter.fillRect(target, QColor(0, 0, 0, 150));
  }
  painter.restore();
}

// ---- SquareAvatar ----

SquareAvatar::SquareAvatar(ImageSource image, double size, QWidget* parent, QString fallbackAssetPath)
    : AvatarPicture(
          std::move(image),
          fallbackAssetPath.isEmpty() ? QStringLiteral("assets/svg/profile-square-doctor.svg") : fallbackAssetPath,
          parent, size),
      avatarSize(std::max(0.0, size)) {
  setObjectName("SquareAvatar");
  const auto colors = AppConfig::colors();
  decoration_.color = colors->avatarBackgroundColor;
  decoration_.borderRadius = cornerRadius;
  decoration_.shadows = {BoxShadow{colors->buttonPrimaryShadowColor(), QPointF(0, 1), 0, 1}};
  const QMarginsF m = decoration_.shadowMargins();
  // The widget is larger than the avatar by the shadow's margins, since a widget cannot paint
  // outside itself. boxRect must use the same margins, or the box and its shadow would be shifted
  // and cut.
  setFixedSize(qCeil(avatarSize + m.left() + m.right()), qCeil(avatarSize + m.top() + m.bottom()));
}

QRectF SquareAvatar::boxRect() const {
  const QMarginsF m = decoration_.shadowMargins();
  return QRectF(m.left(), m.top(), avatarSize, avatarSize);
}

void SquareAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box = boxRect();
  // The box and shadow go first; the picture then covers the background within the rounded
  // corners.
  decoration_.paint(painter, box);
  paintPicture(painter, box, decoration_.clipPath(box));
}

// ---- CircularAvatar ----

CircularAvatar::CircularAvatar(ImageSource image, double radius, QWidget* parent, QString fallbackAssetPath)
    : AvatarPicture(
          std::move(image),
          fallbackAssetPath.isEmpty() ? QStringLiteral("assets/svg/profile-circle-doctor.svg") : fallbackAssetPath,
          parent, 2 * radius),
      radius(std::max(0.0, radius)) {
  setObjectName("CircularAvatar");
  // Uses the member, which is held at 0 or above, and not the parameter: a radius of -5 gives a 0
  // by 0 widget.
  setFixedSize(qCeil(2 * this->radius), qCeil(2 * this->radius));
}

void CircularAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF circle(0, 0, 2 * radius, 2 * radius);
  QPainterPath clip;
  clip.addEllipse(circle);
  paintPicture(painter, circle, clip);
}

// ---- IndicatorChip ----

namespace {
struct ChipColors {
  QColor background, text, border;
};
ChipColors chipColors() {
  const auto colors = AppConfig::colors();
  return {colors->chipBackgroundColor, colors->chipTextColor, colors->chipBorderColor};
}
// Alpha is written from 0 to 255, as Qt style sheets accept it, unlike the 0 to 1 of web CSS.
QString cssColor(const QColor& c) {
  return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
}  // namespace

IndicatorChip::IndicatorChip(QString label, const TextTheme& theme, QWidget* parent)
    : QWidget(parent),
      label(std::move(label)),
      backgroundColor(chipColors().background),
      textColor(chipColors().text),
      borderColor(chipColors().border) {
  setObjectName("IndicatorChip");
  setAccessibleName(this->label);
  // The 6 pixels on the right lie outside the label's border and keep neighbouring chips apart.
  auto* layout = rowLayoutOf(this, QMargins(0, 0, 6, 0));
  auto* text = new QLabel(this->label, this);
  text->setTextFormat(Qt::PlainText);
  text->setObjectName("IndicatorChip.label");
  TextStyle style;
  style.fontSize = theme.labelSmall;
  style.fontWeight = theme.labelWeight;
  text->setFont(style.font(text->font()));
  text->setStyleSheet(QString("color: %1; background-color: %2; border: 1px solid %3; border-radius: 5px; "
                              "padding: 1px 2px;")
                          .arg(cssColor(textColor), cssColor(backgroundColor), cssColor(borderColor)));
  layout->addWidget(text);
  // Fixed both ways, so that a surrounding layout does not stretch the chip beyond its size hint.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// ---- TabSvg ----

namespace {
QColor tabColor(bool selected) {
  const auto colors = AppConfig::colors();
  return selected ? colors->tabSelectedColor : colors->tabUnselectedColor;
}
}  // namespace

// Both colours are looked up once here, so setSelected only has to choose between them.
TabSvg::TabSvg(const QString& assetPath, bool selected, QWidget* parent)
    : SvgPicture(assetPath, parent),
      selectedColor(tabColor(true)),
      unselectedColor(tabColor(false)),
      selected_(selected) {
  setObjectName("TabSvg");
  setHeightOnly(18);
  setTint(selected_ ? selectedColor : unselectedColor);
}

void TabSvg::setSelected(bool selected) {
  selected_ = selected;
  setTint(selected_ ? selectedColor : unselectedColor);
}

}  // namespace corvane
