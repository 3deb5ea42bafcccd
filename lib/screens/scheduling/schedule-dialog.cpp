/*
 * Runs one booking from the first show of the dialog to its outcome. The constructor builds the
 * progress view; showEvent() starts runSave(), which awaits the post, sets outcome_ and has
 * showContent() build the view again. outcome_ is the state the rest hangs on: it picks the view,
 * blocks closing while it is saving, and decides whether the close button accepts or rejects.
 * Separately, an event filter on the host window keeps the box sized and centred through
 * fitToWindow().
 */
#include "schedule-dialog.h"

#include "time-slot-views.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "utilities/extensions.h"
#include "widgets/border-container.h"
#include "widgets/icons.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/progress-ring.h"
#include "widgets/round-icon.h"
#include "widgets/view-layout.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

namespace corvane {

namespace {

// Alpha, red, green, blue, as QColor::fromRgba() reads them; the leading FF makes the colour
// opaque.
constexpr quint32 successGreen = 0xFF4CAF50;
constexpr quint32 failureRed = 0xFFF44336;

// This and the two helpers below give an empty string for a choice that is not set, so the views
// can be built from incomplete selections.
QString doctorName(const ScheduleSelections& selections) {
  const Doctor* doctor = selections.doctor().get();
  if (!doctor) return {};
  return doctor->nameToShow();
}

QString dateAndTime(const ScheduleSelections& selections) {
  return selections.timeSlot() ? DateTimeExtensions::toSchedulingFormat(selections.timeSlot()->scheduleTime())
                               : QString();
}

QString locationText(const ScheduleSelections& selections) {
  return selections.location() ? selections.location()->address.toStringMultiline(true) : QString();
}

}  // namespace

// Nothing is posted here; the post waits for the first showEvent(). host_ has to be set before
// fitToWindow(), which measures it and centres on it.
ScheduleDialog::ScheduleDialog(ScheduleSelections selections_, TextStyle textStyle_, TextStyle boldTextStyle_,
                               SaveAppointment save, QWidget* parent)
    : QDialog(parent),
      selections(std::move(selections_)),
      textStyle(std::move(textStyle_)),
      boldTextStyle(std::move(boldTextStyle_)),
      save_(std::move(save)) {
  setObjectName("ScheduleDialog");
  setWindowTitle("Schedule Appointment");
  setModal(true);
  // The dialog itself is transparent: only its rounded box and the box's shadow are
  // painted, so no square corners show around the box.
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  const QMargins shadow = shadowMargins();
  auto* layout = new QVBoxLayout(this);
  // The content keeps clear of the shadow and then a further 10 pixels inside the box that
  // paintEvent() draws.
  layout->setContentsMargins(shadow + QMargins(10, 10, 10, 10));
  // The box follows the window: resizing it recomputes the box.
  host_ = parent ? parent->window() : nullptr;
  if (host_) host_->installEventFilter(this);
  fitToWindow();
  showContent();
}

// The fraction is cut off: a window 375 wide gives 337. At exactly 500 the box is 450 wide, and
// above that it is 500. The lower limit of 1 keeps the width positive for a window that has no
// width yet.
QSize ScheduleDialog::boxSize(double windowWidth) {
  const int width = windowWidth > 500 ? 500 : static_cast<int>(windowWidth * 0.9);
  return QSize(std::max(width, 1), 420);
}

BoxDecoration ScheduleDialog::boxDecoration() {
  BoxDecoration box;
  box.color = AppConfig::colors()->backgroundColor;
  box.borderRadius = 10;
  box.shadows = {BoxShadow{.color = AppConfig::colors()->faintColor, .blurRadius = 10, .spreadRadius = 1}};
  return box;
}

// Rounded up, since widget margins are whole pixels and rounding down would cut off the shadow's
// outer edge: a reach of 10.2 becomes 11.
QMargins ScheduleDialog::shadowMargins() {
  const QMarginsF reach = boxDecoration().shadowMargins();
  return QMargins(qCeil(reach.left()), qCeil(reach.top()), qCeil(reach.right()), qCeil(reach.bottom()));
}

// Undoes the growth by shadowMargins() in fitToWindow(), so the painted box has the size boxSize()
// gave.
QRect ScheduleDialog::boxRect() const { return rect().marginsRemoved(shadowMargins()); }

void ScheduleDialog::fitToWindow() {
  const QMargins shadow = shadowMargins();
  const QSize box = boxSize(windowWidthOf(host_ ? host_.data() : static_cast<QWidget*>(this)));
  // Resized before the move below, which centres by the dialog's own rect() and needs the new
  // size.
  setFixedSize(box.grownBy(shadow));
  if (host_ && isWindow()) {
    const QPoint centre = host_->mapToGlobal(host_->rect().center());
    move(centre - rect().center());
  }
}

// The event is only observed: it goes on to the base class, so the host window still handles its
// own resize and move.
bool ScheduleDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) fitToWindow();
  return QDialog::eventFilter(watched, event);
}

// Escape arrives here through QDialog, so this check keeps the key from closing the dialog during
// the post.
void ScheduleDialog::reject() {
  if (outcome_ == Outcome::saving) return;  // the post is under way
  QDialog::reject();
}

void ScheduleDialog::closeEvent(QCloseEvent* event) {
  if (outcome_ == Outcome::saving) {
    // Refuses the window system's request to close, which would otherwise hide the progress before
    // the outcome is known.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void ScheduleDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // One post per dialog, however often it is shown or laid out again.
  if (saveCount_ == 0) runSave();
}

// The count is raised before the first wait, so a second show event during the post finds 1 and
// starts nothing. Without a save_ the outcome is failed. save_ must not throw: outcome_ leaves
// saving only when it returns, and until then the dialog refuses to close.
QCoro::Task<void> ScheduleDialog::runSave() {
  ++saveCount_;
  QPointer<ScheduleDialog> self(this);
  bool saved = false;
  if (save_) {
    auto task = save_(selections);
    saved = co_await std::move(task);
  }
  // The dialog may have been destroyed during the wait; from here on its members are used again.
  if (!self) co_return;
  outcome_ = saved ? Outcome::scheduled : Outcome::failed;
  showContent();
}

void ScheduleDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Source mode replaces the pixels along with their alpha. Painting transparent in the usual mode
  // would change nothing and leave the previous frame under the shadow.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  boxDecoration().paint(painter, QRectF(boxRect()));
}

void ScheduleDialog::showContent() {
  QWidget* fresh = nullptr;
  try {
    // A failure while building gives an empty widget, so the old view is still replaced and does
    // not stay up with an outdated state.
    fresh = dialogContent();
  } catch (const std::exception& e) {
    clog.exceptionError("Error building dialogContent widget", e, StackTrace::current());
    fresh = new QWidget;
  }
  replaceContent(this, content_, fresh);
  // The outcome's one control takes the keyboard: Return or Space closes the dialog.
  if (auto* close = fresh->findChild<QPushButton*>("ScheduleDialog.close")) close->setFocus(Qt::OtherFocusReason);
}

// Builds a new view for the present outcome_ and leaves its placement to showContent(). The saving
// view has no control at all; scheduled and failed share one layout that differs in icon, texts
// and spacing.
QWidget* ScheduleDialog::dialogContent() {
  const auto colors = AppConfig::colors();
  const TextStyle plain{.color = colors->textColor, .fontSize = 14};

  if (outcome_ == Outcome::saving) {
    auto* box = new QWidget;
    box->setObjectName("ScheduleDialog.saving");
    QVBoxLayout* column = columnLayoutOf(box);
    QLabel* title = wrappedPlainText("Scheduling your appointment", {.color = colors->textColor, .fontSize = 20},
                                     "ScheduleDialog.title");
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(15, 15, 15, 15);
    column->addWidget(title);
    column->addSpacing(20);
    for (const QString& line : {QStringLiteral("Adding your appointment"), " at " + dateAndTime(selections),
                                "with " + doctorName(selections), QStringLiteral("to the doctor's schedule")}) {
      QLabel* label = wrappedPlainText(line, plain, "ScheduleDialog.line");
      label->setAlignment(Qt::AlignCenter);
      column->addWidget(label);
    }
    column->addSpacing(80);
    column->addWidget(new ProgressRing(colors->textColor, 36), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
  }

  const bool scheduled = outcome_ == Outcome::scheduled;
  auto* inner = new QWidget;
  QVBoxLayout* column = columnLayoutOf(inner);

  auto* titleRow = new QWidget;
  QHBoxLayout* row = rowLayoutOf(titleRow, {}, 10);
  row->addStretch(1);
  row->addWidget(new RoundIcon(QColor::fromRgba(scheduled ? successGreen : failureRed),
                               scheduled ? "scheduleAppointment.successIcon" : "scheduleAppointment.failureIcon",
                               {.icon = scheduled ? "check" : "priority_high"}),
                 0, Qt::AlignVCenter);
  row->addWidget(plainText(scheduled ? QStringLiteral("Appointment scheduled")
                                     : QStringLiteral("Your appointment could not be scheduled"),
                           {.color = colors->textColor, .fontSize = 18}, "ScheduleDialog.outcome"),
                 0, Qt::AlignVCenter);
  row->addStretch(1);
  column->addWidget(titleRow);

  // One caption with its value below. The three blocks take 60 pixels of spacing after a success
  // and 42 after a failure.
  auto block = [&](const QString& caption, const QString& value, const QString& name) {
    column->addSpacing(scheduled ? 20 : 14);
    column->addWidget(plainText(caption, textStyle, name + ".caption"));
    column->addWidget(wrappedPlainText(value, boldTextStyle, name));
  };
  const QString specialty = selections.specialty() ? selections.specialty()->epicSpecialtyName : QString();
  const QString visitType = selections.visitType() ? selections.visitType()->visitTypeName : QString();
  block("Doctor", doctorName(selections) + "\n" + specialty, "ScheduleDialog.doctor");
  block("Location", locationText(selections), "ScheduleDialog.location");
  block("Appointment", visitType + "\n" + dateAndTime(selections), "ScheduleDialog.appointment");
  column->addSpacing(15);
  column->addWidget(
      wrappedPlainText(scheduled ? QStringLiteral("Please arrive 15 minutes before your appointment time")
                                 : QStringLiteral("Nothing was booked. Please try again or choose another time."),
                       textStyle, "ScheduleDialog.note"));
  column->addSpacing(20);
  QPushButton* close = filledButton("meeting_room", "Close", "ScheduleDialog.close", QSize(170, 18), 18);
  // The dialog's result code carries the outcome: accepted for a booking, rejected otherwise.
  // QDialog::reject() is called directly because the saving check of the override has no part
  // here; this button exists only once the post has ended.
  connect(close, &QPushButton::clicked, this, [this] {
    if (outcome_ == Outcome::scheduled)
      accept();
    else
      QDialog::reject();
    clog.info("Confirm button pressed");
  });
  column->addWidget(close, 0, Qt::AlignHCenter);
  column->addStretch(1);

  auto* wrapper = new BorderContainer(
      inner, "body.appointmentScheduledWrapper",
      {.backgroundColor = colors->backgroundColor, .borderRadius = 5, .padding = QMarginsF(10, 10, 10, 10)});
  QScrollArea* scroll = pageScrollArea("ScheduleDialog.outcomeView");
  scroll->setFocusPolicy(Qt::NoFocus);  // the close button takes the keyboard
  // Lets the box painted by the dialog show through behind the content.
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(wrapper);
  // QScrollArea makes its widget fill its background with the palette's colour, which
  // would show square light corners around the wrapper's rounded ones.
  wrapper->setAutoFillBackground(false);
  return scroll;
}

}  // namespace corvane
