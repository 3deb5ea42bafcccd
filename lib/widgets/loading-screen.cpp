/*
 * Builds a page of a title bar over a centred body and paints the body's spinner by hand. Colours
 * and texts are read once, in the constructor. The spinner's timer merely asks for repaints; each
 * paint works out the arc from a running clock, so no animation state is carried from frame to
 * frame.
 */
#include "loading-screen.h"

#include "utilities/app-config.h"
#include "utilities/text-styles.h"
#include "widgets/page-parts.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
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
    // About 60 repaints a second. The timer is not started here but by showEvent, so a hidden
    // spinner costs no wake-ups.
    timer_.setInterval(16);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { update(); });
    // Hiding does not reset this clock, so a spinner shown again takes up the phase that the time
    // since construction gives.
    clock_.start();
  }

 protected:
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double stroke = 4;
    // A pen is centred on its outline, so the ring is inset by half the stroke, 2 pixels on each
    // side; otherwise the outer half would be cut off at the widget's edge.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(trackColor_, stroke));
    painter.drawEllipse(ring);
    // One cycle: the arc grows from 10 to 270 degrees and shrinks again while turning.
    // It starts well grown, so that even the first frame shows a clear arc.
    const double t = std::fmod(0.6 + clock_.elapsed() / 1333.0, 2.0);
    // Folds t, which runs from 0 to 2 in about 2.7 seconds, into a rise and a fall: 0.6 stays 0.6,
    // while 1.5 becomes 0.5 on the way back.
    const double grow = t < 1 ? t : 2 - t;
    // The cosine eases both ends: grow 0 gives 10 degrees, 0.5 gives 140 and 1 gives 270. The
    // first frame, at 0.6, spans about 180.
    const double span = 10 + 260 * (0.5 - 0.5 * std::cos(grow * M_PI));
    // 0.3 degrees a millisecond is a full turn in 1.2 seconds, starting at the top. Qt counts
    // angles anticlockwise, so subtracting turns the arc clockwise.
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

}  // namespace

LoadingScreen::LoadingScreen(QString message, QString title, QWidget* parent)
    : QWidget(parent), message(std::move(message)), title(std::move(title)) {
  setObjectName("LoadingScreen");
  const auto colors = AppConfig::colors();
  fillWith(this, colors->backgroundColor);
  // A centred label in the text colour at `fontSize`.
  auto centredLabel = [&colors](const QString& text, const char* name, double fontSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Keeps a text that contains markup characters as written instead of having it rendered as
    // rich text.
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
  // The `this->` matters: the parameter of the same name was moved from in the initialiser list.
  barLayout->addWidget(centredLabel(this->title, "LoadingScreen.title", TextTheme::standard().titleLarge, appBar));
  layout->addWidget(appBar);

  auto* body = new QWidget(this);
  body->setObjectName("LoadingScreen.body");
  auto* column = columnLayoutOf(body, QMargins(16, 16, 16, 16));
  // This stretch and the equal one after the message share the spare height, which keeps the group
  // in the vertical middle.
  column->addStretch(1);
  column->addWidget(new ProgressSpinner(colors->textColor, colors->backgroundColor, body), 0, Qt::AlignHCenter);
  column->addSpacing(20);
  auto* messageLabel = centredLabel(this->message, "LoadingScreen.message", TextTheme::standard().bodyMedium, body);
  messageLabel->setWordWrap(true);
  column->addWidget(messageLabel);
  column->addStretch(1);
  layout->addWidget(body, 1);
}

}  // namespace corvane
