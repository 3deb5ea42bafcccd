/*
 * Shows a patient's appointment history, from the request for the list to the cards on screen. The
 * page puts up a loading screen, starts the fetch, and then swaps in either the history screen or
 * an error view with a way back. The screen builds its app bar first and its body under a guard,
 * so the close button survives a body that fails. Cards come from the shown patient record. A
 * resize into another width class and JSON applied in the inspector both rebuild through one path
 * that restores the scroll position.
 */
#include "patient-appointments-view.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/border-container.h"
#include "widgets/guarded-build.h"
#include "widgets/keyboard-access.h"
#include "widgets/inspector/keyboard-shortcuts.h"
#include "widgets/icons.h"
#include "widgets/loading-screen.h"
#include "widgets/multi-item-view-builder.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/view-layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

// A name counts as missing when a field is unset, set to null or only blanks, and the title then
// does without it. The result is trimmed: "  Ann Lee " gives "Ann Lee".
std::optional<QString> wholeNameOf(const Patient& patient) {
  if (!patient.name.isSet() || !patient.name.get()) return std::nullopt;
  const PatientName& name = *patient.name.get();
  if (!name.wholeName.isSet() || !name.wholeName.get()) return std::nullopt;
  const QString whole = name.wholeName.get()->trimmed();
  if (whole.isEmpty()) return std::nullopt;
  return whole;
}

}  // namespace

// ---------------------------------------------------------------- the screen

PatientAppointmentsView::PatientAppointmentsView(PatientAppointments list, Patient patient,
                                                 PatientAppointmentsCallbacks callbacks, QWidget* parent)
    : Screen("PatientAppointmentsView", "PatientAppointmentsView", parent),
      appointments(std::move(list)),
      titlePatient_(patient),
      patient_(std::move(patient)),
      callbacks_(std::move(callbacks)),
      heights_(std::make_shared<PatientAppointmentsHeightsCalculator>()) {
  // The history shows the list it was handed.
  patient_.appointments = appointments;
  // Comes after the assignment above because the body takes its cards from patient_.appointments.
  // titlePatient_ is declared before patient_, so it is copied before the parameter is moved from.
  rebuild();
}

QString PatientAppointmentsView::titleText() const {
  const auto name = wholeNameOf(titlePatient_);
  return name ? "Appointment History for " + *name : QStringLiteral("Appointment History");
}

QString PatientAppointmentsView::inspectorTitle() const { return "Scheduling Data for " + patient_.wholeName(); }

Json PatientAppointmentsView::inspectorData() const { return patient_.toJson(); }

// If the JSON cannot be read, fromJson() throws before the assignment, so the old record stays
// shown and nothing is rebuilt.
void PatientAppointmentsView::setPatientFromJson(const Json& json) {
  patient_ = Patient::fromJson(json);
  rebuildKeepingScroll();
}

PatientAppointmentsView::BuildKey PatientAppointmentsView::keyFor(double windowWidth) {
  const CardSize cardSize(windowWidth);
  // Rounding to steps of 4 makes nearby picture sizes share a key: sides 70 and 73 both give 18,
  // 74 gives 19. The last two values are separate conditions: at width 500 both hold, at 400 only
  // the first, at 600 only the second.
  return BuildKey{cardSize.size, static_cast<int>(std::lround(cardSize.pictureSide() / 4)),
                  windowWidth<525, windowWidth> 410};
}

// Comparing keys spares a rebuild on every pixel of a drag. builtKey_ is empty until a body has
// been started, and an empty key also leads to a build.
void PatientAppointmentsView::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  // The cards follow the window's width class.
  if (!builtKey_ || keyFor(windowWidthOf(this)) != *builtKey_) rebuildKeepingScroll();
}

void PatientAppointmentsView::rebuildKeepingScroll() {
  // Read before rebuild(), which puts a new view into body_.
  const int scrolled = body_ ? body_->verticalScrollBar()->value() : 0;
  rebuild();
  if (scrolled > 0 && body_) {
    QPointer<MultiItemView> view = body_;
    // The new body gets its range once measured.
    QTimer::singleShot(0, view, [view, scrolled] {
      // A scroll bar clamps to its range, so a shorter list ends up at its bottom: 900 against a
      // new maximum of 600 gives 600.
      if (view) view->verticalScrollBar()->setValue(scrolled);
    });
  }
}

QWidget* PatientAppointmentsView::buildAppBar() {
  // The page hands the name "CloseButton" to setBackControl(), so Escape depends on this string
  // staying the same in both places.
  QToolButton* close = appBarIconButton("close", "Close", "CloseButton");
  connect(close, &QToolButton::clicked, this, [this] {
    if (callbacks_.close) callbacks_.close(this);
  });
  TextStyle style{.color = QColor(Qt::white), .fontSize = 20, .fontWeight = 700};
  style.ellipsis = true;
  QLabel* title = plainText(titleText(), style, "AppBarTitle.text");
  // The visible title may be cut short with an ellipsis; the accessible name keeps all of it.
  title->setAccessibleName(titleText());
  title->setAlignment(Qt::AlignCenter);
  auto* titleBox =
      new BorderContainer(title, "AppBarTitle", {.margin = QMarginsF(5, 0, 0, 0), .padding = QMarginsF(10, 2, 10, 0)});
  return centredTitleBar("AppBar", 50, titleBox, close);
}

QWidget* PatientAppointmentsView::build() {
  const auto colors = AppConfig::colors();
  auto* root = new QWidget;
  root->setObjectName("PatientAppointmentsView.safeArea");
  fillWith(root, colors->backgroundColor);
  heights_->section("safeArea").attach(root, NamedSectionHeight::Measure::laidOut);
  QVBoxLayout* column = columnLayoutOf(root);
  // The app bar (and its close button) stays whatever happens below it.
  column->addWidget(buildAppBar());
  QWidget* content = nullptr;
  // A std::exception from the body becomes an error view in the same place, so content is set on
  // either path.
  try {
    content = buildBody();
  } catch (const std::exception& e) {
    clog.exceptionError("Error in PatientAppointmentsView.build", e, StackTrace::current());
    content = renderErrorInPlace("PatientAppointmentsView", errorText(e));
  }
  column->addWidget(content, 1);
  return root;
}

QWidget* PatientAppointmentsView::buildBody() {
  const double windowWidth = windowWidthOf(this);
  // Stored before the steps that build widgets, so a body that fails there is not tried again on
  // each resize, only when the key changes.
  builtKey_ = keyFor(windowWidth);
  appointments.sort();

  auto* padded = new QWidget;
  padded->setObjectName("body.outer");
  QVBoxLayout* paddedLayout = columnLayoutOf(padded, QMargins(5, 0, 5, 10));
  auto* view = new MultiItemView(heights_, "body.patientMV", _scrollType);
  body_ = view;
  // A record without appointments is treated as an empty list: no section is added and the scroll
  // view stays empty.
  const PatientAppointments shown = patient_.appointments.isSet() ? patient_.appointments.get() : PatientAppointments();
  if (shown.isNotEmpty()) {
    // The when-headings and cards, each built as it scrolls into view.
    auto entries = std::make_shared<const AppointmentListEntries>(shown, windowWidth, callbacks_.openDetail);
    // The lambda shares ownership of the entries because it is called after this function has
    // returned. The section name must match the one given to the heights calculator.
    view->addSection("body.patient.appointments", new MultiItemViewBuilder(
                                                      "body.patient.appointments", entries->count(),
                                                      [entries](int i) { return entries->build(i); }, view->viewType));
  }
  paddedLayout->addWidget(view);
  // Command+T, Alt+T or Control+T open the record in the JSON inspector; JSON
  // applied there replaces the shown record.
  KeyboardShortcutsOptions inspector;
  inspector.autofocus = true;
  inspector.onSetData = [self = QPointer<PatientAppointmentsView>(this)](const Json& json) {
    if (self) self->setPatientFromJson(json);
  };
  // The title is fixed when the body is built, while the record is read each time the callback
  // runs. The rebuild after applied JSON brings the title up to date.
  auto* shortcuts = new KeyboardShortcuts(
      padded, inspectorTitle(),
      [self = QPointer<PatientAppointmentsView>(this)]() -> std::optional<Json> {
        if (!self) return std::nullopt;
        return self->inspectorData();
      },
      inspector);
  shortcuts->setAccessibleName(titleText());  // the page's name, read when the page opens
  return shortcuts;
}

// ---------------------------------------------------------------- the page

PatientAppointmentsPage::PatientAppointmentsPage(Patient patient, FetchAppointments fetch,
                                                 PatientAppointmentsCallbacks callbacks, QWidget* parent)
    : QWidget(parent), patient_(std::move(patient)), callbacks_(std::move(callbacks)) {
  setObjectName(routeName);
  columnLayoutOf(this);
  // Escape closes the history, from the list or from its error view.
  setBackControl(this, QStringList{"CloseButton", "BackToDashboard"});
  showContent(new LoadingScreen("Loading your appointment history", "Loading..."));
  // Started after the loading screen is in place: with an empty fetch the coroutine reaches the
  // error view without ever suspending, and a loading screen shown later would cover it.
  load(std::move(fetch));
}

// Takes the function by value so that the coroutine frame owns it and its captures outlive the
// wait. Results and errors are kept in locals until the page is known to exist.
QCoro::Task<void> PatientAppointmentsPage::load(FetchAppointments fetch) {
  QPointer<PatientAppointmentsPage> self(this);
  std::optional<PatientAppointments> fetched;
  QString failure;
  try {
    // Turns a missing source into an ordinary failure, handled like a failed request.
    if (!fetch) throw std::runtime_error("no appointment source");
    auto task = fetch(this);
    fetched = co_await std::move(task);
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  if (!self) co_return;  // the page has gone meanwhile
  // Empty only when the fetch threw. A patient with no appointments still counts as loaded and
  // gets a history without cards.
  if (fetched) {
    state_ = State::loaded;
    view_ = new PatientAppointmentsView(std::move(*fetched), patient_, callbacks_);
    showContent(view_);
    co_return;
  }
  // The cause goes to the log only; the page shows a general sentence.
  clog.error("Error loading appointment history: " + failure);
  state_ = State::failed;
  const auto colors = AppConfig::colors();
  auto* failed = new QWidget;
  failed->setObjectName("AppointmentHistoryFailed");
  fillWith(failed, colors->backgroundColor);
  auto* layout = new QVBoxLayout(failed);
  layout->setAlignment(Qt::AlignCenter);
  layout->setSpacing(16);
  QLabel* message = plainText("Your appointment history could not be loaded.",
                              {.color = colors->textColor, .fontSize = 16}, "AppointmentHistoryError");
  message->setAlignment(Qt::AlignCenter);
  layout->addWidget(message, 0, Qt::AlignHCenter);
  auto* back = new QPushButton("Back to dashboard");
  // The second name given to setBackControl(), which lets Escape work from this view too.
  back->setObjectName("BackToDashboard");
  back->setCursor(Qt::PointingHandCursor);
  connect(back, &QPushButton::clicked, this, [this] {
    if (callbacks_.close) callbacks_.close(this);
  });
  layout->addWidget(back, 0, Qt::AlignHCenter);
  showContent(failed);
}

void PatientAppointmentsPage::showContent(QWidget* content) { replaceContent(this, content_, content); }

}  // namespace corvane
