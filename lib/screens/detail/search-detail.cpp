/*
 * Builds the detail page for one doctor or one location and rebuilds it whenever its record is
 * replaced. The derived values (name, address, contacts, biography and so on) ask whether the
 * record is a doctor or a location, and the builders take their content from them. Each build
 * starts a new heights calculator, to which the builders attach their widgets by name, and the
 * body view's measured signal then marks the page as ready. Two responses are kept: the one the
 * page was opened with, and the current one, which setResponseFromJson() replaces. The names given
 * to attach() and to the sections must match those the calculator reads.
 */
#include "search-detail.h"

#include "models/search-options-model.h"
#include "models/search-parameters-model.h"
#include "routes.h"
#include "screens/detail/biography-html.h"
#include "screens/detail/biography-sheet.h"
#include "screens/detail/detail-cards.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "utilities/extensions.h"
#include "web-context.h"
#include "widgets/avatars.h"
#include "widgets/border-container.h"
#include "widgets/box-no-op.h"
#include "widgets/bullet-points.h"
#include "widgets/cards.h"
#include "widgets/clickable-address.h"
#include "widgets/clickable-contact-info.h"
#include "widgets/doctor-card.h"
#include "widgets/guarded-build.h"
#include "widgets/icons.h"
#include "widgets/indicator-chip.h"
#include "widgets/inspector/keyboard-shortcuts.h"
#include "widgets/layout-measuring.h"
#include "widgets/keyboard-access.h"
#include "widgets/location-card.h"
#include "widgets/multi-item-view-builder.h"
#include "widgets/navigator.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/section-headings.h"
#include "widgets/svg-picture.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace corvane {

namespace {

// A block in a box that draws a thin debug border when its switch is on.
QWidget* boxed(QWidget* child, const QString& label, bool drawBorder) {
  return new BorderContainer(child, label, {.displayBorder = drawBorder});
}

// Zero takes the plural as well: 0 and 2 give "s", 1 gives nothing.
QString plural(int count) { return count == 1 ? QString() : QStringLiteral("s"); }

// Blank texts are dropped, but the ones kept are not trimmed: {"A", "  ", " B"} gives {"A", " B"}.
QStringList nonEmpty(const QStringList& texts) {
  QStringList out;
  for (const QString& text : texts)
    if (!text.trimmed().isEmpty()) out << text;
  return out;
}

// The id is taken by value because a coroutine keeps its own copy of such a parameter while it is
// suspended; a reference could dangle by the time the reply arrives. As a free function it also
// touches no page member after the wait, so a page closed in the meantime does not matter here.
QCoro::Task<Json> fetchResponseData(QString id) {
  auto load = webContext().loadDetail(id);
  SearchDetailServiceResponse response = co_await std::move(load);
  // A reply without a record (a failed request among them) gives the inspector
  // nothing new: it keeps what it shows.
  if (!response.doctor && !response.location) throw std::runtime_error("Invalid response from detail service");
  co_return response.responseData;
}

}  // namespace

// ---------------------------------------------------------------- construction

SearchDetail::SearchDetail(const SearchBase& record, std::shared_ptr<const SearchDetailServiceResponse> response,
                           QString label, QWidget* parent)
    : Screen("SearchDetail", "searchDetail", parent),
      returnLabel(std::move(label)),
      response_(std::move(response)),
      bodyHeights_(std::make_shared<SearchDetailHeightsCalculator>()) {
  // Checked before anything else because showDebugJSON() later dereferences response_ without a
  // test of its own.
  if (!response_) throw std::invalid_argument("Invalid response from detail service");
  currentResponse_ = response_;
  // The kind of page follows from the record's dynamic type. The record is copied, so the page
  // does not depend on how long the caller keeps its own, and one that is neither a doctor nor a
  // location is refused. After this exactly one of the two pointers is set, which the accessors
  // below rely on.
  if (const auto* doctor = dynamic_cast<const Doctor*>(&record))
    currentDoctor_ = std::make_shared<const Doctor>(*doctor);
  else if (const auto* location = dynamic_cast<const Location*>(&record))
    currentLocation_ = std::make_shared<const Location>(*location);
  else
    throw std::invalid_argument("Invalid type for doctorOrLocation");
  clog.info("initState - SearchDetail");
  // Building comes last because id(), name() and the section builders read the record chosen above
  // and throw without one.
  rebuild();
}

SearchDetail::~SearchDetail() = default;

BiographySheet* SearchDetail::biographySheet() const { return sheet_; }
MultiItemView* SearchDetail::body() const { return body_; }
KeyboardShortcuts* SearchDetail::shortcuts() const { return shortcuts_; }

// Makes the record inside a response the one the page shows. The new pointers refer to the
// response's own doctor or location and share ownership of the whole response, so nothing is
// copied and the record lives as long as either pointer does. The caller must have checked that
// the response holds a record: with neither, both pointers would stay empty. If it holds both, the
// doctor wins.
void SearchDetail::setRecordFrom(std::shared_ptr<const SearchDetailServiceResponse> fresh) {
  currentResponse_ = std::move(fresh);
  // Both are cleared first, so that going from a doctor to a location does not leave the old
  // doctor in place and the page with two records.
  currentDoctor_.reset();
  currentLocation_.reset();
  if (currentResponse_->doctor)
    currentDoctor_ = std::shared_ptr<const Doctor>(currentResponse_, &*currentResponse_->doctor);
  else if (currentResponse_->location)
    currentLocation_ = std::shared_ptr<const Location>(currentResponse_, &*currentResponse_->location);
}

// ---------------------------------------------------------------- derived values

const Doctor& SearchDetail::doctor() const {
  // Asking for the wrong kind is a programming error, so it throws rather than returning something
  // empty. Callers test isDoctor() or isLocation() first.
  if (!currentDoctor_) throw std::logic_error("SearchDetail shows no doctor");
  return *currentDoctor_;
}

const Location& SearchDetail::location() const {
  if (!currentLocation_) throw std::logic_error("SearchDetail shows no location");
  return *currentLocation_;
}

QString SearchDetail::id() const { return isDoctor() ? doctor().providerId : location().locationId; }

QString SearchDetail::name() const { return isDoctor() ? doctor().wholeName : location().name; }

QString SearchDetail::itemTypeDisplayName() const { return isDoctor() ? "Doctor" : "Location"; }

std::optional<Address> SearchDetail::address() const {
  std::optional<Address> found = isDoctor() ? doctor().address : std::optional<Address>(location().address);
  // An address without any part to show is no address.
  if (found && !found->hasData()) return std::nullopt;
  return found;
}

// Gives a heading exactly when address() gives an address. buildDataColumn() depends on that: it
// tests only the heading and then dereferences address(). A doctor's address is headed by the name
// of its location when that is not blank; in the other cases the heading is "Address".
std::optional<QString> SearchDetail::addressHeading() const {
  const auto shown = address();
  if (!shown) return std::nullopt;
  if (isLocation()) return QStringLiteral("Address");
  if (shown->locationName && !shown->locationName->trimmed().isEmpty()) return *shown->locationName;
  return QStringLiteral("Address");
}

double SearchDetail::distanceMiles() const { return isDoctor() ? doctor().distanceMiles : location().distanceMiles; }

// A record without a rating gives a default StarRating. buildAvatarColumn() looks at its average
// and draws stars only when there is one.
StarRating SearchDetail::rating() const {
  const std::optional<StarRating>& r = isDoctor() ? doctor().rating : location().rating;
  return r.value_or(StarRating{});
}

Contacts SearchDetail::contacts() const { return isDoctor() ? doctor().contacts() : location().contacts(); }

bool SearchDetail::hasContacts() const { return !contacts().isEmpty(); }

// The pointer refers into the current record, so it must not be kept past a call of
// setRecordFrom().
const DoctorContactInfo* SearchDetail::doctorContactInfo() const {
  return isDoctor() ? &doctor().contactInfo : nullptr;
}

// A doctor has no location contact details of its own, so those of its linked location are used,
// and only when that link is both set and non-null. Null therefore means there are none to show.
// As with the doctor's details, the pointer is valid only while the current record is.
const LocationContactInfo* SearchDetail::locationContactInfo() const {
  if (isLocation()) return &location().contactInfo;
  const Doctor& d = doctor();
  if (d.location.isSet() && d.location.get()) return &d.location.get()->contactInfo;
  return nullptr;
}

// Wraps the record's biography in a small document, or gives nothing when the record has no
// attributes or no biography in them. An empty biography text still gives a document. The class
// bioBody on the wrapping div is what the style hook in biographyDocument() looks for, so the two
// have to change together.
std::optional<QString> SearchDetail::bioHTML() const {
  std::optional<QString> bio;
  if (isDoctor()) {
    const Doctor& d = doctor();
    if (d.attributes.isSet() && d.attributes.get()) bio = d.attributes.get()->bioHtml;
  } else if (location().attributes) {
    bio = location().attributes->bioHtml;
  }
  if (!bio) return std::nullopt;
  return "<html><body style=\"zoom:2\"><style>a {color:black; text-decoration: none;}</style><div class=bioBody>" +
         *bio + "</div></body></html>";
}

// Turns the wrapped biography into what the sheet can show, by running it through the sanitizer
// with a hook that supplies the page's colours. Without a biography it returns an empty result.
// Whatever the sanitizer left out or refused is only counted in the log; the caller needs just the
// text and the asPlainText flag.
BiographyHtml::Result SearchDetail::biographyDocument() const {
  const auto document = bioHTML();
  if (!document) return {};
  const auto colors = AppConfig::colors();
  const QString background = HexColor::toHex(colors->backgroundColor);
  const QString text = HexColor::toHex(colors->textColor);
  const QString link = HexColor::toHex(colors->linkColor);
  // The page's colours, asked element by element. A long biography logs its first
  // elements only.
  constexpr int loggedElements = 200;
  int asked = 0;
  // The hook captures local variables by reference, the counter among them, so it may be used only
  // during the sanitize() call below. The counter goes on rising past the limit: for 250 elements
  // the first 200 are logged one by one and the summary line reports 250 - 200 = 50 more.
  const HtmlStyleHook hook = [&](const HtmlElement& element) -> HtmlStyleOverrides {
    if (asked++ < loggedElements) clog.info("element: " + ElementExtensions::toStringHTML(element));
    if (element.localName == u"div" && element.classList.contains(QStringLiteral("bioBody")))
      return {{"background-color", background}, {"color", text}};
    if (element.localName == u"a")
      return {{"color", link}, {"text-decoration-color", link}, {"text-decoration", "underline"}};
    if (element.localName == u"li") return {{"color", text}};
    return {};
  };
  const BiographyHtml::Result result = BiographyHtml::sanitize(*document, hook);
  if (asked > loggedElements)
    clog.info(QStringLiteral("element: %1 more elements not logged").arg(asked - loggedElements));
  // The count covers all dropped elements, but at most ten of them are listed, which keeps the log
  // line short.
  if (!result.droppedElements.isEmpty())
    clog.warning(QStringLiteral("Biography: %1 element(s) not shown (%2)")
                     .arg(result.droppedElements.size())
                     .arg(QStringList(result.droppedElements.mid(0, 10)).join(", ")));
  if (!result.refusedLinks.isEmpty())
    clog.warning(QStringLiteral("Biography: %1 link(s) not allowed").arg(result.refusedLinks.size()));
  if (result.asPlainText) clog.warning("Biography: too large to lay out as formatted text - shown as plain text");
  return result;
}

// A list that has not been set counts as zero. The locations section is built only for a count
// above zero, so the unset list is never read there.
int SearchDetail::doctorLocationCount() const {
  if (!isDoctor() || !doctor().locations.isSet()) return 0;
  return static_cast<int>(doctor().locations().size());
}

// The counterpart for a location's providers: zero for a doctor and for a provider list that has
// not been set, and the providers section is then left out.
int SearchDetail::locationDoctorCount() const {
  if (!isLocation() || !location().providers.isSet()) return 0;
  return static_cast<int>(location().providers().size());
}

// A label from the search options comes first, unless it is missing or blank. Next comes the fixed
// table, and last the key itself, so the result is blank only for a blank key. With no label in
// the options, "seesPatients" gives "Ages Treated", while a key missing from the table, such as
// "other", gives "other".
QString SearchDetail::doctorFieldLabel(const QString& key) const {
  // Without a label in the options the section still needs a header.
  static const QHash<QString, QString> fallback = {{"scheduling", "Scheduling"},
                                                   {"insurances", "Insurances"},
                                                   {"seesPatients", "Ages Treated"},
                                                   {"education", "Education"}};
  const auto label = webContext().searchOptions().doctorOptions.fieldDescription(key);
  if (label && !label->trimmed().isEmpty()) return *label;
  return fallback.value(key, key);
}

// ---------------------------------------------------------------- actions

void SearchDetail::showDebugJSON() {
  // The response the page was opened with, shared with the inspector.
  std::shared_ptr<const Json> data(response_, &response_->responseData);
  auto* page = new JsonViewer(data, "Search Detail Response", JsonViewerUsingLoadingScreen::no,
                              JsonViewerToUse::internal, JsonEditorToUse::codeEditor, JsonViewEditMode::view);
  showJsonViewer(this, page);
}

void SearchDetail::openBiography() {
  // A second tap while the sheet is open does nothing. A sheet that is already closing does not
  // block a new one, so a quick reopening works.
  if (sheet_ && !sheet_->isClosing()) return;
  const BiographyHtml::Result document = biographyDocument();
  auto* sheet =
      new BiographySheet(document.asPlainText ? document.plainText : document.html, this, document.asPlainText);
  sheet_ = sheet;
  // Closed, the sheet gives the keyboard back to the control that opened it.
  QPointer<QWidget> opener(QApplication::focusWidget());
  // The widget with the focus is noted before the sheet opens, since the sheet may take the focus
  // itself. The guarded pointer turns null if a rebuild deletes that widget while the sheet is up,
  // and a hidden widget is passed over, so the focus goes only to a control that can still be
  // seen.
  connect(sheet, &BiographySheet::dismissed, this, [opener] {
    if (opener && opener->isVisible()) opener->setFocus(Qt::OtherFocusReason);
  });
  sheet->open();
  clog.info("Read more tapped - Viewing bioHTML");
}

QCoro::Task<Json> SearchDetail::refreshResponseData() { return fetchResponseData(id()); }

// Replaces the shown record with one read from edited or refreshed JSON. The parameters of the
// current response are kept, because the JSON is parsed together with them. The JSON may hold the
// other kind of record: the page then changes kind, since the builders ask isDoctor() anew at each
// build.
void SearchDetail::setResponseFromJson(const Json& map) {
  const SearchDetailServiceParameters parameters =
      currentResponse_ ? currentResponse_->parameters
                       : SearchDetailServiceParameters(id(), SearchParameters::referenceLongitude,
                                                       SearchParameters::referenceLatitude, false);
  auto fresh = std::make_shared<SearchDetailServiceResponse>(SearchDetailServiceResponse::fromJson(map, parameters));
  // Tested before setRecordFrom(), so JSON without a record throws while the page still has its
  // old record and widgets.
  if (!fresh->doctor && !fresh->location) throw std::runtime_error("Invalid response from detail service");
  setRecordFrom(std::move(fresh));
  rebuild();
}

void SearchDetail::openScheduling() {
  // A copy, so the id used in the log messages does not depend on the page's record staying the
  // same while the route is pushed. std::any takes a further copy, so the scheduling page does not
  // refer back into this one. For a location doctor() throws here; schedulingButton() connects
  // this slot only for a doctor.
  const Doctor shown = doctor();
  clog.info("Click to schedule pressed for " + shown.providerId);
  try {
    Routes::push(this, routes::scheduleAppointment, std::any(shown));
  } catch (const std::exception& e) {
    clog.exceptionError("Error opening scheduling for " + shown.providerId + ": ", e, StackTrace::current());
    WebContext::showSnackbar(this, "Scheduling could not be opened");
  }
}

// ---------------------------------------------------------------- building

void SearchDetail::attach(QWidget* widget, const QString& section, bool laidOut) {
  bodyHeights_->section(section).attach(
      widget, laidOut ? NamedSectionHeight::Measure::laidOut : NamedSectionHeight::Measure::natural);
}

// Wraps buildPage() so that an exception from one of the builders ends in an error view in place
// of the page instead of leaving through the caller. The error is logged here as well, with its
// stack trace.
QWidget* SearchDetail::build() {
  clog.info("SearchDetail build offstage: " + BooleanExtensions::colorized(offstage_) + " ");
  try {
    return buildPage();
  } catch (const std::exception& e) {
    clog.exceptionError("Error building SearchDetail: " + errorText(e), e, StackTrace::current());
    return renderErrorView("searchDetail", errorText(e));
  }
}

// Puts the page together from the outside in: the app bar on top, and below it the inspector's
// wrapper around the padded body with the heading parts and the scrolling sections. The calculator
// has to be replaced before the first attach(), or the widgets would be registered with the
// earlier build's one.
QWidget* SearchDetail::buildPage() {
  const auto colors = AppConfig::colors();
  // Every build measures with a calculator of its own: no section of an earlier
  // build is counted.
  bodyHeights_ = std::make_shared<SearchDetailHeightsCalculator>();
  // The calculator shares ownership of the record, so a measuring pass that runs late still reads
  // the record this build was made from.
  bodyHeights_->setRecord(currentDoctor_, currentLocation_, visibilityToggles);
  // With no current view, a late measured signal from the earlier one fails the comparison in
  // buildBody() and is ignored.
  body_ = nullptr;

  // Held by a unique_ptr until the page is complete, so an exception on the way deletes it
  // together with the widgets already added to it.
  auto page = std::make_unique<QWidget>();
  page->setObjectName("safeArea");
  fillWith(page.get(), colors->backgroundColor);
  attach(page.get(), "safeArea", true);
  attach(page.get(), "body.sizer", true);
  auto* pageColumn = columnLayoutOf(page.get());
  pageColumn->addWidget(buildAppBar());

  auto* padded = new QWidget;
  padded->setObjectName("body.padding");
  // The 10 at the bottom is what makes "body.padding" higher than "body". calculateBodyHeight()
  // finds the bottom padding from that difference, so it follows when this margin changes.
  auto* paddedColumn = columnLayoutOf(padded, QMargins(5, 0, 5, 10));
  auto* content = new QWidget;
  content->setObjectName("body");
  auto* contentColumn = columnLayoutOf(content);

  // The conditions here are the ones calculateBodyHeight() uses to count the fixed heading, so a
  // part added or switched here needs the same test there. isLocation() must come before
  // location(), which throws for a doctor. The scrolling view has to be the last part, because
  // primaryContainer() gives the spare height to the last child.
  QList<QWidget*> parts;
  if (visibilityToggles.showNameHeading) parts << buildNameHeading();
  if (visibilityToggles.showHeadingInfoRow) parts << buildHeadingInfo();
  if (isLocation() && location().hasChips() && visibilityToggles.showLocationChips) parts << buildLocationChips();
  MultiItemView* view = buildBody();
  parts << view;
  contentColumn->addWidget(primaryContainer(parts), 1);
  paddedColumn->addWidget(content, 1);
  // Sections of the frame, attached after the scroll view has attached its own parts.
  attach(padded, "body.padding", true);
  attach(content, "body", true);

  // The developers' inspector on the shown response.
  QPointer<SearchDetail> self(this);
  // Kept for a refresh asked for after the page is gone. While the page lives its present id is
  // used, which may differ from this one once other JSON has been set.
  const QString shownId = id();
  // The returned pointer refers to the JSON inside the response but owns the whole response, so
  // the inspector can go on reading it after the page has moved on to another one. It looks at the
  // current response at each call and gives null once the page is closed.
  KeyboardShortcuts::SharedDataGetter data = [self]() -> std::shared_ptr<const Json> {
    if (!self || !self->currentResponse_) return nullptr;
    return std::shared_ptr<const Json>(self->currentResponse_, &self->currentResponse_->responseData);
  };
  auto* shortcuts = new KeyboardShortcuts(
      padded, "Search Detail Response for " + name(), data,
      {.autofocus = true,
       .onSetData =
           [self](const Json& map) {
             if (!self) throw std::runtime_error("The detail page has been closed");
             self->setResponseFromJson(map);
           },
       .onRefreshData = [self, shownId]() { return fetchResponseData(self ? self->id() : shownId); }});
  shortcuts->setObjectName("SearchDetail.shortcuts");
  shortcuts->setAccessibleName(name());  // the page's name, read when the page opens
  shortcuts_ = shortcuts;
  // The wrapper goes into the page in place of the padded body it was given, and takes all the
  // height that the app bar leaves.
  pageColumn->addWidget(shortcuts, 1);
  return page.release();
}

QWidget* SearchDetail::buildAppBar() {
  const auto colors = AppConfig::colors();
  auto* bar = new QWidget;
  bar->setObjectName("appBar");
  fillWith(bar, colors->appBarColor);
  // Of the 66, the top and bottom margins of 4 take 8, which leaves 58 for the title row and the
  // return bar. The title row has the stretch and gets what the return bar does not need.
  bar->setFixedHeight(66);
  attach(bar, "appBar", true);
  auto* barColumn = columnLayoutOf(bar, QMargins(8, 4, 8, 4));

  auto* titleRow = new QWidget;
  auto* titleLayout = rowLayoutOf(titleRow);
  QToolButton* close = appBarIconButton("close", "Close", "CloseButton", 24, 36);
  // The close button goes to the dashboard, however the page was reached, while the return bar
  // below only leaves this page for the one under it.
  connect(close, &QToolButton::clicked, this, [this] { webContext().returnToDashboard(this); });
  TextStyle titleStyle = colors->appBarTextStyle();
  titleStyle.ellipsis = true;
  QLabel* title = plainText(name(), titleStyle, "appBar.title");
  title->setAlignment(Qt::AlignCenter);
  title->setAccessibleName(name());
  attach(title, "appBar.title", true);
  addCentredTitle(titleLayout, title, close);
  barColumn->addWidget(titleRow, 1);

  // The return bar: back to the page that opened this one.
  auto* back = new DashboardCard;
  // The same string goes to setBackControl() below and names the section attached to the
  // calculator, so a change has to be made in all three places.
  back->setObjectName("appBar.bottom");
  back->setCardStyle(QColor(Qt::transparent), QColor(), 4);
  back->setTappable(true);
  back->setCursor(Qt::PointingHandCursor);
  back->setAccessibleName("Return to " + returnLabel);
  attach(back, "appBar.bottom", true);
  auto* backRow = rowLayoutOf(back, QMargins(2, 1, 2, 1), 6);
  backRow->addWidget(Icons::label("arrow_back", 14, Qt::white), 0, Qt::AlignVCenter);
  TextStyle backStyle{.color = QColor(Qt::white), .fontSize = 14};
  backStyle.ellipsis = true;
  backRow->addWidget(plainText("Return to " + returnLabel, backStyle, "ReturnLabel"), 1, Qt::AlignVCenter);
  connect(back, &DashboardCard::clicked, this, [this] { popIfOnTop(this); });
  // Escape (or Back) returns as the return bar does.
  setBackControl(this, QStringLiteral("appBar.bottom"));
  barColumn->addWidget(back);
  return bar;
}

QWidget* SearchDetail::buildNameHeading() {
  const auto colors = AppConfig::colors();
  auto* heading = new QWidget;
  heading->setObjectName("nameHeading");
  auto* layout = rowLayoutOf(heading, QMargins(0, 6, 0, 8), 10);
  TextStyle nameStyle = SectionHeading::sectionHeadingStyle(colors->sectionHeadingTextColor, 16);
  nameStyle.ellipsis = true;
  QLabel* nameLabel = plainText(name(), nameStyle, "nameHeading.name");
  // The label cuts off a long name with an ellipsis; the accessible name keeps the whole of it for
  // screen readers.
  nameLabel->setAccessibleName(name());
  layout->addWidget(nameLabel, 1);

  auto* idButton = new DashboardCard;
  idButton->setObjectName("nameHeading.id");
  idButton->setCardStyle(QColor(Qt::transparent), QColor(), 4);
  idButton->setTappable(true);
  idButton->setCursor(Qt::PointingHandCursor);
  idButton->setAccessibleName("ID " + id());
  idButton->setToolTip("Show the detail response");
  auto* idRow = rowLayoutOf(idButton);
  idRow->addWidget(
      plainText(id(), SectionHeading::sectionHeadingStyle(colors->sectionHeadingTextColor, 16), "nameHeading.idText"));
  // Tapping the id opens the raw response, which makes the id both a label and a way in for
  // debugging.
  connect(idButton, &DashboardCard::clicked, this, [this] {
    clog.debug("ID tapped.");
    showDebugJSON();
  });
  layout->addWidget(idButton);
  attach(heading, "nameHeading");
  return heading;
}

QWidget* SearchDetail::buildHeadingInfo() {
  auto* info = new QWidget;
  info->setObjectName("body.headingInfo");
  auto* layout = rowLayoutOf(info, {}, 10);
  QWidget* avatar = buildAvatarColumn();
  // The avatar keeps its own width at the top, while the data column gets the stretch and is
  // centred beside it. One switch draws the debug border of both boxes.
  layout->addWidget(boxed(avatar, "body.headingInfo.avatar", visibilityToggles.drawHeadingWrapperBorder), 0,
                    Qt::AlignTop);
  QWidget* data = buildDataColumn();
  layout->addWidget(boxed(data, "body.headingInfo.data", visibilityToggles.drawHeadingWrapperBorder), 1,
                    Qt::AlignVCenter);
  attach(info, "body.headingInfo");
  return info;
}

QWidget* SearchDetail::buildAvatarColumn() {
  const auto colors = AppConfig::colors();
  // Doctor and Location do not convert to each other, so one branch is cast to their common base.
  // The result is a reference to the record itself, not a copy, and profileImage() is asked
  // through it.
  const SearchBase& record = isDoctor() ? static_cast<const SearchBase&>(doctor()) : location();
  auto* avatarColumn = new QWidget;
  avatarColumn->setObjectName("body.headingInfo.avatar");
  // The side margins of 4 leave 190 - 8 = 182, enough for the avatar of 180. A larger avatar needs
  // a wider column.
  avatarColumn->setFixedWidth(190);
  auto* layout = columnLayoutOf(avatarColumn, QMargins(4, 5, 4, 0));
  layout->addWidget(new SquareAvatar(record.profileImage(), 180), 0, Qt::AlignHCenter);
  const StarRating shownRating = rating();
  if (shownRating.average) {
    auto* stars = new StarRatingBar(*shownRating.average, 15, colors->ratingStarColor);
    layout->addSpacing(5);
    layout->addWidget(stars, 0, Qt::AlignHCenter);
  }
  QLabel* distance =
      plainText(cardDistanceText(distanceMiles()), {.color = colors->textColor}, "body.headingInfo.distance");
  distance->setAlignment(Qt::AlignHCenter);
  distance->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(distance);
  attach(avatarColumn, "body.headingInfo.avatar");
  return avatarColumn;
}

QWidget* SearchDetail::buildDataColumn() {
  const auto colors = AppConfig::colors();
  auto* data = new QWidget;
  data->setObjectName("body.headingInfo.data");
  // Maximum stops the column from growing past its size hint, so spare height in the row stays
  // around it and not between its blocks.
  data->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* layout = columnLayoutOf(data);
  layout->addSpacing(3);
  attach(data, "body.headingInfo.data");

  // Each of the three blocks below is added only when the record has its data and its switch is
  // on. With none of them the column is still returned, holding just its spacing, so the row keeps
  // its shape.
  const auto heading = addressHeading();
  if (heading && visibilityToggles.showHeadingAddress) {
    auto* block = new QWidget;
    block->setObjectName("body.headingInfo.data.address");
    auto* blockColumn = columnLayoutOf(block, QMargins(0, 0, 0, 7));
    auto* title =
        new SectionHeading("body.headingInfo.primaryLocationName", *heading, {.overflow = TextOverflow::ellipsis});
    title->setObjectName("body.headingInfo.primaryLocationName");
    // This heading's height is the one calculateBodyHeight() gives to the pinned section headers.
    // When the address block is left out, nothing is attached under this name in this build and
    // the headers keep their own heights.
    attach(title, "body.headingInfo.primaryLocationName");
    blockColumn->addWidget(title);
    blockColumn->addWidget(new ClickableAddress(*address(), {}, "Address for " + name()));
    attach(block, "body.headingInfo.data.address");
    layout->addWidget(boxed(block, "body.headingInfo.data.address", visibilityToggles.drawHeadingAddressBorder));
  }

  if (hasContacts() && visibilityToggles.showHeadingContactInfo) {
    auto* block = new QWidget;
    block->setObjectName("body.headingInfo.data.contactInfo");
    auto* blockColumn = columnLayoutOf(block, QMargins(0, 0, 0, 7));
    // A doctor may bring both pointers: its own details and those of its linked location. Either
    // can be null, and for a location the first one is. The calculator handed over is the one made
    // for this build.
    blockColumn->addWidget(
        new ClickableContactInfo(doctorContactInfo(), locationContactInfo(), {.bodyHeights = bodyHeights_}));
    attach(block, "body.headingInfo.data.contactInfo");
    layout->addWidget(
        boxed(block, "body.headingInfo.data.contactInfo", visibilityToggles.drawHeadingContactInfoBorder));
  }

  if (hasBio() && visibilityToggles.showHeadingInfoBioLink) {
    auto* block = new QWidget;
    block->setObjectName("body.headingInfo.data.bioLink");
    auto* blockColumn = columnLayoutOf(block, {}, 2);
    // The heading depends on the kind of record: "More Doctor information" or "More Location
    // information".
    blockColumn->addWidget(new SectionHeading("body.headingInfo.data.bioLink.heading",
                                              "More " + itemTypeDisplayName() + " information",
                                              {.overflow = TextOverflow::ellipsis}));
    auto* link = new DashboardCard;
    link->setObjectName("ReadMore");
    link->setCardStyle(QColor(Qt::transparent), QColor(), 4);
    link->setTappable(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setAccessibleName("Read more");
    auto* linkRow = rowLayoutOf(link, {}, 4);
    linkRow->addWidget(Icons::label("info", 20, colors->linkColor), 0, Qt::AlignVCenter);
    linkRow->addWidget(plainText("Read more", LinkStyle(), "ReadMore.text"), 0, Qt::AlignVCenter);
    linkRow->addStretch(1);
    connect(link, &DashboardCard::clicked, this, &SearchDetail::openBiography);
    blockColumn->addWidget(link);
    attach(block, "body.headingInfo.data.bioLink");
    layout->addWidget(boxed(block, "body.headingInfo.data.bioLink", visibilityToggles.drawHeadingBioBorder));
  }
  layout->addSpacing(3);
  return data;
}

QWidget* SearchDetail::buildLocationChips() {
  const Location& shown = location();
  auto* chips = new QWidget;
  chips->setObjectName("body.location.chips");
  auto* layout = rowLayoutOf(chips, QMargins(10, 0, 0, 10));
  // A flag that is not known counts as false, so a chip appears only for something the record
  // states. The chips keep the order of this table whichever of them are shown.
  const std::pair<bool, const char*> conditions[] = {
      {shown.openWhen.now.value_or(false), "Open Now"},
      {shown.flags.acceptWalkIns.value_or(false), "Walk-ins"},
      {shown.hasReservations(), "Reserve Spot"},
      {shown.flags.onsiteImaging.value_or(false), "Has Imaging"},
      {shown.flags.onsiteLabDraws.value_or(false), "Has Lab"},
  };
  for (const auto& [holds, label] : conditions)
    if (holds) layout->addWidget(new IndicatorChip(QString::fromLatin1(label)));
  layout->addStretch(1);
  attach(chips, "body.location.chips");
  return chips;
}

// Stacks the parts in the order given. A failure gives an error view for this container alone, so
// the app bar and the rest of the frame are still shown.
QWidget* SearchDetail::primaryContainer(const QList<QWidget*>& children) {
  try {
    auto* container = new QWidget;
    container->setObjectName("primaryContainer");
    auto* layout = columnLayoutOf(container);
    // Only the last child stretches; the others keep their natural height. An empty list never
    // enters the loop, so last() is not called on it.
    for (QWidget* child : children) layout->addWidget(child, child == children.last() ? 1 : 0);
    return container;
  } catch (const std::exception& e) {
    clog.exceptionError("Error building primaryContainer: " + errorText(e), e, StackTrace::current());
    return renderErrorView("searchDetail.primaryContainer", errorText(e));
  }
}

// Creates the scrolling view for the record's kind and fills it. The view shares this build's
// calculator, so its sections are measured together with the frame parts that the other builders
// attach.
MultiItemView* SearchDetail::buildBody() {
  auto* view = new MultiItemView(bodyHeights_, isDoctor() ? "body.doctor" : "body.location", _scrollType);
  body_ = view;
  view->setFrameShape(QFrame::NoFrame);
  if (visibilityToggles.drawBodyWrapperBorder) view->setStyleSheet("QScrollArea { border: 1px solid #4caf50; }");
  if (isDoctor())
    addDoctorSections(view);
  else
    addLocationSections(view);
  connect(view, &MultiItemView::measured, this, [this, view] {
    // An earlier view may still report after a rebuild has replaced it. Without this test its
    // signal would mark the new page as measured too soon.
    if (view != body_) return;
    offstage_ = false;
    // The window height that these measurements belong to is noted, or the page's own height when
    // it has no window. The state is set before measured() is emitted, so listeners already see
    // the page as measured.
    calculatedHeightsVerticalSize_ = window() ? window()->height() : height();
    emit measured();
  });
  return view;
}

namespace {

// A card on the detail page is tapped through its inner card, which takes the
// keyboard: it is read with the card's own name (or `name` when the card has none).
QWidget* namedCard(QWidget* card, const QString& name = {}) {
  const QString spoken = card->accessibleName().isEmpty() ? name : card->accessibleName();
  // The inner card is found by name: a card called "X" is expected to hold a DashboardCard called
  // "X.card". If there is none, or it already has an accessible name, the card is returned as it
  // came.
  if (auto* tap = card->findChild<DashboardCard*>(card->objectName() + ".card"); tap && tap->accessibleName().isEmpty())
    tap->setAccessibleName(spoken);
  return card;
}

}  // namespace

namespace {

// A section's body: its content with room around it, in a box that draws a debug
// border when asked.
QWidget* sectionBody(const QString& name, QWidget* content, bool drawBorder) {
  // The outer box carries the section's name and the inner holder the same name with ".content",
  // as in "body.doctor.education" and "body.doctor.education.content". The two can therefore be
  // told apart when widgets are looked up by name.
  auto* holder = new QWidget;
  holder->setObjectName(name + ".content");
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(10, 6, 10, 10);
  layout->addWidget(content);
  auto* box = new BorderContainer(holder, name, {.displayBorder = drawBorder});
  box->setObjectName(name);
  return box;
}

// The suffix ".sectionHeader" must stay the same as in calculateBodyHeight(), which finds each
// header by it to set its height and add it to the sum.
SectionHeader* header(const QString& name, bool hasData, bool show, const QString& label,
                      const QString& semanticLabel = {}) {
  return new SectionHeader(name + ".sectionHeader", hasData, show, 0,
                           {.labelText = label, .semanticLabel = semanticLabel});
}

}  // namespace

// Adds the doctor's sections in screen order through one local helper. Each name used here also
// stands in doctorSections(); a new section has to be added there too, or its height is missing
// from the sum and its header does not take the shared height.
void SearchDetail::addDoctorSections(MultiItemView* view) {
  const auto colors = AppConfig::colors();
  const Doctor& d = doctor();
  const DetailVisibilityToggles& t = visibilityToggles;
  const QString doctorName = d.nameToShow();
  // The content comes as a function, so its widgets are created only for a section that is shown;
  // a doctor without insurances never gets an empty list widget. The functions capture locals by
  // reference, which works because add() calls them at once and does not store them.
  auto add = [&](const QString& name, bool hasData, bool show, const std::function<QWidget*()>& content,
                 const QString& label, const QString& semanticLabel, bool drawBorder) {
    // A section without anything to show takes no room and has no header.
    if (!hasData || !show) return;
    view->addSection(name, sectionBody(name, content(), drawBorder), header(name, hasData, show, label, semanticLabel));
  };

  // Scheduling.
  add(
      "body.doctor.scheduling", d.offerScheduling(), t.showDoctorScheduling,
      [&]() -> QWidget* {
        auto* content = new QWidget;
        auto* layout = rowLayoutOf(content, {}, 10);
        auto* left = new QWidget;
        auto* leftColumn = columnLayoutOf(left, {}, 2);
        auto* buttonBox = new QWidget;
        buttonBox->setObjectName("SchedulingButtonBox");
        // The box keeps its size whichever button it holds, 160 by 18 or 140 by 16, or an empty
        // placeholder, so the lines under it do not move.
        buttonBox->setFixedSize(175, 30);
        auto* buttonLayout = columnLayoutOf(buttonBox);
        buttonLayout->addWidget(schedulingButton(), 0, Qt::AlignLeft | Qt::AlignTop);
        leftColumn->addWidget(buttonBox);
        if (d.hasSoonestAvailable()) {
          const TextStyle style{
              .color = colors->textColor, .fontSize = 0.8 * TextTheme::standard().bodyMedium, .fontWeight = 500};
          leftColumn->addWidget(plainText("Soonest Appointment:", style, "SoonestAppointmentHeading"));
          leftColumn->addWidget(plainText(d.soonestPST(), style, "SoonestAppointment"));
        }
        leftColumn->addStretch(1);
        layout->addWidget(left, 0, Qt::AlignTop);
        layout->addStretch(1);
        auto* right = new QWidget;
        right->setObjectName("SchedulingOffers");
        right->setMinimumWidth(190);  // the offers on one line each
        auto* rightColumn = columnLayoutOf(right, QMargins(0, 0, 10, 0), 6);
        if (d.acceptNewPatients) rightColumn->addWidget(new BulletPoint("Accepts New Patients"));
        if (d.videoVisits) rightColumn->addWidget(new BulletPoint("Offers Video Visits"));
        // The order of the tests matters: the flags are read only once they are set, and the
        // brands, needed to pick the logo, only when they are present. If any of this is lacking,
        // the offer is left out.
        if (d.flags.isSet() && d.flags().usesHealthSystemsEmr.value_or(false) && webContext().hasBrands()) {
          auto* logo = new SvgPicture(d.healthSystemInNetworkSvg(webContext().brands()).path);
          logo->setObjectName("HealthSystemInNetwork");
          logo->setHeightOnly(20);
          auto* logoBox = new QWidget;
          auto* logoRow = rowLayoutOf(logoBox);
          logoRow->addWidget(logo);
          logoRow->addStretch(1);
          rightColumn->addWidget(new BulletPointWidget(colors->accentColor, logoBox));
        }
        layout->addWidget(right, 0, Qt::AlignVCenter);
        return content;
      },
      doctorFieldLabel("scheduling"), {}, t.drawDoctorSpecialtiesBorder);

  // Specialties.
  const QString specialties = nonEmpty(d.specialties).join(", ");
  // Blank entries are not counted, so the number agrees with the joined text: {"Cardiology", "",
  // "Pediatrics"} shows "Cardiology, Pediatrics" under "2 specialties". A single one is headed
  // "Specialty", without a number.
  const int specialtyCount = static_cast<int>(nonEmpty(d.specialties).size());
  add(
      "body.doctor.specialties", !specialties.isEmpty(), t.showDoctorSpecialties,
      [&]() -> QWidget* { return wrappedPlainText(specialties, {.color = colors->textColor}, "Specialties"); },
      specialtyCount == 1 ? QStringLiteral("Specialty") : QString::number(specialtyCount) + " specialties",
      "Specialties for " + doctorName, t.drawDoctorSpecialtiesBorder);

  // Practicing locations.
  const int locationCount = doctorLocationCount();
  add(
      "body.doctor.locations", locationCount > 0, t.showDoctorLocations,
      [&]() -> QWidget* {
        // The list is copied and, like the doctor's name, captured by value in the function below.
        // That function is handed to the list widget and may run after this one has returned, when
        // references to its locals would be dangling.
        const QList<DoctorLocation> locations = d.locations();
        auto* list =
            new MultiItemViewBuilder("body.doctor.locations.list", locationCount, [locations, doctorName](int i) {
              try {
                clog.trace(QStringLiteral("DoctorLocation[%1]: ").arg(i) + locations[i].toString());
                auto* card = new LocationForDoctorCard(locations[i], doctorName, openDetailPage, detailCardLook);
                card->layout()->setContentsMargins(0, 3, 0, 3);
                return namedCard(card);
              } catch (const std::exception& e) {
                clog.exceptionError("Error rendering doctor locations: " + errorText(e), e, StackTrace::current());
                throw;
              }
            });
        attach(list, "body.doctor.locations.list");
        return list;
      },
      QString::number(locationCount) + " practicing location" + plural(locationCount),
      doctorName + ", practices at " + QString::number(locationCount) + " location" + plural(locationCount),
      t.drawDoctorLocationsBorder);

  // Insurances.
  const QStringList insurances = nonEmpty(d.insurances);
  add(
      "body.doctor.insurances", !insurances.isEmpty(), t.showDoctorInsurances,
      [&]() -> QWidget* { return new BulletList(insurances); }, doctorFieldLabel("insurances"), {},
      t.drawDoctorSpecialtiesBorder);

  // Ages treated.
  const QStringList ages = d.flags.isSet() && d.hasAgesTreated()
                               ? nonEmpty(d.agesTreated(webContext().searchOptions().doctorOptions))
                               : QStringList();
  add(
      "body.doctor.agesTreated", !ages.isEmpty(), t.showAgesTreated, [&]() -> QWidget* { return new BulletList(ages); },
      doctorFieldLabel("seesPatients"), {}, t.drawDoctorSpecialtiesBorder);

  // Education.
  QList<DoctorEducation> education;
  if (d.education.isSet()) {
    // One of the two texts is enough to keep an entry. The missing one is then drawn as an empty
    // text below, so an entry with only a school name still has its line with icon and name.
    for (const DoctorEducation& entry : d.education())
      if (!entry.educationType.value_or(QString()).trimmed().isEmpty() ||
          !entry.schoolName.value_or(QString()).trimmed().isEmpty())
        education << entry;
  }
  add(
      "body.doctor.education", !education.isEmpty(), t.showDoctorEducation,
      [&]() -> QWidget* {
        const TextStyle style{
            .color = colors->bulletTextColor, .fontSize = 0.9 * TextTheme::standard().bodyMedium, .fontWeight = 500};
        auto* list = new QWidget;
        list->setObjectName("EducationList");
        auto* layout = columnLayoutOf(list, {}, 8);
        for (const DoctorEducation& entry : education) {
          auto* item = new QWidget;
          item->setObjectName("EducationItem");
          auto* itemColumn = columnLayoutOf(item, {}, 2);
          itemColumn->addWidget(wrappedPlainText(entry.educationType.value_or(QString()), style, "EducationType"));
          auto* schoolRow = new QWidget;
          auto* schoolLayout = rowLayoutOf(schoolRow, {}, 6);
          schoolLayout->addWidget(Icons::label(entry.icon(), 16, colors->accentColor), 0, Qt::AlignVCenter);
          TextStyle schoolStyle = style;
          schoolStyle.ellipsis = true;
          schoolLayout->addWidget(plainText(entry.schoolName.value_or(QString()), schoolStyle, "EducationSchool"), 1);
          itemColumn->addWidget(schoolRow);
          layout->addWidget(item);
        }
        return list;
      },
      doctorFieldLabel("education"), {}, t.drawDoctorEducationBorder);
}

// Adds the location's sections in the order of locationSections(). Each block tests its data and
// switch itself before making any widget, which is why the headers are created with both flags
// true.
void SearchDetail::addLocationSections(MultiItemView* view) {
  const auto colors = AppConfig::colors();
  const Location& l = location();
  const DetailVisibilityToggles& t = visibilityToggles;

  // Open hours.
  QList<LocationProviderLocationHours> hours;
  for (const LocationProviderLocationHours& entry : l.providerLocationHours)
    if (entry.valid()) hours << entry;
  if (!hours.isEmpty() && t.showLocationHours) {
    const TextStyle style{
        .color = colors->textColor, .fontSize = 0.9 * TextTheme::standard().bodyMedium, .fontWeight = 500};
    auto* list = new QWidget;
    list->setObjectName("OpenHours");
    auto* layout = columnLayoutOf(list, {}, 8);
    for (const LocationProviderLocationHours& entry : hours) {
      auto* item = new QWidget;
      item->setObjectName("OpenHoursItem");
      auto* itemColumn = columnLayoutOf(item, {}, 2);
      auto* typeRow = new QWidget;
      auto* typeLayout = rowLayoutOf(typeRow, {}, 6);
      // Icon and colour come from the entry, so they tell for each service whether it is open. The
      // legend under the list takes its two colours from the same class.
      typeLayout->addWidget(Icons::label(entry.openIcon(), 14, entry.openStateColor()), 0, Qt::AlignVCenter);
      typeLayout->addWidget(wrappedPlainText(entry.serviceType(), style, "OpenHoursServiceType"), 1);
      itemColumn->addWidget(typeRow);
      auto* timeRow = new QWidget;
      auto* timeLayout = rowLayoutOf(timeRow, {}, 6);
      timeLayout->addWidget(Icons::label("schedule", 14, colors->textColor), 0, Qt::AlignVCenter);
      TextStyle descriptionStyle = style;
      descriptionStyle.ellipsis = true;
      timeLayout->addWidget(plainText(entry.description.value_or(QString()), descriptionStyle, "OpenHoursDescription"),
                            1);
      itemColumn->addWidget(timeRow);
      layout->addWidget(item);
    }
    // The legend is one row under all the entries, centred by the stretch at either end. It
    // belongs to the list widget, so it is counted in the section's height.
    auto* legend = new QWidget;
    legend->setObjectName("OpenHoursLegend");
    auto* legendRow = rowLayoutOf(legend, {}, 4);
    legendRow->addStretch(1);
    const TextStyle legendStyle{.color = colors->textColor, .fontSize = 14};
    legendRow->addWidget(Icons::label("check_circle", 14, LocationProviderLocationHours::openColor()));
    legendRow->addWidget(plainText("Open Now", legendStyle, "OpenNowLegend"));
    legendRow->addSpacing(12);
    legendRow->addWidget(Icons::label("cancel", 14, LocationProviderLocationHours::closedColor()));
    legendRow->addWidget(plainText("Closed", legendStyle, "ClosedLegend"));
    legendRow->addStretch(1);
    layout->addWidget(legend);
    view->addSection("body.location.hours", sectionBody("body.location.hours", list, t.drawLocationsHoursBorder),
                     header("body.location.hours", true, true, "Open Hours"));
  }

  // Services.
  QStringList serviceNames = nonEmpty(l.serviceNames);
  // The names inside the service records are used only when the plain name list has nothing but
  // blanks or is empty. The two sources are never mixed, so a service is not listed twice because
  // it stands in both.
  if (serviceNames.isEmpty())
    for (const ServicePointer& service : l.services)
      if (service.name && !service.name->trimmed().isEmpty()) serviceNames << *service.name;
  // Both tests are needed: a location can have services of which none has a name to show, and the
  // section would then be a header over an empty text.
  if (l.hasServices() && !serviceNames.isEmpty() && t.showLocationServices) {
    view->addSection("body.location.services",
                     sectionBody("body.location.services",
                                 wrappedPlainText(serviceNames.join(", "), {.color = colors->textColor}, "Services"),
                                 t.drawLocationServicesBorder),
                     header("body.location.services", true, true, "Services at this location"));
  }

  // Providers.
  const int providerCount = locationDoctorCount();
  if (providerCount > 0 && t.showLocationProviders) {
    // Copies again, because the cards may be created after this function has returned; they then
    // do not depend on the page still showing this location.
    const QList<LocationProvider> providers = l.providers();
    const QString locationName = l.name;
    auto* list =
        new MultiItemViewBuilder("body.location.providers.list", providerCount, [providers, locationName](int i) {
          try {
            clog.trace(QStringLiteral("LocationProvider[%1]: ").arg(i) + providers[i].toString());
            auto* card = new DoctorAtLocationCard(providers[i], locationName, openDetailPage, detailCardLook);
            card->layout()->setContentsMargins(0, 3, 0, 3);
            // The provider's whole name is the spoken name for a card that has none of its own; a
            // missing name becomes an empty string.
            return namedCard(card, providers[i].name.wholeName.value_or(QString()));
          } catch (const std::exception& e) {
            clog.exceptionError("Error rendering location providers: " + errorText(e), e, StackTrace::current());
            throw;
          }
        });
    attach(list, "body.location.providers.list");
    view->addSection(
        "body.location.providers", sectionBody("body.location.providers", list, t.drawLocationProvidersBorder),
        header("body.location.providers", true, true,
               QString::number(providerCount) + " Provider" + plural(providerCount) + " at this location"));
  }
}

// Chooses what stands in the scheduling box. Open scheduling comes first, so a doctor who has it
// and also accepts new patients gets "Click to schedule"; accepting new patients alone gives "Call
// to schedule", and neither gives an empty placeholder. A failure puts an error view in the
// button's place, and the rest of the section is still built.
QWidget* SearchDetail::schedulingButton() {
  try {
    const auto colors = AppConfig::colors();
    if (!isDoctor()) return new BoxNoOp;
    const Doctor& d = doctor();
    // Both buttons share this style and differ only in font weight and corner radius. The pressed
    // colour is the normal one at darker(115), which divides its brightness by 1.15, so a value of
    // 230 becomes 200.
    auto style = [&](int weight, int radius) {
      return QStringLiteral(
                 "QPushButton { background-color: %1; color: white; font-size: 12px; font-weight: %2;"
                 " border: none; border-radius: %3px; padding: 0px 6px; }"
                 "QPushButton:pressed { background-color: %4; }")
          .arg(colors->buttonPrimaryColor.name())
          .arg(weight)
          .arg(radius)
          .arg(colors->buttonPrimaryColor.darker(115).name());
    };
    if (d.openScheduling) {
      auto* button = new QPushButton("Click to schedule");
      button->setObjectName("ClickToSchedule");
      button->setIcon(Icons::icon("calendar_today", 16, Qt::white));
      button->setIconSize(QSize(16, 16));
      button->setFixedSize(160, 18);
      button->setStyleSheet(style(800, 4));
      button->setCursor(Qt::PointingHandCursor);
      connect(button, &QPushButton::clicked, this, &SearchDetail::openScheduling);
      return button;
    }
    if (d.acceptNewPatients) {
      auto* button = new QPushButton("Call to schedule");
      button->setObjectName("CallToSchedule");
      button->setIcon(Icons::icon("phone", 16, Qt::white));
      button->setIconSize(QSize(16, 16));
      button->setFixedSize(140, 16);
      button->setStyleSheet(style(400, 10));
      button->setCursor(Qt::PointingHandCursor);
      connect(button, &QPushButton::clicked, this, [] { clog.info("pressed"); });
      return button;
    }
    return new BoxNoOp;
  } catch (const std::exception& e) {
    clog.exceptionError("Error building schedulingButton: " + errorText(e), e, StackTrace::current());
    return renderErrorView("searchDetail.schedulingButton", errorText(e));
  }
}

}  // namespace corvane
