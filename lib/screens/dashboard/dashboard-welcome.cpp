/*
 * Builds the widget trees for the dashboard's banner, greeting area and main column out of
 * patient, brand and appointment data, with the construction done inside the three constructors.
 * The main column's constructor binds the palette and stores the callbacks before anything else,
 * because its private builders read both. Those builders return widgets without a parent, and the
 * layout they are added to hands them to its own widget, so a result that is never added would
 * leak. Brand text is read through one checked JSON lookup, so an absent or mistyped key ends in a
 * default instead of an exception. Callbacks are copied into the click handlers, and a
 * things-to-do card also carries its list index. The banner keeps working after construction: it
 * repaints its gradient and recomputes its height on resize.
 */
#include "screens/dashboard/dashboard-welcome.h"

#include "utilities/app-log.h"
#include "utilities/extensions.h"
#include "widgets/clamped-label.h"
#include "widgets/icons.h"
#include "widgets/svg-picture.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

// ---------------------------------------------------------------- shared helpers

QString greetingFor(const QTime& time) {
  // Only the hour counts, so 11:59 is still morning and 12:00 already afternoon, and the small
  // hours from midnight on are morning too. An invalid QTime reports hour -1 and therefore also
  // falls into the first case.
  const int hour = time.hour();
  if (hour < 12) return QStringLiteral("Good morning");
  if (hour < 17) return QStringLiteral("Good afternoon");
  return QStringLiteral("Good evening");
}

// The comparison is exact and case-sensitive, so "Help" or an empty text ends at the last line
// like an unknown word.
QString whatsNewIconName(const QString& icon) {
  if (icon == "medication") return "medication";
  if (icon == "help") return "support_agent";
  if (icon == "research") return "science";
  if (icon == "family") return "family_restroom";
  return "help_outline";
}

// The order of the tests matters: at() throws for a missing key, so contains() has to come before
// it, and get<std::string>() throws for a value of another type, so is_string() has to come before
// that. An empty string is still a value and is returned as such, so value_or() defaults do not
// replace it.
std::optional<QString> dashboardJsonText(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object.at(key).is_string()) return std::nullopt;
  return QString::fromStdString(object.at(key).get<std::string>());
}

QFrame* dashboardDivider(const QColor& color, const QString& objectName) {
  auto* line = new QFrame;
  line->setObjectName(objectName);
  line->setFixedHeight(1);
  // HexArgb writes the alpha channel into the style sheet; the plain name() would drop it and turn
  // a translucent divider opaque.
  line->setStyleSheet(QString("QFrame { background: %1; border: none; }").arg(color.name(QColor::HexArgb)));
  return line;
}

// The card owns the column from the start, since the layout is constructed on it. The card itself
// has no parent yet, so the caller must add it to a layout or give it one; the returned column
// pointer is valid only as long as the card lives.
DashboardCardColumn dashboardCardColumn(const QString& objectName, const QColor& fill, const QMargins& margins,
                                        int spacing) {
  auto* card = new DashboardCard;
  card->setObjectName(objectName);
  card->setCardStyle(fill);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(margins);
  column->setSpacing(spacing);
  return {card, column};
}

void addQuickActionFace(QVBoxLayout* column, const AppColors& colors, const QString& icon, const QString& label,
                        int count, int iconSize, int labelWeight, const QString& labelName) {
  // The circle is the primary colour at alpha 36 of 255, about 14 percent opaque, so that the icon
  // drawn on it in the full primary colour stands out.
  QColor circle = colors.primaryColor;
  circle.setAlpha(36);
  column->addWidget(new BadgedIcon(icon, iconSize, circle, colors.primaryColor, count, label), 0, Qt::AlignHCenter);
  QLabel* text =
      dashboardText(label, {.color = colors.textColor, .fontSize = 13, .fontWeight = labelWeight}, labelName);
  // AlignTop keeps the label close under its icon when the column is given more height than it
  // needs, for instance beside a neighbour whose label wraps.
  text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(text);
}

// ---------------------------------------------------------------- sections

namespace {

// Each level is tested for being set and then for being non-null before it is dereferenced: first
// the name record, then the first name in it. A first name made only of whitespace counts as
// missing and leads to the fallback, so the large heading is never blank.
QString firstNameOf(const Patient& patient) {
  if (patient.name.isSet() && patient.name()) {
    const PatientName& name = *patient.name();
    if (name.firstName.isSet() && name.firstName() && !name.firstName()->trimmed().isEmpty()) return *name.firstName();
  }
  return QStringLiteral("Quorin");
}

// An icon has no text for a screen reader to speak, so the spoken name must be passed in. The 4
// pixel padding adds to the icon on both sides: a 20 pixel icon takes up 28 pixels.
QToolButton* iconButton(const QString& icon, int size, const QColor& color, const QString& objectName,
                        const QString& spokenName) {
  auto* button = new QToolButton;
  button->setObjectName(objectName);
  button->setAccessibleName(spokenName);
  button->setIcon(Icons::icon(icon, size, color));
  button->setIconSize(QSize(size, size));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      "QToolButton { border: none; padding: 4px; background: transparent; border-radius: 16px; }"
      "QToolButton:hover { background: rgba(128,128,128,0.18); }");
  return button;
}

// The title height applies to a banner without a usable picture. The minimum and maximum limit
// only the height computed from a picture's proportions.
constexpr int kBannerTitleHeight = 120;
constexpr int kBannerMinHeight = 96;
constexpr int kBannerMaxHeight = 200;

}  // namespace

DashboardHealthPlanBanner::DashboardHealthPlanBanner(const Brand& brand, const QColor& fallbackColor, QWidget* parent)
    : QWidget(parent) {
  const QColor primary = brand.primaryColorOr(fallbackColor);
  from_ = primary.darker(140);
  to_ = primary.lighter(120);
  setObjectName("HealthPlanBanner");
  // A brand without the section gets an empty object, so the two lookups below simply find
  // nothing: the title becomes "Health Plan" and the picture branch is skipped.
  const Json section = brand.healthPlanSection().value_or(Json::object());
  const QString title = dashboardJsonText(section, "title").value_or("Health Plan");
  // Set before the picture branch because that branch returns early without building the title
  // label; the accessible name is then what still carries the title.
  setAccessibleName(title);
  if (const auto image = dashboardJsonText(section, "bannerImage")) {
    auto* picture = new SvgPicture(*image);
    if (picture->isValidPicture()) {
      picture->setObjectName("HealthPlanBannerImage");
      const QSize natural = picture->sizeHint();
      // A picture without a positive natural height would give a meaningless ratio, so it passes
      // 0, which heightFor() treats as "no proportions known". The cast to double avoids integer
      // division: 500 by 200 must give 2.5, not 2.
      setPicture(picture, natural.height() > 0 ? double(natural.width()) / natural.height() : 0);
      return;
    }
    clog.warning("Health plan banner image not found: " + *image);
    // The picture has no parent at this point, as only setPicture() adopts it, so it must be
    // deleted by hand before the title version is built.
    delete picture;
  }
  setFixedHeight(kBannerTitleHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(24, 0, 24, 0);
  QLabel* text =
      dashboardText(title, {.color = QColor(Qt::white), .fontSize = 26, .fontWeight = 700}, "HealthPlanBannerTitle");
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
}

// Adopts the picture, which is placed by hand and not by a layout. The ratio must be stored before
// the height is set, since heightFor() reads it. The width known here is the one before the page
// is laid out; resizeEvent() corrects height and picture once the real width arrives.
void DashboardHealthPlanBanner::setPicture(QWidget* picture, double aspect) {
  picture_ = picture;
  picture->setParent(this);
  aspect_ = aspect;
  setFixedHeight(heightFor(width()));
  picture->setGeometry(rect());
}

// Height follows width divided by the ratio, rounded and then limited. With a ratio of 4, a width
// of 600 gives 150, a width of 1200 gives 300 and is cut to 200, and a width of 320 gives 80 and
// is raised to 96. The test for 0 also guards the division.
int DashboardHealthPlanBanner::heightFor(int width) const {
  if (aspect_ <= 0) return kBannerTitleHeight;
  return std::clamp(int(std::lround(width / aspect_)), kBannerMinHeight, kBannerMaxHeight);
}

// The gradient runs from the darker shade at the left edge to the lighter one at the right. Child
// widgets are painted after their parent, so the picture or title appears on top of it.
void DashboardHealthPlanBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(rect().topLeft(), rect().topRight());
  gradient.setColorAt(0, from_);
  gradient.setColorAt(1, to_);
  painter.fillRect(rect(), gradient);
}

void DashboardHealthPlanBanner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Changing the height here causes a further resize event. It ends there because the height
  // depends on the width alone: on the second pass the width is unchanged and the heights agree.
  // Without the comparison the call would be repeated on each event.
  if (aspect_ > 0 && height() != heightFor(width())) setFixedHeight(heightFor(width()));
  // Runs after the height adjustment so that the picture gets the final rectangle. In the title
  // version the pointer is null and the layout places the label instead.
  if (picture_) picture_->setGeometry(rect());
}

DashboardWelcomeSection::DashboardWelcomeSection(const Patient& patient, const BrandPtr& brand, bool compact,
                                                 const QDateTime& now, const AppColors& colors, QWidget* parent)
    : QWidget(parent) {
  setObjectName("WelcomeSection");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(24);

  // This column has no parent widget while it is being filled. Its widgets are given to the
  // section when addLayout() below puts the column into the row.
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  column->addWidget(
      dashboardText(greetingFor(now.time()), {.color = colors.secondaryTextColor, .fontSize = 18}, "Greeting"));
  column->addWidget(
      dashboardText(firstNameOf(patient), {.color = colors.textColor, .fontSize = 34, .fontWeight = 700}, "FirstName"));
  column->addSpacing(12);
  auto* search = new QLineEdit;
  search->setObjectName("DashboardSearchField");
  search->setPlaceholderText("How can we help you today?");
  search->setAccessibleName("How can we help you today?");
  search->addAction(Icons::icon("search", 20, colors.textFieldHintColor), QLineEdit::LeadingPosition);
  search->setMinimumHeight(48);
  // Each arg() call fills the lowest markers still open, so the calls must stay in the order of
  // the numbers: the three colours take %1 to %3, the size %4 and the focus colour %5. The size is
  // given in points with two decimals, converted from 15 pixels.
  search->setStyleSheet(
      QString("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 24px;"
              " padding: 0 16px 0 8px; font-size: %4pt; }"
              "QLineEdit:focus { border: 2px solid %5; }")
          .arg(colors.cardBackgroundColor.name(), colors.textFieldTextColor.name(), colors.textFieldBorderColor.name())
          .arg(pixelsToPoints(15), 0, 'f', 2)
          .arg(colors.textFieldFocusedBorderColor.name()));
  // The hint has its own colour, separate from the typed text's colour in the style sheet, so it
  // goes in through the palette role for placeholders.
  QPalette palette = search->palette();
  palette.setColor(QPalette::PlaceholderText, colors.textFieldHintColor);
  search->setPalette(palette);
  column->addWidget(search);
  row->addLayout(column, 1);

  // The null test on the brand must come before the call through it. When the panel is left out,
  // the text column, which has the row's only stretch, takes the full width.
  if (!compact && brand && brand->showWeatherWidget()) row->addWidget(_buildWeatherWidget(colors), 0, Qt::AlignVCenter);
}

QWidget* DashboardWelcomeSection::_buildWeatherWidget(const AppColors& colors) {
  // A fixed picture: a sun behind a cloud.
  auto* panel = new QWidget;
  panel->setObjectName("WeatherPanel");
  panel->setFixedSize(120, 100);
  // Both pictures are children of the panel and placed by coordinates, without a layout. Siblings
  // created later are drawn on top, so the sun has to be created before the cloud. At their
  // nominal sizes the sun reaches to 70, 62 and the cloud to 112, 98, which fits the fixed 120 by
  // 100 panel.
  QLabel* sun = Icons::label("wb_sunny", 56, QColor::fromRgba(0xFFFFB300), panel);
  sun->setObjectName("WeatherSun");
  sun->move(14, 6);
  QLabel* cloud = Icons::label("cloud", 72, colors.secondaryTextColor.lighter(130), panel);
  cloud->setObjectName("WeatherCloud");
  cloud->move(40, 26);
  return panel;
}

DashboardMainColumn::DashboardMainColumn(const Patient& patient, const QList<QVariantMap>& thingsToDo,
                                         const BrandPtr& brand, bool showQuickActions, int whatsNewColumns,
                                         const QDateTime& now, const AppColors& colors, Actions actions,
                                         QWidget* parent)
    : QWidget(parent), colors_(colors), actions_(std::move(actions)) {
  setObjectName("MainColumn");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout adds no spacing of its own; each block brings its gap along, so a block that is
  // left out leaves no empty strip behind.
  layout->setSpacing(0);

  // The block goes as a whole once its last entry is dismissed.
  if (!thingsToDo.isEmpty()) {
    auto* block = new QWidget;
    block->setObjectName("ThingsToDo");
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(12);
    blockLayout->addWidget(_buildSectionHeader("Things to do", int(thingsToDo.size())));
    // The index is the entry's position in the list given to this build and is what the dismiss
    // callback later receives. Removing an entry shifts those after it, so cards from an earlier
    // build must not outlive a change to the list.
    for (int i = 0; i < thingsToDo.size(); ++i) blockLayout->addWidget(_buildThingsToDoCard(i, thingsToDo[i]));
    layout->addWidget(block);
    layout->addSpacing(24);
  }

  if (showQuickActions) {
    layout->addWidget(_buildQuickActions());
    layout->addSpacing(24);
  }

  // Read from the stored member, because the constructor's parameter has been moved from. The
  // count of 0 means no badge, and an empty callback means no "View all" button.
  layout->addWidget(_buildSectionHeader("Appointments", 0, actions_.viewAllAppointments));
  layout->addSpacing(12);
  layout->addWidget(_buildAppointmentsSection(patient, now));

  if (brand && !brand->whatsNewCards().empty()) {
    layout->addSpacing(24);
    layout->addWidget(dashboardText("What's new for you",
                                    {.color = colors_.textColor, .fontSize = 20, .fontWeight = 700}, "WhatsNewTitle"));
    layout->addSpacing(12);
    layout->addWidget(_buildWhatsNewGrid(*brand, whatsNewColumns));
  }
}

// The stretch after the title and badge pushes the optional button to the right edge. A count of 0
// or less adds no badge.
QWidget* DashboardMainColumn::_buildSectionHeader(const QString& title, int count, std::function<void()> onViewAll) {
  auto* header = new QWidget;
  header->setObjectName("SectionHeader");
  header->setAccessibleName(title);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(dashboardText(title, {.color = colors_.textColor, .fontSize = 20, .fontWeight = 700}, "SectionTitle"),
                 0, Qt::AlignVCenter);
  if (count > 0) row->addWidget(new CountBadge(count, title), 0, Qt::AlignVCenter);
  row->addStretch(1);
  if (onViewAll) {
    auto* viewAll = new QPushButton("View all");
    viewAll->setObjectName("ViewAllButton");
    viewAll->setCursor(Qt::PointingHandCursor);
    viewAll->setFlat(true);
    viewAll->setStyleSheet(QString("QPushButton { border: none; background: transparent; color: %1; font-weight: 600;"
                                   " font-size: %2pt; padding: 6px 8px; }"
                                   "QPushButton:hover { background: rgba(128,128,128,0.15); border-radius: 6px; }")
                               .arg(colors_.linkColor.name())
                               .arg(pixelsToPoints(14), 0, 'f', 2));
    // The handler owns the callback, so it does not depend on the member or parameter it came
    // from. With the header as context object, the connection ends when the header is destroyed.
    connect(viewAll, &QPushButton::clicked, header, [action = std::move(onViewAll)] { action(); });
    row->addWidget(viewAll, 0, Qt::AlignVCenter);
  }
  return header;
}

// Turns one loosely typed entry into a card. A missing title gives an empty label, while the
// provider and phone rows are built only if their keys exist. The test is for the key, not for its
// content, so an empty provider still produces the "To: " row.
QWidget* DashboardMainColumn::_buildThingsToDoCard(int index, const QVariantMap& entry) {
  auto [card, layout] = dashboardCardColumn("ThingsToDoCard", colors_.cardBackgroundColor, {16, 12, 12, 16}, 6);

  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(dashboardText(entry.value("title").toString(),
                               {.color = colors_.textColor, .fontSize = 16, .fontWeight = 700}, "ThingsToDoTitle"),
                 1, Qt::AlignVCenter);
  QToolButton* close = iconButton("close", 20, colors_.secondaryTextColor, "DismissThingToDo", "Dismiss");
  // Calling an empty std::function throws, so the button is connected only when there is a
  // callback. The callback and index are captured by value and stay usable after this method
  // returns.
  if (actions_.dismissThingToDo) {
    connect(close, &QToolButton::clicked, card, [dismiss = actions_.dismissThingToDo, index] { dismiss(index); });
  }
  top->addWidget(close, 0, Qt::AlignTop);
  layout->addLayout(top);

  if (entry.contains("provider")) {
    layout->addWidget(dashboardText("To: " + entry.value("provider").toString(),
                                    {.color = colors_.cardTextColor, .fontSize = 14}, "ThingsToDoProvider"));
  }
  if (entry.contains("phone")) {
    auto* phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(6);
    phoneRow->addWidget(Icons::label("phone", 16, colors_.secondaryTextColor), 0, Qt::AlignVCenter);
    phoneRow->addWidget(dashboardText(entry.value("phone").toString(), {.color = colors_.cardTextColor, .fontSize = 14},
                                      "ThingsToDoPhone"),
                        1, Qt::AlignVCenter);
    layout->addLayout(phoneRow);
  }

  layout->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  const QString primary = colors_.primaryColor.name();
  auto* decline = new QPushButton("Decline referral");
  decline->setObjectName("DeclineReferralButton");
  decline->setCursor(Qt::PointingHandCursor);
  decline->setMinimumHeight(40);
  // One arg() call replaces each occurrence of its marker, so the single colour fills both the
  // text and the border. The size then takes %2.
  decline->setStyleSheet(QString("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                                 " border-radius: 20px; padding: 0 12px; font-weight: 600; font-size: %2pt; }"
                                 "QPushButton:pressed { background: rgba(0,128,186,0.12); }")
                             .arg(primary)
                             .arg(pixelsToPoints(14), 0, 'f', 2));
  auto* call = new QPushButton("Call to schedule");
  call->setObjectName("CallToScheduleButton");
  call->setCursor(Qt::PointingHandCursor);
  call->setMinimumHeight(40);
  call->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 20px;"
                              " padding: 0 12px; font-weight: 600; font-size: %2pt; }"
                              "QPushButton:pressed { background: %3; }")
                          .arg(primary)
                          .arg(pixelsToPoints(14), 0, 'f', 2)
                          .arg(colors_.primaryColor.darker(115).name()));
  // Equal widths however long the labels are.
  decline->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  call->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // The Ignored policy removes the labels' size hints from the calculation, which leaves the equal
  // stretch factors as the sole basis for dividing the row.
  buttons->addWidget(decline, 1);
  buttons->addWidget(call, 1);
  layout->addLayout(buttons);
  return card;
}

QWidget* DashboardMainColumn::_buildQuickActions() {
  // The same four actions for every brand (the side column's grid is the brand's own).
  struct Action {
    const char* icon;
    const char* label;
    int count;
  };
  static constexpr Action actions[] = {
      {"assignment", "Results", 15},
      {"credit_card", "Bill Pay", 0},
      {"email", "Messages", 99},
      {"medical_services", "Meds", 0},
  };
  auto* row = new QWidget;
  row->setObjectName("QuickActionsRow");
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // The equal stretch factors let the buttons spread over the whole row as the window widens.
  for (const Action& a : actions) layout->addWidget(_buildQuickActionButton(a.icon, a.label, a.count), 1);
  return row;
}

// Only the frame is set up here; the face comes from the shared helper, with a 56 pixel icon and
// label weight 500. The accessible name sits on the outer widget so that the action is announced
// as one item.
QWidget* DashboardMainColumn::_buildQuickActionButton(const QString& icon, const QString& label, int count) {
  auto* button = new QWidget;
  button->setObjectName("QuickActionButton");
  button->setAccessibleName(label);
  auto* layout = new QVBoxLayout(button);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  addQuickActionFace(layout, colors_, icon, label, count, 56, 500, "QuickActionLabel");
  return button;
}

QWidget* DashboardMainColumn::_buildAppointmentsSection(const Patient& patient, const QDateTime& now) {
  auto* section = new QWidget;
  section->setObjectName("AppointmentsSection");
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // The list's order is kept and only its first three entries become cards: five appointments give
  // three cards, two give two. An empty list skips the loop and gets the placeholder card instead.
  const QList<PatientAppointment> shown = patient.appointments().dashboardAppointments(now);
  // The template argument is spelled out because the literal is an int and size() a qsizetype,
  // from which std::min could not deduce one type.
  for (int i = 0; i < std::min<qsizetype>(3, shown.size()); ++i) layout->addWidget(_buildAppointmentCard(shown[i]));
  if (shown.isEmpty()) {
    auto [card, column] = dashboardCardColumn("NoAppointmentsCard", colors_.cardBackgroundColor, {16, 24, 16, 24}, 8);
    column->addWidget(Icons::label("calendar_today", 40, colors_.secondaryTextColor), 0, Qt::AlignHCenter);
    QLabel* text = dashboardText("No upcoming appointments", {.color = colors_.secondaryTextColor, .fontSize = 15},
                                 "NoAppointmentsText");
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    layout->addWidget(card);
  }
  return section;
}

QWidget* DashboardMainColumn::_buildAppointmentCard(const PatientAppointment& appointment) {
  // The appointment's own wall-clock fields, as every screen shows them.
  std::optional<QDateTime> when;
  // The date must be set, non-null and valid, tested in that order since each test relies on the
  // one before. If one fails, `when` stays empty, and month, day and time remain empty texts while
  // the card is still built.
  if (appointment.appointmentDateTime.isSet() && appointment.appointmentDateTime() &&
      appointment.appointmentDateTime()->isValid()) {
    when = *appointment.appointmentDateTime();
  }
  QString month, day, time;
  if (when) {
    const QDateTime shown = *when;
    month = DateTimeExtensions::threeLetterMonth(*when);
    day = shown.toString("dd");
    // The fixed US English locale keeps the time the same on every system: 14:05 reads "2:05 PM"
    // whatever the user's regional settings. The day above is padded to two digits, as in "07".
    time = QLocale(QLocale::English, QLocale::UnitedStates).toString(shown.time(), "h:mm AP");
  }
  QString type;
  if (appointment.appointmentType.isSet() && appointment.appointmentType()) type = *appointment.appointmentType();
  // Covers both an absent type and one that is set but empty, so the card's heading and accessible
  // name always have a word in them.
  if (type.isEmpty()) type = "APPOINTMENT";

  auto* card = new DashboardCard;
  card->setObjectName("DashboardAppointmentCard");
  card->setTappable(true);
  card->setCardStyle(colors_.cardBackgroundColor);
  // The parentheses are needed because + binds tighter than the conditional operator. Without a
  // date the name is the type alone, with no stray commas.
  card->setAccessibleName(type + (when ? ", " + month + " " + day + ", " + time : QString()));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(16);

  auto* dateBox = new DashboardCard;
  dateBox->setObjectName("AppointmentDateBox");
  dateBox->setCardStyle(colors_.buttonPrimaryColor, QColor(), 8);
  dateBox->setFixedSize(60, 60);
  auto* dateColumn = new QVBoxLayout(dateBox);
  // The margins of 6 above and below leave 48 of the box's 60 pixels for the month and day labels
  // together; larger fonts have to fit into that.
  dateColumn->setContentsMargins(0, 6, 0, 6);
  dateColumn->setSpacing(0);
  QLabel* monthLabel =
      dashboardText(month, {.color = QColor(Qt::white), .fontSize = 13, .fontWeight = 600}, "AppointmentMonth");
  monthLabel->setAlignment(Qt::AlignCenter);
  QLabel* dayLabel =
      dashboardText(day, {.color = QColor(Qt::white), .fontSize = 22, .fontWeight = 700}, "AppointmentDay");
  dayLabel->setAlignment(Qt::AlignCenter);
  dateColumn->addWidget(monthLabel);
  dateColumn->addWidget(dayLabel);
  row->addWidget(dateBox, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  column->addWidget(dashboardText(
      type, {.color = colors_.textColor, .fontSize = 16, .fontWeight = 700, .ellipsis = true}, "AppointmentType"));
  auto* timeRow = new QHBoxLayout;
  timeRow->setSpacing(6);
  timeRow->addWidget(Icons::label("schedule", 16, colors_.secondaryTextColor), 0, Qt::AlignVCenter);
  timeRow->addWidget(dashboardText(time, {.color = colors_.cardTextColor, .fontSize = 14}, "AppointmentTime"), 1,
                     Qt::AlignVCenter);
  column->addLayout(timeRow);
  // This column has the row's only stretch, so it absorbs changes in width while the date box
  // stays at 60 pixels and the chevron at the right edge.
  row->addLayout(column, 1);
  row->addWidget(Icons::label("chevron_right", 24, colors_.secondaryTextColor), 0, Qt::AlignVCenter);
  return card;
}

// Cells are added in the order of the brand's list. The constructor calls this only with a
// non-empty list, so the grid is never built without cells.
QWidget* DashboardMainColumn::_buildWhatsNewGrid(const Brand& brand, int columns) {
  auto* grid = new AspectRatioGrid(columns, 1.5, 16);
  grid->setObjectName("WhatsNewGrid");
  for (const Json& card : brand.whatsNewCards()) grid->addCell(_buildWhatsNewCard(card));
  return grid;
}

QWidget* DashboardMainColumn::_buildWhatsNewCard(const Json& card) {
  // Missing texts become empty strings and the card is still built. An absent icon text matches
  // none of the known words and so ends in the question mark icon.
  const QString title = dashboardJsonText(card, "title").value_or(QString());
  const QString description = dashboardJsonText(card, "description").value_or(QString());
  const QString iconText = dashboardJsonText(card, "icon").value_or(QString());

  auto [frame, layout] = dashboardCardColumn("WhatsNewCard", colors_.cardBackgroundColor, {16, 12, 12, 16}, 8);
  frame->setAccessibleName(title);
  frame->setTappable(true);
  auto* top = new QHBoxLayout;
  QLabel* icon = Icons::label(whatsNewIconName(iconText), 32, colors_.primaryColor);
  icon->setObjectName("WhatsNewIcon");
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addStretch(1);
  top->addWidget(iconButton("close", 18, colors_.secondaryTextColor, "WhatsNewClose", "Close"), 0, Qt::AlignTop);
  layout->addLayout(top);
  auto* titleLabel =
      dashboardText(title, {.color = colors_.textColor, .fontSize = 16, .fontWeight = 700}, "WhatsNewCardTitle");
  layout->addWidget(titleLabel);
  auto* text = new ClampedLabel(description, 2);
  text->setWidthHintCap(320);
  text->setObjectName("WhatsNewDescription");
  // The label's current font is the starting point for the 14 pixel style, so the style is applied
  // on top of it.
  text->setFont(TextStyle{.fontSize = 14}.font(text->font()));
  text->setColor(colors_.secondaryTextColor);
  layout->addWidget(text);
  // The stretch collects spare height at the bottom, which keeps icon, title and description
  // together at the top of a cell taller than its content.
  layout->addStretch(1);
  return frame;
}

}  // namespace corvane
