/*
 * Builds a booking page as an app bar over a list of steps, showing the steps that the present
 * selections allow. Drop-downs, calendar and time cells report through setSelections, which
 * updates the shared selections and builds the whole content again. While building_ is up that
 * rebuild is held back, so a build can take single choices on its way. Choices made in the
 * controls put the page offstage until the list reports its measurements; settleLayout then brings
 * it back, scrolls and returns the keyboard. Booking runs through a dialog, and finishBooking
 * reloads the shared data before rebuilding.
 */
#include "provider-scheduling.h"

#include "card-dropdown.h"
#include "schedule-dialog.h"
#include "time-slot-views.h"

#include "models/patient-model.h"
#include "services/patient-service.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "utilities/extensions.h"
#include "web-context.h"
#include "widgets/avatars.h"
#include "widgets/border-container.h"
#include "widgets/cards.h"
#include "widgets/clamped-label.h"
#include "widgets/guarded-build.h"
#include "widgets/header-widget.h"
#include "widgets/icons.h"
#include "widgets/keyboard-access.h"
#include "widgets/inspector/keyboard-shortcuts.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/round-icon.h"
#include "widgets/section-headings.h"
#include "widgets/view-layout.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace corvane {

namespace {

// The section names of the steps' bodies (each header is the name + ".sectionHeader").
QString sectionName(const ScheduleStep& step) {
  // The same six strings are handed to the heights calculator's constructor below, so a step added
  // or renamed here has to be changed there as well.
  switch (step.type) {
    case ScheduleStepType::doctor:
      return QStringLiteral("body.provider");
    case ScheduleStepType::location:
      return QStringLiteral("body.department");
    case ScheduleStepType::specialty:
      return QStringLiteral("body.specialty");
    case ScheduleStepType::visitType:
      return QStringLiteral("body.visitType");
    case ScheduleStepType::timeSlot:
      return QStringLiteral("body.timeSlot");
    case ScheduleStepType::scheduleAppointment:
      return QStringLiteral("body.scheduleAppointment");
  }
  return {};
}

// A choice's card that is its name alone: one line (cut with "…" when too long), 48
// high on the given background.
QWidget* nameCard(const QString& text, const TextStyle& style, const QColor& color, const QString& labelName,
                  const QString& cardName) {
  // The style is copied because the caller's one is shared with other labels, which should not
  // start cutting their text.
  TextStyle oneLine = style;
  oneLine.ellipsis = true;
  QLabel* name = plainText(text, oneLine, labelName);
  auto* card =
      new BorderContainer(name, cardName, {.backgroundColor = color, .height = 48, .padding = QMarginsF(8, 0, 8, 0)});
  // The name holds the full text even where the label is cut. CardDropdown and its menu entries
  // read the accessible name from the card, so a card without one would leave them unnamed.
  card->setAccessibleName(text);
  return card;
}

// The date formatter takes a date-time, so a bare day is given to it as midnight in the display
// zone.
QDateTime startOfDay(const QDate& day) { return QDateTime(day, QTime(0, 0), displayZone()); }

QString slotDateTimeText(const ScheduleTimeSlot& slot) {
  return DateTimeExtensions::toSchedulingFormat(slot.scheduleTime());
}

// A slim scroll bar in the palette's colours.
void styleScrollBar(QScrollBar* bar) {
  // The track takes the page's background and the handle the secondary text colour. The arrow
  // buttons get no height, which leaves the handle as the one visible part.
  const auto colors = AppConfig::colors();
  bar->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: %1; width: 10px; margin: 0; border: none; }"
                     "QScrollBar::handle:vertical { background: %2; min-height: 24px;"
                     " border-radius: 4px; margin: 1px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
          .arg(colors->backgroundColor.name(), colors->secondaryTextColor.name()));
}

// The render-error text in place of a part that failed to build, in the page's text colour.
// Logs a step builder's failure and throws it on with the builder's text.
[[noreturn]] void rethrowBuild(const QString& text, const std::exception& e) {
  // Builders nest, so a failing provider card is logged once by providerCard and once more by
  // displayProvider, each putting its own text in front. Because this function does not return,
  // the builders can end in their catch block without a return value.
  clog.exceptionError(text, e, StackTrace::current());
  throw std::runtime_error((text + ": " + errorText(e)).toStdString());
}

}  // namespace

// ---------------------------------------------------------------- calculator

ProviderSchedulingHeightsCalculator::ProviderSchedulingHeightsCalculator()
    : StandardHeightsCalculator({QStringLiteral("body.provider"), QStringLiteral("body.department"),
                                 QStringLiteral("body.specialty"), QStringLiteral("body.visitType"),
                                 QStringLiteral("body.timeSlot"), QStringLiteral("body.scheduleAppointment")}) {}

// ---------------------------------------------------------------- the page

ProviderScheduling::ProviderScheduling(ProviderScheduleResponse response, Doctor doctor, SaveAppointment save,
                                       QWidget* parent)
    : Screen("ProviderScheduling", "ProviderScheduling", parent),
      doctor_(std::make_shared<const Doctor>(std::move(doctor))),
      scheduleResponse_(std::move(response)),
      selections_(doctor_),
      heights_(std::make_shared<ProviderSchedulingHeightsCalculator>()),
      save_(save ? std::move(save) : SaveAppointment(&ProviderScheduling::saveAppointment)) {
  // The other methods take the schedule as given, so a page without one is refused here, before it
  // can be shown. An empty `save` has already been replaced by saveAppointment, so the dialog gets
  // a function it can call.
  if (!scheduleResponse_.schedule) throw std::invalid_argument("The scheduling page needs a schedule");
  // The first choices: the doctor, the schedule and, where there is only one, its
  // department (the selections then take that department's only specialty).
  building_ = true;
  // With building_ up this records the choices and nothing more. The first build follows below,
  // when the selections are complete.
  setSelections({.schedule = scheduleResponse_.schedule,
                 .doctor = doctor_,
                 .department = scheduleResponse_.schedule->defaultDepartment(),
                 .offstage = true});
  building_ = false;
  rebuild();
}

ProviderScheduling::~ProviderScheduling() = default;

const ProviderSchedule& ProviderScheduling::schedule() const {
  // The constructor and setScheduleFromJson both refuse a response without a schedule; this check
  // turns a break of that rule into an exception rather than a null access.
  if (!scheduleResponse_.schedule) throw std::logic_error("The scheduling page has no schedule");
  return *scheduleResponse_.schedule;
}

int ProviderScheduling::gridColumns(double windowWidth) {
  // Written as a negated comparison so that a width that is not a number also gives 0, like zero
  // and negative widths. A window of two and a half column widths gives 2, and one narrower than a
  // single column gives 0, for which selectTimeSlot shows a message in place of the grid.
  if (!(windowWidth > 0)) return 0;
  return static_cast<int>(std::floor(windowWidth / gridColumnWidth));
}

ProviderScheduling::BuildKey ProviderScheduling::keyFor(double windowWidth) {
  const bool wide = isWideLayout(windowWidth);
  // The wide layout lists the times in one column, so its column count is left at 0. Two wide
  // widths then compare equal and resizing between them builds nothing, while narrow widths differ
  // as soon as a column is gained or lost.
  return BuildKey{wide, wide ? 0 : gridColumns(windowWidth)};
}

void ProviderScheduling::setSelections(ScheduleSelectionUpdates updates) {
  // An update that is refused throws before the rebuild, so the content on the screen stays as it
  // was built. Callers get the one error type, whatever the selections threw.
  try {
    selections_.updateSelections(std::move(updates));
  } catch (const std::exception& e) {
    clog.exceptionError("Error setting selections", e, StackTrace::current());
    throw ScheduleSelectionError("Error setting selections: " + errorText(e));
  }
  if (building_) return;  // takes effect for the rest of this build
  rebuildKeepingFocus();
}

QString ProviderScheduling::focusKey() const {
  // The named widget that holds the keyboard (or the nearest named one round it).
  for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
    // isAncestorOf is false for a widget in another window, so focus in an open dialog ends the
    // walk and gives no name, though the dialog is a child of the page.
    if (!isAncestorOf(w)) break;
    if (!w->objectName().isEmpty()) return w->objectName();
  }
  return {};
}

void ProviderScheduling::rebuildKeepingFocus(const QString& key) {
  // A build replaces the widgets, so the focus is remembered by name and has to be read before
  // rebuild(). The name given by the caller wins, then one still waiting from an earlier build or
  // set by a drop-down's handler, and last the widget that holds the keyboard now.
  if (!key.isEmpty())
    keepFocus_ = key;
  else if (keepFocus_.isEmpty())
    keepFocus_ = focusKey();
  rebuild();
  restoreFocus();
}

void ProviderScheduling::restoreFocus() {
  if (keepFocus_.isEmpty()) return;
  // When no widget fits, the name stays in keepFocus_ and settleLayout tries once more after the
  // measuring.
  for (QWidget* w : findChildren<QWidget*>(keepFocus_)) {
    // Of this build (the last build's content waits for its deletion).
    if (!w->isEnabled() || !content() || !content()->isAncestorOf(w)) continue;
    w->setFocus(Qt::OtherFocusReason);
    // Kept until the widget is shown: the measuring pass may still hide it. (While a
    // dialog has the activation, the widget is the one its window gives the keyboard to.)
    if (w->isVisible() && w->window()->focusWidget() == w) keepFocus_.clear();
    return;
  }
}

QDate ProviderScheduling::scheduleToday() const {
  // The day is taken in the schedule's zone and not in the computer's: at 06:00 UTC on the 12th it
  // is still the evening of the 11th there, and the calendar should mark the 11th.
  return DateTimeExtensions::toTimeZone(ScheduleClock::now(), QStringLiteral("PST")).date();
}

QString ProviderScheduling::headerText(const ScheduleStep& step) const {
  // A header is a bare label until its step has a choice, then the label with the choice behind
  // it, as in "Visit Type - " and the type's name. The last step has no choice to name and changes
  // its wording once the booking is made.
  switch (step.type) {
    case ScheduleStepType::doctor:
      return doctor_->wholeName.isEmpty() ? QStringLiteral("Provider") : "Provider - " + doctor_->wholeName;
    case ScheduleStepType::location:
      return selections_.department() ? "Location - " + selections_.department()->address.address.value_or(QString())
                                      : QStringLiteral("Location");
    case ScheduleStepType::specialty:
      return selections_.specialty() ? "Specialty - " + selections_.specialty()->epicSpecialtyName
                                     : QStringLiteral("Specialty");
    case ScheduleStepType::visitType:
      return selections_.visitType() ? "Visit Type - " + selections_.visitType()->visitTypeName
                                     : QStringLiteral("Visit Type");
    case ScheduleStepType::timeSlot:
      return selections_.timeSlot() ? "Appointment Date - " + slotDateTimeText(*selections_.timeSlot())
                                    : QStringLiteral("Appointment Date");
    case ScheduleStepType::scheduleAppointment:
      return selections_.isScheduled() == true ? QStringLiteral("Appointment Scheduled")
                                               : QStringLiteral("Confirm and Schedule Appointment");
  }
  return {};
}

// ---------------------------------------------------------------- the inspector

QString ProviderScheduling::inspectorTitle() const { return "Scheduling Data for " + doctor_->wholeName; }

// Gives the JSON form of the response in use, the same kind of document that setScheduleFromJson
// reads back in.
Json ProviderScheduling::inspectorData() const { return scheduleResponse_.toJson(); }

void ProviderScheduling::setScheduleFromJson(const Json& map) {
  // A document the reader refuses goes back to the inspector; the page keeps its
  // response and its choices.
  ProviderScheduleResponse fresh = ProviderScheduleResponse::fromJson(map, *doctor_);
  // Checked on the local copy, before the page's own response is replaced; assigning first would
  // leave the page with a response that schedule() throws on.
  if (!fresh.schedule) throw std::invalid_argument("The document has no schedule");
  scheduleResponse_ = std::move(fresh);
  // The same first choices as in the constructor, but building_ is down here, so this call also
  // builds the page from the new schedule.
  setSelections({.schedule = scheduleResponse_.schedule,
                 .doctor = doctor_,
                 .department = scheduleResponse_.schedule->defaultDepartment(),
                 .offstage = true});
  clog.debug("Scheduling response set from JSON");
}

// ---------------------------------------------------------------- build

QWidget* ProviderScheduling::build() {
  // With the flag up, setSelections called from inside this build stores its choices and does not
  // start a second build within the first. Done lowers the flag on every way out, an exception
  // included; left up, it would stop later choices from showing.
  building_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{building_};

  const auto colors = AppConfig::colors();
  // Filled anew at each build, before the steps that read them, so that the texts follow the
  // colours in use at that moment.
  styles_.stepTextStyle = TextStyle{.color = colors->textColor, .fontSize = 12};
  styles_.stepBoldTextStyle = TextStyle{.color = colors->textColor, .fontSize = 12, .fontWeight = 700};
  styles_.choiceCardTextStyle = styles_.stepBoldTextStyle;
  styles_.selectedSlotTextStyle = TextStyle{.color = QColor(Qt::white), .fontSize = 12};
  // Records the arrangement this build is made for; resizeEvent compares against it.
  builtKey_ = keyFor(windowWidthOf(this));
  // These point into the previous build. They are cleared first because a step that is not shown
  // this time sets none of them, and scheduleAppointment and scrollToBottom take a null as "not
  // there".
  calendar_ = nullptr;
  bookingButton_ = nullptr;
  stepList_ = nullptr;

  auto* root = new QWidget;
  root->setObjectName("ProviderScheduling.safeArea");
  fillWith(root, colors->backgroundColor);
  heights_->section("safeArea").attach(root, NamedSectionHeight::Measure::laidOut);
  QVBoxLayout* column = columnLayoutOf(root);
  // The app bar (and its close button) stays whatever happens below it.
  column->addWidget(buildAppBar());
  QWidget* content = nullptr;
  try {
    content = buildSteps();
  } catch (const std::exception& e) {
    clog.exceptionError("Error in ProviderScheduling.build", e, StackTrace::current());
    content = renderErrorInPlace("ProviderScheduling", errorText(e));
  }
  column->addWidget(content, 1);
  return root;
}

// The bar takes its button ready made, so what closing means is left to the caller.
QWidget* schedulingAppBar(QToolButton* close) {
  QLabel* title = plainText("Schedule an appointment", AppConfig::colors()->appBarTextStyle(), "appBar.title");
  title->setAlignment(Qt::AlignCenter);
  title->setAccessibleName("Schedule an appointment");
  return centredTitleBar("appBar", 56, title, close);
}

QWidget* ProviderScheduling::buildAppBar() {
  QToolButton* close = appBarIconButton("close", "Close", "CloseButton");
  connect(close, &QToolButton::clicked, this, &ProviderScheduling::closePage);
  // The name has to match the one given to the button above.
  setBackControl(this, QStringLiteral("CloseButton"));
  QWidget* bar = schedulingAppBar(close);
  heights_->section("appBar").attach(bar, NamedSectionHeight::Measure::laidOut);
  return bar;
}

// Takes every step that has one possible answer. The order matters: specialties are read from the
// chosen department and visit types from the chosen specialty, and canDisplayStep is asked again
// after each choice. A schedule with one department, one specialty and one new visit type
// therefore passes all three steps in a single call. It must run with building_ up, as it does
// from buildSteps; otherwise each choice would start a build that calls this again.
void ProviderScheduling::preselectSingleChoices() {
  const QDateTime now = ScheduleClock::now();
  if (selections_.canDisplayStep(ScheduleStep::location)) {
    const QList<ScheduleDepartmentPtr> departments = schedule().openSchedulableDepartments(now);
    if (departments.size() == 1) setSelections({.department = departments.first()});
  }
  if (selections_.canDisplayStep(ScheduleStep::specialty)) {
    const QList<ScheduleSpecialtyPtr>& specialties = selections_.department()->specialties;
    if (specialties.size() == 1) setSelections({.specialty = specialties.first()});
  }
  if (selections_.canDisplayStep(ScheduleStep::visitType)) {
    const QList<ScheduleVisitTypePtr> visitTypes = selections_.specialty()->newVisitTypes();
    if (visitTypes.size() == 1) setSelections({.visitType = visitTypes.first()});
  }
}

QWidget* ProviderScheduling::buildSteps() {
  const auto colors = AppConfig::colors();
  // A step with a single choice takes it before any header is built, so every
  // header already names the choices of this build.
  preselectSingleChoices();

  auto* view = new MultiItemView(heights_, "body.providerSchedulingMV", _scrollType);
  styleScrollBar(view->verticalScrollBar());
  stepList_ = view;
  // Scrolling and restoring the focus have to wait for this signal, since the heights they depend
  // on are not known while the list is being filled.
  connect(view, &MultiItemView::measured, this, &ProviderScheduling::settleLayout);
  for (const ScheduleStep* step : ScheduleStep::values()) {
    if (!selections_.canDisplayStep(*step)) continue;
    const QString name = sectionName(*step);
    const QString text = headerText(*step);
    const ScheduleStepBadge badge = selections_.stateBadge(*step);
    // The badge is either a glyph or a text: a check mark and an edit sign go in as icons, and the
    // remaining kind shows its number as text.
    RoundIconOptions badgeOptions{.circleSize = 18, .iconSize = 13, .textSize = 11};
    if (badge.content == ScheduleStepBadge::Content::checkMark)
      badgeOptions.icon = "check";
    else if (badge.content == ScheduleStepBadge::Content::edit)
      badgeOptions.icon = "edit";
    else
      badgeOptions.text = badge.text;
    // A badge without a colour of its own is drawn in the disabled colour.
    auto* icon = new RoundIcon(badge.background ? QColor::fromRgba(*badge.background) : colors->disabledColor,
                               badge.debugLabel, badgeOptions);
    // Read for what the badge means, not by its glyph.
    switch (badge.content) {
      case ScheduleStepBadge::Content::checkMark:
        icon->setAccessibleName("Step done");
        break;
      case ScheduleStepBadge::Content::edit:
        icon->setAccessibleName("Step to choose");
        break;
      case ScheduleStepBadge::Content::number:
        icon->setAccessibleName("Step " + badge.text);
        break;
    }
    auto* header =
        new SectionHeader(name + ".sectionHeader", true, true, heights_->section(name + ".sectionHeader").height(),
                          {.child = new HeaderWidget(text, icon, QMarginsF(6, 0, 8, 0)), .labelText = text});
    // buildStepBody turns a builder's exception into an error widget, so a failing step still gets
    // its section and header and the steps after it are built.
    view->addSection(name, buildStepBody(*step), header);
  }

  auto* body = new QWidget;
  body->setObjectName("body.padding.outer");
  QVBoxLayout* padded = columnLayoutOf(body, QMargins(5, 0, 5, 10));
  padded->addWidget(view);

  // The callbacks below are kept by the shortcuts widget and may be called when the page is gone,
  // so they hold a guarded pointer in place of `this`. Reading then gives no data, and setting
  // throws.
  QPointer<ProviderScheduling> self(this);
  auto* shortcuts =
      new KeyboardShortcuts(body, inspectorTitle(), KeyboardShortcuts::DataGetter([self]() -> std::optional<Json> {
                              if (!self) return std::nullopt;
                              return self->inspectorData();
                            }),
                            {.autofocus = true, .onSetData = [self](const Json& map) {
                               if (!self) throw std::runtime_error("The scheduling page has closed");
                               self->setScheduleFromJson(map);
                             }});
  shortcuts->setAccessibleName("Schedule an appointment with " + doctor_->wholeName);  // read when the page opens
  return shortcuts;
}

QWidget* ProviderScheduling::buildStepBody(const ScheduleStep& step) {
  const QString name = sectionName(step);
  // The builders report a failure by throwing, after rethrowBuild has logged it. This is where
  // that chain ends: nothing derived from std::exception leaves a step.
  try {
    switch (step.type) {
      case ScheduleStepType::doctor:
        return displayProvider();
      case ScheduleStepType::location:
        return selectDepartment();
      case ScheduleStepType::specialty:
        return selectSpecialty(styles_.choiceCardTextStyle);
      case ScheduleStepType::visitType:
        return selectVisitType(styles_.choiceCardTextStyle);
      case ScheduleStepType::timeSlot:
        return selectTimeSlot();
      case ScheduleStepType::scheduleAppointment:
        return confirmAndSchedule();
    }
    // Reached by a type outside the six cases. The catch below shows it like any other failure of
    // the step.
    throw std::logic_error("unknown step");
  } catch (const std::exception& e) {
    // The step says so in its place; the page and its close button stay.
    QWidget* error = renderErrorInPlace(name, errorText(e));
    error->setObjectName(name + ".renderError");
    return error;
  }
}

// ---------------------------------------------------------------- the provider step

QWidget* ProviderScheduling::displayProvider() {
  try {
    return new BorderContainer(providerCard(schedule(), *selections_.doctor()), "body.provider");
  } catch (const std::exception& e) {
    rethrowBuild("Error building displayProvider widget", e);
  }
}

QWidget* ProviderScheduling::providerCard(const ProviderSchedule& schedule, const Doctor& doctor) {
  try {
    auto* card = new QWidget;
    QHBoxLayout* row = rowLayoutOf(card, {}, 10);
    auto* avatar = new SquareAvatar(doctor.profileImage(), 100);
    // The avatar of 100 with a margin of 5 above and below makes 110, the fixed height of the
    // card.
    auto* avatarBox = new QWidget;
    columnLayoutOf(avatarBox, QMargins(5, 5, 5, 5))->addWidget(avatar);
    row->addWidget(avatarBox, 0, Qt::AlignTop);
    auto* texts = new QWidget;
    QVBoxLayout* lines = columnLayoutOf(texts);
    // Equal stretches above and below keep the name and the specialties in the middle of the
    // card's height.
    lines->addStretch(1);
    lines->addWidget(plainText(doctor.nameToShow(), styles_.stepBoldTextStyle, "body.provider.name"));
    // Held to three lines because the card's height is fixed and a doctor may have a long list of
    // specialties.
    lines->addWidget(new ClampedLabel(schedule.specialtyNames(), 3, styles_.stepTextStyle));
    lines->addStretch(1);
    row->addWidget(new BorderContainer(texts, "wrapper", {.padding = QMarginsF(10, 0, 0, 0)}), 1);
    return new BorderContainer(card, "body.provider.card", {.height = 110, .width = 310});
  } catch (const std::exception& e) {
    rethrowBuild("Error building providerCard widget", e);
  }
}

// ---------------------------------------------------------------- location, specialty, visit type

template <typename T>
QWidget* ProviderScheduling::choiceStep(const ChoiceStep& step, QList<std::shared_ptr<T>> choices,
                                        std::shared_ptr<T> chosen,
                                        std::function<QWidget*(const QColor&, const std::type_identity_t<T>&)> card,
                                        std::shared_ptr<T> ScheduleSelectionUpdates::*field) {
  const auto colors = AppConfig::colors();
  // `field` says which member of the updates this step fills, so one function serves department,
  // specialty and visit type. The list is captured by value because the choice arrives after
  // choiceStep has returned, and the position the drop-down reports is a position in exactly this
  // list.
  const auto choose = [choices, field](int i) {
    ScheduleSelectionUpdates updates;
    updates.*field = choices[i];
    return updates;
  };
  QWidget* content = nullptr;
  // Three cases: no choice gives a text, one choice gives its card with nothing to open, and two
  // or more give a drop-down.
  if (choices.isEmpty()) {
    content = wrappedPlainText(step.noneText, styles_.stepTextStyle, step.section + ".none");
    content->setContentsMargins(8, 12, 8, 12);
  } else if (choices.size() == 1) {
    // Already chosen before the headers were built (preselectSingleChoices).
    content = card(colors->schedulingStepColor, *choices.first());
    // The specialty step is the one that names a box for a lone card; the box gets the height a
    // menu entry would have.
    if (!step.singleBox.isEmpty())
      content = new BorderContainer(content, step.singleBox, {.height = static_cast<double>(step.itemHeight)});
  } else {
    // The chosen item is looked up by pointer, so it must be the same shared object as in the
    // list, not an equal copy. With the second of three chosen the drop-down gets 1; with nothing
    // chosen, or a choice that is no longer in the list, it gets -1 and shows its hint.
    auto* dropdown = new CardDropdown(step.section + ".dropdown", static_cast<int>(choices.size()),
                                      chosen ? static_cast<int>(choices.indexOf(chosen)) : -1,
                                      [choices, card](int i, const QColor& color) { return card(color, *choices[i]); },
                                      {.hint = step.hint,
                                       .hintStyle = styles_.stepTextStyle,
                                       .closedColor = colors->schedulingStepColor,
                                       .menuItemColor = colors->schedulingMenuItemColor,
                                       .itemHeight = step.itemHeight,
                                       .iconSize = step.iconSize});
    connect(dropdown, &CardDropdown::chosen, this, [this, choose, name = dropdown->objectName()](int i) {
      ScheduleSelectionUpdates updates = choose(i);
      updates.offstage = true;
      // The keyboard stays on the drop-down just used (built again with the choice).
      keepFocus_ = name;
      // This builds the page again and so replaces the drop-down whose signal is being handled.
      // The updates and the name to focus are therefore complete before the call, and nothing
      // follows it.
      setSelections(std::move(updates));
    });
    content = dropdown;
  }
  return new BorderContainer(content, step.box, {.backgroundColor = colors->schedulingStepColor});
}

QWidget* ProviderScheduling::selectDepartment() {
  try {
    // Entries of 120 leave room for a department card at its usual height of 110.
    const ChoiceStep step{.section = "body.department",
                          .box = "body.department",
                          .noneText = "No locations available",
                          .hint = "Select a location",
                          .itemHeight = 120};
    return choiceStep(
        step, schedule().openSchedulableDepartments(ScheduleClock::now()), selections_.department(),
        [this](const QColor& color, const ScheduleDepartment& department) { return departmentCard(color, department); },
        &ScheduleSelectionUpdates::department);
  } catch (const std::exception& e) {
    rethrowBuild("Error building selectDepartment widget", e);
  }
}

std::optional<DoctorLocation> ProviderScheduling::doctorLocation(const QString& locationId) {
  // Maps a location's ID to its position in the doctor's list, so that building many cards does
  // not search the list for each. It is made at the first call and kept: the page holds one
  // constant doctor for its whole life, and a new schedule from the inspector does not change it.
  if (!locationsById_) locationsById_ = doctor_->locationPositions();
  const auto at = locationsById_->constFind(locationId);
  if (at == locationsById_->constEnd()) return doctor_->findLocation(locationId);  // says which is missing
  // The stored position is valid because the map was made from this same doctor.
  return doctor_->locations().at(*at);
}

QWidget* ProviderScheduling::departmentCard(const QColor& color, const ScheduleDepartment& department) {
  try {
    const std::optional<DoctorLocation> location = doctorLocation(department.locationId);
    // A department that refers to a location the doctor does not have cannot be drawn. Throwing
    // here puts the ID into the log and into the step's error text.
    if (!location) throw std::runtime_error(("Failed to find location for ID: " + department.locationId).toStdString());
    auto* card = new QWidget;
    QHBoxLayout* row = rowLayoutOf(card, {}, 10);
    auto* avatarBox = new QWidget;
    columnLayoutOf(avatarBox, QMargins(5, 5, 5, 5))->addWidget(new SquareAvatar(location->profileImage(), 100));
    row->addWidget(avatarBox, 0, Qt::AlignVCenter);
    QLabel* address =
        wrappedPlainText(department.address.toStringMultiline(true), styles_.stepTextStyle, "department.card.address");
    // 200 wide, the address wrapped over as many lines as it needs.
    constexpr int addressWidth = 200;
    // The width is fixed first, and the height below is then asked for at that same width, so the
    // wrapping that is measured is the wrapping that is shown.
    address->setFixedWidth(addressWidth);
    row->addWidget(address, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // 110 high; an address of more lines than that holds makes the card taller rather
    // than cutting its last lines off.
    const double height = std::max(110, address->heightForWidth(addressWidth));
    // An address that needs 90 leaves the card at 110; one that needs 130 makes it 130.
    auto* box = new BorderContainer(card, "department.card", {.backgroundColor = color, .height = height});
    // The address in one line is what a closed drop-down or a menu entry takes over as its own
    // accessible name.
    box->setAccessibleName(department.address.toString());
    return box;
  } catch (const std::exception& e) {
    rethrowBuild("Error building departmentCard widget", e);
  }
}

QWidget* ProviderScheduling::selectSpecialty(const TextStyle& cardStyle) {
  try {
    const ChoiceStep step{.section = "body.specialty",
                          .box = "specialtyWidget",
                          .singleBox = "body.specialty.single",
                          .noneText = "No specialties available",
                          .hint = "Select a specialty",
                          .iconSize = 26};
    // Needs a chosen department. A null one would not raise an exception for the catch below, so
    // the step has to stay hidden by canDisplayStep until a department is set.
    return choiceStep(
        step, selections_.department()->specialties, selections_.specialty(),
        [this, cardStyle](const QColor& color, const ScheduleSpecialty& specialty) {
          // The style is a copy held by the lambda: the drop-down calls it again for each entry
          // when the menu opens, after this function has returned.
          return specialtyCard(color, specialty, cardStyle);
        },
        &ScheduleSelectionUpdates::specialty);
  } catch (const std::exception& e) {
    rethrowBuild("Error building selectSpecialty widget", e);
  }
}

QWidget* ProviderScheduling::specialtyCard(const QColor& color, const ScheduleSpecialty& specialty,
                                           const TextStyle& style) {
  try {
    return nameCard(specialty.epicSpecialtyName, style, color, "body.specialty.name", "body.specialty.specialtyCard");
  } catch (const std::exception& e) {
    rethrowBuild("Error building specialtyCard widget", e);
  }
}

QWidget* ProviderScheduling::selectVisitType(const TextStyle& cardStyle) {
  try {
    const ChoiceStep step{.section = "body.visitType",
                          .box = "visitTypeWidget",
                          .noneText = "No visit types for selected specialty",
                          .hint = "What type of appointment?",
                          .iconSize = 26};
    // Needs a chosen specialty. The list comes from the same call that preselectSingleChoices
    // counts, so both see the same number of choices and a lone visit type met here has already
    // been taken.
    return choiceStep(
        step, selections_.specialty()->newVisitTypes(), selections_.visitType(),
        [this, cardStyle](const QColor& color, const ScheduleVisitType& visitType) {
          return visitTypeCard(color, cardStyle, visitType);
        },
        &ScheduleSelectionUpdates::visitType);
  } catch (const std::exception& e) {
    rethrowBuild("Error building ProviderScheduling widget", e);
  }
}

QWidget* ProviderScheduling::visitTypeCard(const QColor& color, const TextStyle& style,
                                           const ScheduleVisitType& visitType) {
  try {
    // The hex text starts with the alpha value and loses its leading zeros, so it is filled up to
    // eight digits: "a141e28" becomes "0a141e28". The height and width at the end are fixed words
    // of the message, not measurements.
    clog.info("Building visitTypeCard,  bgColor: Color(0x" +
              QString::number(color.rgba(), 16).rightJustified(8, QLatin1Char('0')) +
              "), visitType: " + visitType.visitTypeName + ", height: 48.0, width: Infinity");
    return nameCard(visitType.visitTypeName, style, color, "body.visitType.name", "body.visitType.visitTypeCard");
  } catch (const std::exception& e) {
    rethrowBuild("Error building visitTypeCard widget", e);
  }
}

// ---------------------------------------------------------------- date and time

QWidget* ProviderScheduling::bcWrapper(QWidget* column) { return new BorderContainer(column, "body.timeSlot"); }

QWidget* ProviderScheduling::timeSlotCard(const ScheduleTimeSlot& slot, const TextStyle& style) {
  try {
    const QString text = DateTimeExtensions::toSchedulingTimeFormat(slot.scheduleTime());
    // The time's text also forms the label's name and, further down, the name of its entry in the
    // heights calculator.
    QLabel* label = plainText(text, style, "body.timeSlot." + text);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(text);
    // 100 wide where there is room; never narrower than its text.
    label->setMinimumWidth(std::min(100, label->fontMetrics().horizontalAdvance(text) + 4));
    // A text 60 wide gives a minimum of 64, so such a label may take any width from 64 to 100.
    label->setMaximumWidth(100);
    // At least 16 high, and higher where the font needs it, so that a large font is not cut.
    label->setFixedHeight(std::max(16, label->fontMetrics().height()));
    heights_->section("body.timeSlot." + text).attach(label);
    return label;
  } catch (const std::exception& e) {
    rethrowBuild("Error building timeSlotCard widget", e);
  }
}

QWidget* ProviderScheduling::timeSlotCell(const ScheduleTimeSlotPtr& slot, bool padded) {
  const auto colors = AppConfig::colors();
  // Compared by pointer: the cell is marked when it holds the very slot object that was chosen,
  // and with no choice made no cell is marked.
  const bool chosen = selections_.timeSlot() == slot;
  QWidget* card = timeSlotCard(*slot, chosen ? styles_.selectedSlotTextStyle : styles_.stepTextStyle);
  auto* cell =
      new TimeSlotCell(card, chosen, chosen ? QColor::fromRgba(schedulingAccentColor) : colors->backgroundColor,
                       padded ? QMargins(5, 8, 5, 8) : QMargins());
  cell->setObjectName("timeSlot: " + slot->dateTime());
  // The lambda shares ownership of the slot, so the slot stays valid while the rebuild started
  // here replaces the cell that was clicked.
  connect(cell, &QAbstractButton::clicked, this, [this, slot] { setSelections({.timeSlot = slot, .offstage = true}); });
  return cell;
}

QWidget* ProviderScheduling::selectTimeSlot() {
  try {
    const auto colors = AppConfig::colors();
    const double windowWidth = windowWidthOf(this);
    const bool wide = isWideLayout(windowWidth);
    // Needs a chosen visit type; canDisplayStep has to keep this step hidden until there is one.
    ScheduleVisitType& visitType = *selections_.visitType();
    // Read once for the whole step. With a second reading, a slot could count as ahead when the
    // days are collected and as past when that day's times are listed.
    const QDateTime now = ScheduleClock::now();

    auto message = [&](const QString& text, const QString& name) {
      auto* column = new QWidget;
      QLabel* label = wrappedPlainText(text, styles_.stepTextStyle, name);
      label->setAlignment(Qt::AlignCenter);
      columnLayoutOf(column, QMargins(8, 12, 8, 12))->addWidget(label);
      return bcWrapper(column);
    };

    // Only times that are still ahead can be booked; a visit type without any has
    // nothing to choose.
    const QList<ScheduleTimeSlotPtr> future = visitType.futureAppointments(now);
    if (future.isEmpty()) return message("No time slots available", "body.timeSlot.none");
    // Taking the first and last slot as the ends of the calendar counts on the list being in order
    // of time. The empty list has been dealt with above, so both exist.
    const QDate firstDay = future.first()->scheduleDate();
    const QDate lastDay = future.last()->scheduleDate();
    // A set, so several slots on one day count once. It decides which days the calendar gets as
    // available and whether a day may hold the focus.
    QSet<QDate> days;
    for (const ScheduleTimeSlotPtr& slot : future) days.insert(slot->scheduleDate());

    // The day in focus: the first day with times, unless a day with times is in focus.
    std::optional<QDate> focus = selections_.focusedDay();
    // The focus may come from an earlier choice and point to a day without times. With times on
    // the 12th and the 20th and the focus on the 14th, the day of the chosen slot is taken if it
    // is one of the two, and otherwise the 12th.
    if (!focus || !days.contains(*focus)) {
      const ScheduleTimeSlotPtr& chosen = selections_.timeSlot();
      focus = chosen && days.contains(chosen->scheduleDate()) ? chosen->scheduleDate() : firstDay;
      // Stored at once, so that the next build and the rest of this one work with the same day.
      selections_.setFocusedDay(focus);
    }
    // The day's list may hold times that have gone by when the day is today: at 10:00 a slot at
    // 9:00 is left out and one at 11:00 stays.
    QList<ScheduleTimeSlotPtr> daySlots;
    for (const ScheduleTimeSlotPtr& slot : visitType.timeSlotsForDay(*focus))
      if (slot->isFuture(now)) daySlots << slot;
    const QString dayText = DateTimeExtensions::toSchedulingDateFormat(startOfDay(*focus));

    auto* column = new QWidget;
    QVBoxLayout* lines = columnLayoutOf(column);

    auto* instruction = new BorderContainer(plainText("Select a date, then an available appointment time",
                                                      styles_.stepBoldTextStyle, "body.timeSlot.instruction"),
                                            "header row", {.padding = QMarginsF(8, 8, 8, 4)});
    heights_->section("containerSelectADate").attach(instruction);
    lines->addWidget(instruction);

    // The calendar with its note.
    auto* calendar = new TimeSlotCalendar({firstDay, lastDay, days, *focus, scheduleToday()});
    calendar_ = calendar;
    connect(calendar, &TimeSlotCalendar::daySelected, this, [this](const QDate& day) {
      // The update names the day and no time. The list of times follows from the focused day in
      // the build that this call starts.
      setSelections({.offstage = true, .focusedDay = day});
      // The day as a date-time of the display zone, in the default date-time text form
      // ("2024-03-12 00:00:00.000Z").
      clog.info("Selected day: " + dateTimeDebugText(QDateTime(day, QTime(0, 0), Qt::UTC)));
    });
    // 280 high would cut the last week of 42-high day rows: the box fits the calendar.
    auto* calendarBox = new BorderContainer(calendar, "body.timeSlot.row.calendar",
                                            {.height = std::max(280, TimeSlotCalendar::fullHeight), .width = 270});
    heights_->section("body.timeSlot.row.calendar").attach(calendarBox);
    heights_->section("calendar").attach(calendar);
    auto* calendarColumn = new QWidget;
    QVBoxLayout* calendarLines = columnLayoutOf(calendarColumn);
    calendarLines->addWidget(calendarBox);
    QLabel* bolded = plainText("Bolded dates have available appointments", styles_.stepTextStyle,
                               "body.timeSlot.row.boldedDatesMessage");
    bolded->setAlignment(Qt::AlignCenter);
    heights_->section("body.timeSlot.row.boldedDatesMessage").attach(bolded);
    calendarLines->addWidget(bolded);
    auto* calendarContainer =
        new BorderContainer(calendarColumn, "body.timeSlot.row.calendar.container", {.width = 270});
    heights_->section("body.timeSlot.row.calendar.boldMessage").attach(calendarContainer);

    // The day's times: a list beside the calendar, or a grid below it.
    QWidget* slotView = nullptr;
    // Both branches leave their widget in slotView; where it goes is decided further down, beside
    // the calendar or in a frame below it.
    if (wide) {
      auto* list = new QWidget;
      QVBoxLayout* cells = columnLayoutOf(list);
      for (const ScheduleTimeSlotPtr& slot : daySlots) cells->addWidget(timeSlotCell(slot, true), 0, Qt::AlignLeft);
      // Takes up the spare height, so that a few times stay together at the top of the list.
      cells->addStretch(1);
      QScrollArea* scroll = pageScrollArea("timeSlotsListView");
      // The bar shows only when the times do not fit; the times themselves take the keyboard.
      scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      scroll->setFocusPolicy(Qt::NoFocus);
      scroll->setAccessibleName("Available times for " + dayText);
      styleScrollBar(scroll->verticalScrollBar());
      // Viewport and list paint no background of their own, so the step's colour shows through
      // between the cells.
      scroll->viewport()->setAutoFillBackground(false);
      list->setAutoFillBackground(false);
      scroll->setWidget(list);
      heights_->section("timeSlotsListView").attach(scroll);
      slotView = scroll;
    } else {
      const int columns = gridColumns(windowWidth);
      // A window narrower than one grid column has no usable column count, so a text takes the
      // grid's place.
      if (columns < 1) {
        QLabel* narrow = wrappedPlainText("Widen the window to see the available times", styles_.stepTextStyle,
                                          "timeSlotsGridView.tooNarrow");
        slotView = narrow;
      } else {
        auto* grid = new AspectRatioGrid(columns, 3.0, 2);
        grid->setObjectName("timeSlotsGridView");
        for (const ScheduleTimeSlotPtr& slot : daySlots) grid->addCell(timeSlotCell(slot, false));
        heights_->section("timeSlotsGridView").attach(grid);
        slotView = grid;
      }
    }

    auto* row = new QWidget;
    QHBoxLayout* rowLayout = rowLayoutOf(row);
    rowLayout->addWidget(calendarContainer, 0, Qt::AlignTop);
    if (wide) {
      rowLayout->addSpacing(20);
      auto* divider = new QFrame;
      divider->setObjectName("body.timeSlot.row.divider");
      divider->setFixedWidth(1);
      fillWith(divider, colors->faintColor);
      auto* dividerBox = new QWidget;
      // The margins of 50 above and 15 below make the line shorter than the row, starting below
      // the heading of the times.
      columnLayoutOf(dividerBox, QMargins(0, 50, 0, 15))->addWidget(divider);
      rowLayout->addWidget(dividerBox);
      rowLayout->addSpacing(20);
      QLabel* available = plainText("Available Times for", styles_.stepBoldTextStyle, "body.timeSlot.availableTimes");
      auto* times = new QWidget;
      times->setObjectName("timeSlots");
      // 120 wide, or as wide as its heading needs.
      times->setFixedSize(std::max(120, available->sizeHint().width() + 2), 300);
      QVBoxLayout* timeLines = columnLayoutOf(times);
      timeLines->addSpacing(7);
      timeLines->addWidget(available);
      timeLines->addWidget(plainText(dayText, styles_.stepTextStyle, "body.timeSlot.focusedDay"));
      timeLines->addSpacing(10);
      // Of the column's 300, the list takes 255 and the two gaps take 17, which leaves 28 for the
      // two heading lines.
      slotView->setFixedHeight(255);
      timeLines->addWidget(slotView);
      timeLines->addStretch(1);
      rowLayout->addWidget(times, 0, Qt::AlignTop);
    }
    // Spare width goes to the right end, so calendar and times stay together at the left.
    rowLayout->addStretch(1);
    auto* rowBox = new BorderContainer(row, "body.timeSlot.row.calendarAndSlots");
    heights_->section("body.timeSlot.row.calendarAndSlots").attach(rowBox);
    lines->addWidget(rowBox);

    // In the narrow layout the row above holds the calendar alone, and the heading and the grid
    // follow as lines of their own beneath it.
    if (!wide) {
      QLabel* available =
          plainText("Available Times for " + dayText, styles_.stepBoldTextStyle, "body.timeSlot.timeSlotsAvailable");
      available->setContentsMargins(0, 10, 0, 10);
      heights_->section("body.timeSlot.timeSlotsAvailable").attach(available);
      lines->addWidget(available);
      auto* framed = new BorderContainer(
          slotView, "body.timeSlot.timeSlotsGridView",
          {.borderColor = colors->faintColor, .displayBorder = true, .padding = QMarginsF(0, 0, 20, 0)});
      heights_->section("body.timeSlot.timeSlotsGridView").attach(framed);
      lines->addWidget(framed);
    }
    return bcWrapper(column);
  } catch (const std::exception& e) {
    rethrowBuild("Error building timeSlotWidget widget", e);
  }
}

// ---------------------------------------------------------------- confirmation

QWidget* ProviderScheduling::confirmAndSchedule() {
  try {
    const auto colors = AppConfig::colors();
    // This step reads every earlier choice without checking for null, so it may be built when all
    // of them are set and not before; canDisplayStep has to hold it back until then.
    const Doctor& doctor = *selections_.doctor();
    const ScheduleTimeSlot& slot = *selections_.timeSlot();
    const QString when = slotDateTimeText(slot);

    auto* column = new QWidget;
    QVBoxLayout* lines = columnLayoutOf(column);
    // Both helpers append to the column, so the order of the calls below is the order on the page.
    auto caption = [&](const QString& text) { lines->addWidget(plainText(text, styles_.stepTextStyle)); };
    auto value = [&](const QString& text, const QString& name) {
      lines->addWidget(wrappedPlainText(text, styles_.stepBoldTextStyle, name));
    };
    caption("Doctor");
    value(doctor.nameToShow(), "body.scheduleAppointment.doctor");
    value(selections_.specialty()->epicSpecialtyName, "body.scheduleAppointment.specialty");
    lines->addSpacing(20);
    caption("Location");
    value(selections_.location()->address.toStringMultiline(true), "body.scheduleAppointment.location");
    lines->addSpacing(20);
    caption("Appointment");
    value(selections_.visitType()->visitTypeName + "\n" + when, "body.scheduleAppointment.appointment");
    lines->addSpacing(20);

    // Before the booking the step ends in the button that starts it; afterwards in a button that
    // closes the page, with a summary of what was booked.
    const bool scheduled = selections_.isScheduled() == true;
    if (!scheduled) {
      QPushButton* button =
          filledButton("calendar_today", "Schedule Appointment", "ScheduleAppointmentButton", QSize(170, 18), 16);
      // A resize during a booking builds the step again with a new button, which
      // scheduleAppointment has not disabled. Reading booking_ here keeps the new one disabled
      // too.
      button->setEnabled(!booking_);
      connect(button, &QPushButton::clicked, this, &ProviderScheduling::scheduleAppointment);
      bookingButton_ = button;
      auto* box = new QWidget;
      box->setFixedSize(220, 40);
      columnLayoutOf(box)->addWidget(button, 0, Qt::AlignCenter);
      lines->addWidget(box, 0, Qt::AlignLeft);
    } else {
      QPushButton* close = filledButton("calendar_today", "Close", "ScheduleAppointmentClose", QSize(120, 18), 16);
      connect(close, &QPushButton::clicked, this, [this] {
        clog.info("Closing schedule dialog");
        closePage();
      });
      auto* box = new QWidget;
      box->setFixedHeight(40);
      columnLayoutOf(box)->addWidget(close, 0, Qt::AlignCenter);
      lines->addWidget(box, 0, Qt::AlignLeft);
      lines->addSpacing(20);
      const TextStyle accent{.color = QColor::fromRgba(schedulingAccentColor), .fontSize = 12};
      lines->addWidget(plainText("Appointment scheduled", accent, "body.scheduleAppointment.scheduled"));
      const QString indent(26, QLatin1Char(' '));
      // Writes one line of the summary in the look of JSON, with a comma behind each line but the
      // last. The text is put on the page as a label and is not parsed here.
      auto entry = [&](const QString& key, const QString& v, bool last) {
        return indent + "\"" + key + "\": \"" + v + "\"" + (last ? "" : ",");
      };
      const QStringList json{QStringLiteral("{"),
                             entry("epic_provider_id", schedule().epicProviderId, false),
                             entry("epic_department_id", selections_.department()->epicDepartmentId, false),
                             entry("epic_specialty_id", selections_.specialty()->epicSpecialtyId, false),
                             entry("epic_visit_type_id", selections_.visitType()->epicVisitTypeId, false),
                             entry("time_slot", when, true),
                             QString(24, QLatin1Char(' ')) + "}"};
      lines->addWidget(plainText(json.join('\n'), accent, "body.scheduleAppointment.summary"));
    }
    return new BorderContainer(column, "body.scheduleAppointment", {.margin = QMarginsF(10, 10, 0, 0)});
  } catch (const std::exception& e) {
    rethrowBuild("Error building confirmAndSchedule widget", e);
  }
}

// The selections come by value, so the coroutine owns its copy and does not depend on the page
// while it waits. Each failure, in making the record as well as in sending it, is logged and
// returned as false, so the caller has a result to look at rather than an exception.
QCoro::Task<bool> ProviderScheduling::saveAppointment(ScheduleSelections selections) {
  try {
    PatientAppointment record = selections.appointment();
    // The record is made before the service is asked, so selections that give no valid appointment
    // fail without a request.
    PatientService service = webContext().patientService();
    auto call = service.addAppointment(std::move(record));
    co_await std::move(call);
    co_return true;
  } catch (const std::exception& e) {
    clog.exceptionError("Error saving appointment", e, StackTrace::current());
    co_return false;
  }
}

void ProviderScheduling::scheduleAppointment() {
  // One booking at a time, and a booked page does not book the same choices again.
  if (booking_ || selections_.isScheduled() == true || !selections_.canDisplayStep(ScheduleStep::scheduleAppointment))
    return;
  // Set before the dialog opens and lowered in finishBooking after the reloads, so a second click
  // in between returns at the check above.
  booking_ = true;
  if (bookingButton_) bookingButton_->setEnabled(false);
  auto* dialog = new ScheduleDialog(selections_, styles_.stepTextStyle, styles_.stepBoldTextStyle, save_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog_ = dialog;
  QPointer<ScheduleDialog> shown(dialog);
  connect(dialog, &QDialog::finished, this, [this, shown] {
    // The outcome is read here, before finishBooking starts to wait, because the dialog deletes
    // itself after closing. A dialog that is already gone counts as not scheduled.
    const bool scheduled = shown && shown->outcome() == ScheduleDialog::Outcome::scheduled;
    finishBooking(scheduled);
  });
  // open() returns at once and the page goes on handling events; the rest of the booking happens
  // in the handler connected above.
  dialog->open();
}

QCoro::Task<void> ProviderScheduling::finishBooking(bool scheduled) {
  // The page may be closed while the reloads below are running. The coroutine goes on regardless,
  // so it needs a pointer that turns null with the page.
  QPointer<ProviderScheduling> self(this);
  clog.info("Confirm button pressed");
  // The dashboard and the history show the new appointment; a failed reload has
  // logged itself and the booking goes on.
  auto appointments = webContext().refreshAppointments();
  co_await std::move(appointments);
  auto careTeam = webContext().refreshCareTeam();
  co_await std::move(careTeam);
  // Up to this point nothing after the first wait touches a member. Everything below does, so the
  // check has to stay between the last wait and the first use.
  if (!self) co_return;
  // Lowered before the rebuild: if nothing was scheduled, the step is built with its button
  // enabled and the booking can be tried again.
  booking_ = false;
  // Set before the rebuild as well, since the header's wording and the choice between the two
  // buttons are read from it.
  if (scheduled) selections_.setScheduled(true);
  selections_.setOffstage(true);
  // The keyboard goes on from the confirmation's button.
  rebuildKeepingFocus(scheduled ? QStringLiteral("ScheduleAppointmentClose")
                                : QStringLiteral("ScheduleAppointmentButton"));
  // Sent last, so a listener finds the page already showing the result.
  emit bookingFinished(scheduled);
}

// ---------------------------------------------------------------- layout

void ProviderScheduling::settleLayout() {
  // Called when the list has measured its sections. The page comes onstage first, is scrolled with
  // the heights now known, and then gets the keyboard back.
  selections_.setOffstage(false);
  scrollToBottom();
  restoreFocus();
  if (!keepFocus_.isEmpty()) {
    // The widget is gone (a choice left nothing to choose there): the page keeps the keyboard.
    keepFocus_.clear();
    // The keyboard moves to the page's shortcuts widget when no widget inside the page holds it;
    // focus that already sits on some other control of the page is left there.
    if (auto* shortcuts = findChild<KeyboardShortcuts*>(); shortcuts && !isAncestorOf(window()->focusWidget()))
      shortcuts->setFocus(Qt::OtherFocusReason);
  }
  emit layoutSettled();
}

void ProviderScheduling::scrollToBottom() {
  if (!stepList_) return;
  QScrollBar* bar = stepList_->verticalScrollBar();
  // The overflow is a fraction and the bar takes whole numbers: 212.6 becomes 213, and with a bar
  // that ends at 200 the value is 200.
  bar->setValue(std::min(static_cast<int>(std::lround(heights_->overflowHeight)), bar->maximum()));
}

void ProviderScheduling::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  // The time-slot step lays itself out by the window's width.
  if (builtKey_ && keyFor(windowWidthOf(this)) != *builtKey_) {
    // Going from 3.2 to 3.8 column widths keeps three columns and builds nothing; reaching 4
    // changes the key and builds the page again. It stays offstage until settleLayout has run for
    // the new content.
    selections_.setOffstage(true);
    rebuildKeepingFocus();
  }
}

void ProviderScheduling::closePage() { popIfOnTop(this); }

}  // namespace corvane
