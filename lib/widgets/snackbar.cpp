/*
 * Shows a timed notice across the bottom of a window, as a direct child of that window found again
 * by its object name. show replaces an existing notice, places the new one and starts its timer;
 * an event filter on the window places it again on each resize.
 */
#include "snackbar.h"

#include <QEvent>
#include <QTimer>

namespace corvane {

Snackbar::Snackbar(QWidget* host) : QLabel(host) {
  setObjectName("Snackbar");
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  host->installEventFilter(this);
}

Snackbar* Snackbar::current(QWidget* context) {
  if (!context) return nullptr;
  return context->window()->findChild<Snackbar*>("Snackbar", Qt::FindDirectChildrenOnly);
}

Snackbar* Snackbar::show(QWidget* context, const QString& message, const QColor& background, int durationMs) {
  if (!context) return nullptr;
  QWidget* host = context->window();
  if (Snackbar* old = current(context)) {
    // deleteLater leaves the old notice a child until the event loop runs, so it is renamed to
    // keep current from finding it.
    old->setObjectName("SnackbarLeaving");
    old->hide();
    old->deleteLater();
  }
  auto* bar = new Snackbar(host);
  bar->setText(message);
  bar->setAccessibleName(message);
  bar->setStyleSheet(QString("QLabel { background: %1; color: white; font-size: 16px; font-weight: bold;"
                             " padding: 14px 16px; }")
                         .arg(background.name()));
  bar->place();
  // Qualified because the static show hides QLabel's own.
  bar->QLabel::show();
  bar->raise();
  // With bar as context, the timer does nothing if the notice was replaced first.
  QTimer::singleShot(durationMs, bar, [bar] {
    bar->hide();
    bar->deleteLater();
  });
  return bar;
}

void Snackbar::place() {
  QWidget* host = parentWidget();
  ensurePolished();
  const int width = host->width();
  // The text's height at this width plus the padding (14 above and below).
  const int height = fontMetrics().boundingRect(QRect(0, 0, width - 32, 10000), Qt::TextWordWrap, text()).height() + 28;
  setGeometry(0, host->height() - height, width, height);
}

bool Snackbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QLabel::eventFilter(watched, event);
}

}  // namespace corvane
