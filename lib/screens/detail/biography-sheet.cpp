/*
 * Shows a biography document in a panel that slides over a dimmed host page, and stays in charge
 * of links, focus and closing until it is gone. The constructor builds the panel off the right
 * edge, open() slides it in, and dismiss() slides it out, emits dismissed() and deletes the sheet.
 * Both slides share animation_, which place() checks so that a host resize doesn't move the panel
 * in mid-slide. Clicked links pass through openLink(), which checks them before launching.
 */
#include "biography-sheet.h"

#include "platform/link-launcher.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/view-layout.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

// ---------------------------------------------------------------- BiographyView

BiographyView::BiographyView(QWidget* parent) : QTextBrowser(parent) {
  setObjectName("BiographyView");
  // With this off the browser doesn't navigate by itself; a click only emits anchorClicked, which
  // leads to openLink().
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setSearchPaths({});
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextInteractionFlags(Qt::TextBrowserInteraction);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(url); });
}

QVariant BiographyView::loadResource(int type, const QUrl& name) {
  Q_UNUSED(type);
  // Nothing is fetched: not from the network, not from the disk, not from resources.
  refusedResources_ << name.toString();
  return {};
}

// The target is parsed again in strict mode, so a malformed one that lenient parsing would repair
// is refused. Only the scheme is logged, which keeps the rest of the link out of the log.
QCoro::Task<bool> BiographyView::openLink(QUrl url) {
  const QString link = url.toString();
  if (!LinkLauncher::isAllowed(QUrl(link, QUrl::StrictMode))) {
    clog.warning("Biography link refused: " + (url.scheme().isEmpty() ? QStringLiteral("(no scheme)") : url.scheme()));
    co_return false;
  }
  auto open = LinkLauncher::open(link);
  co_return co_await std::move(open);
}

// ---------------------------------------------------------------- BiographySheet

QColor BiographySheet::barrierColor() {
  QColor color = QColor::fromRgba(0xFFC0C0C0);
  color.setAlphaF(0.6);
  return color;
}

BiographySheet::BiographySheet(const QString& document, QWidget* host, bool plainText) : QWidget(host), host_(host) {
  setObjectName("BiographySheet");
  setAttribute(Qt::WA_NoSystemBackground);
  // The view takes the keyboard; keys it leaves (Escape) reach the sheet.
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(QStringLiteral("Biography"));
  const auto colors = AppConfig::colors();

  panel_ = new QWidget(this);
  panel_->setObjectName("BiographySheet.panel");
  panel_->setAutoFillBackground(true);
  QPalette p = panel_->palette();
  p.setColor(QPalette::Window, colors->backgroundColor);
  panel_->setPalette(p);
  auto* layout = new QVBoxLayout(panel_);
  layout->setContentsMargins(10, 10, 10, 10);

  view_ = new BiographyView;
  view_->setAccessibleName(QStringLiteral("Biography"));
  QPalette viewPalette = view_->palette();
  viewPalette.setColor(QPalette::Base, colors->backgroundColor);
  viewPalette.setColor(QPalette::Text, colors->textColor);
  viewPalette.setColor(QPalette::Link, colors->linkColor);
  view_->setPalette(viewPalette);
  view_->viewport()->setAutoFillBackground(true);
  QFont font = view_->font();
  font.setPixelSize(16);
  view_->document()->setDefaultFont(font);
  view_->document()->setDocumentMargin(8);
  if (plainText)
    view_->setPlainText(document);
  else
    view_->setHtml(document);
  layout->addWidget(view_);

  // A child widget without a layout doesn't follow its parent's size, so the host's resize events
  // are watched.
  host->installEventFilter(this);
  place();
  // Must follow place(), which puts the panel at its open position; this parks it just beyond the
  // right edge for open() to slide in.
  panel_->move(width(), 0);
}

int BiographySheet::sheetWidth() const {
  const double window = host_ ? windowWidthOf(host_) : width();
  // A 1400-pixel window gives 1000 pixels; the result is capped at the sheet's own width.
  return std::min(width(), static_cast<int>(std::lround(window / 1.4)));
}

void BiographySheet::place() {
  if (!host_) return;
  setGeometry(host_->rect());
  const int w = sheetWidth();
  // animation_ clears itself when a finished animation is deleted, so null also counts as settled.
  const bool settled = !animation_ || animation_->state() != QAbstractAnimation::Running;
  panel_->resize(w, height());
  if (settled && !closing_) panel_->move(width() - w, 0);
}

void BiographySheet::open() {
  show();
  raise();
  view_->setFocus(Qt::OtherFocusReason);
  auto* animation = new QPropertyAnimation(panel_, "pos", this);
  animation->setDuration(250);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setStartValue(QPoint(width(), 0));
  animation->setEndValue(QPoint(width() - sheetWidth(), 0));
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void BiographySheet::dismiss() {
  // A second Escape or tap during the slide out is ignored, so dismissed() is emitted once.
  if (closing_) return;
  closing_ = true;
  if (animation_) animation_->stop();
  auto* animation = new QPropertyAnimation(panel_, "pos", this);
  animation->setDuration(200);
  animation->setEasingCurve(QEasingCurve::InCubic);
  // Starts from where the panel is now, so closing halfway through the opening slide doesn't make
  // it jump.
  animation->setStartValue(panel_->pos());
  animation->setEndValue(QPoint(width(), 0));
  animation_ = animation;
  connect(animation, &QAbstractAnimation::finished, this, [this] {
    hide();
    emit dismissed();
    deleteLater();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void BiographySheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), barrierColor());
}

// Presses on the panel's margins also arrive here, because a plain widget passes them to its
// parent; hence the position test.
void BiographySheet::mousePressEvent(QMouseEvent* event) {
  // A tap outside the sheet closes it.
  if (!panel_->geometry().contains(event->position().toPoint())) {
    dismiss();
    return;
  }
  QWidget::mousePressEvent(event);
}

void BiographySheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    dismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Returning true reports the focus move as handled, so Qt looks no further for a widget outside
// the sheet.
bool BiographySheet::focusNextPrevChild(bool next) {
  // The view has passed its last (or first) link: start over from the other end.
  QTextCursor cursor = view_->textCursor();
  cursor.clearSelection();
  cursor.movePosition(next ? QTextCursor::Start : QTextCursor::End);
  view_->setTextCursor(cursor);
  view_->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

bool BiographySheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
