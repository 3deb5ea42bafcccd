/*
 * Runs one search tab, for doctors or for locations: a type-ahead field, a status line and a stack
 * of pages with the card list. A choice in the field fills the tab's parameter bag and leads to
 * getMatches, which may show a preview of the first records before the whole reply. The retry
 * button and the dialogs enter at refreshMatches with the bag as it stands. Every search takes the
 * next number from search_, and a reply whose number is no longer current is dropped. showList
 * derives the visible page from loadingData_, failure_ and searchResponse_, then rebuilds the
 * status line.
 */
#include "provider-search.h"

#include "net/http-client.h"
#include "screens/search/match-list.h"
#include "screens/search/search-dialogs.h"
#include "screens/search/search-parts.h"
#include "services/search-doctors-service.h"
#include "services/search-locations-service.h"
#include "services/search-typeahead-service.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/accessible-popups.h"
#include "widgets/doctor-card.h"
#include "widgets/guarded-build.h"
#include "widgets/icons.h"
#include "widgets/inspector/json-viewer.h"
#include "widgets/keyboard-access.h"
#include "widgets/inspector/keyboard-shortcuts.h"
#include "widgets/location-card.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/progress-ring.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

QString toString(ProviderSearchType type) {
  return type == ProviderSearchType::doctors ? QStringLiteral("ProviderSearchType.doctors")
                                             : QStringLiteral("ProviderSearchType.locations");
}

namespace {

bool sameChoice(const TypeaheadChoice& a, const TypeaheadChoice& b) {
  // Once the indexes match, the std::get calls below cannot throw. Suggestions are compared by
  // pointer, so an equal suggestion held in another object counts as a different choice and resets
  // the parameters.
  if (a.index() != b.index()) return false;
  if (const auto* text = std::get_if<QString>(&a)) return *text == std::get<QString>(b);
  if (const auto* suggestion = std::get_if<std::shared_ptr<const TypeaheadSuggestion>>(&a))
    return *suggestion == std::get<std::shared_ptr<const TypeaheadSuggestion>>(b);  // by identity
  return true;
}

// The field's selection handler, bound to a tab that may close while it runs.
QCoro::Task<void> selectOnTab(QPointer<ProviderSearchWidget> tab, TypeaheadChoice choice) {
  if (!tab) co_return;
  auto task = tab->typeaheadOptionSelected(std::move(choice));
  co_await std::move(task);
}

// The list search of the retry button and of the dialogs, started without waiting.
void startRefresh(ProviderSearchWidget* tab) {
  // The lambda captures nothing and takes the tab as a parameter, because parameters are copied
  // into the coroutine's frame. A capture would be gone with the temporary lambda as soon as the
  // search first suspends.
  [](QPointer<ProviderSearchWidget> self) -> QCoro::Task<void> {
    if (!self) co_return;
    // Nobody awaits this task, so an exception has to be caught and logged here.
    try {
      auto task = self->refreshMatches();
      co_await std::move(task);
    } catch (const std::exception& e) {
      clog.exceptionError("refreshMatches error: ", e, StackTrace::current());
    }
  }(tab);
}

}  // namespace

// ---------------------------------------------------------------- construction

ProviderSearchWidget::ProviderSearchWidget(ProviderSearchType type, ProviderSearchEnvironment environment, bool debug_,
                                           QWidget* parent)
    : QWidget(parent), providerSearchType(type), debug(debug_), environment_(std::move(environment)) {
  setObjectName(searchingDoctors() ? "ProviderSearchWidget.doctors" : "ProviderSearchWidget.locations");
  // The bags take the server's defaults; without options the tab cannot start.
  const SearchOptions& options = environment_.searchOptions();
  doctorParameters.initDefaults(options.doctorOptions);
  locationParameters.initDefaults(options.locationOptions);
  // showList reads this flag at the end of the constructor, so it is settled before then.
  loadingData_ = false;
  if (environment_.inNetworkLogo) logo_ = environment_.inNetworkLogo();

  const auto colors = AppConfig::colors();
  fillWith(this, colors->backgroundColor);

  auto* content = new QWidget;
  QVBoxLayout* column = columnLayoutOf(content);

  // Header: the field and the status line.
  auto* header = new QWidget;
  header->setObjectName("ProviderSearchWidget.header");
  fillWith(header, colors->backgroundColor);
  QVBoxLayout* headerColumn = columnLayoutOf(header, QMargins(0, 4, 0, 0), 4);
  SearchTypeaheadOptions fieldOptions;
  fieldOptions.includeDoctors = searchingDoctors();
  fieldOptions.includeLocations = searchingLocations();
  fieldOptions.searchLabel = "Enter a keyword to search for " + searchType() + ".";
  // The callback holds a QPointer instead of the bare tab, so a choice that arrives after the tab
  // has closed finds null and does nothing.
  fieldOptions.selectionCallback = [self = QPointer<ProviderSearchWidget>(this)](TypeaheadChoice choice) {
    return selectOnTab(self, std::move(choice));
  };
  fieldOptions.suggestionSource = [apiBaseUrl = environment_.apiBaseUrl, network = environment_.network,
                                   self = QPointer<ProviderSearchWidget>(this)](TypeaheadParameters parameters) {
    // A new service and client for every request; the task keeps the client, and the
    // request ends with the search screen.
    TypeaheadService service(apiBaseUrl, network, self);
    return service.getTypeaheadSuggestions(std::move(parameters));
  };
  fieldOptions.makeRestTimer = environment_.makeRestTimer;
  typeahead_ = new SearchTypeaheadWidget(std::move(fieldOptions));
  headerColumn->addWidget(typeahead_);
  statusHolder_ = new QWidget;
  statusHolder_->setObjectName("ProviderSearchWidget.statusHolder");
  columnLayoutOf(statusHolder_);
  headerColumn->addWidget(statusHolder_);
  column->addWidget(header);

  // The list area.
  listStack_ = new QStackedWidget;
  listStack_->setObjectName("ProviderSearchWidget.listArea");
  idlePage_ = new QWidget;
  idlePage_->setObjectName("ProviderSearchWidget.idle");
  loadingPage_ = new QWidget;
  loadingPage_->setObjectName("ProviderSearchWidget.loading");
  auto* loadingLayout = new QVBoxLayout(loadingPage_);
  auto* ring = new ProgressRing(colors->textColor, 36);
  ring->setAccessibleName("Searching " + searchType());
  loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
  list_ = new MatchList;
  list_->setAccessibleName("Search results for " + searchType());
  failurePage_ = new QWidget;
  failurePage_->setObjectName("ProviderSearchWidget.failure");
  // The page starts with an empty layout; showList puts a fresh panel into it each time it shows a
  // failure.
  new QVBoxLayout(failurePage_);
  // The braced list needs one element type, hence the cast of the MatchList pointer.
  for (QWidget* page : {idlePage_, loadingPage_, static_cast<QWidget*>(list_), failurePage_})
    listStack_->addWidget(page);

  const auto data = [self = QPointer<ProviderSearchWidget>(this)]() -> std::shared_ptr<const Json> {
    return self ? self->responseData() : nullptr;
  };
  // A list read from its text parses the whole reply only for the inspector: off the UI
  // thread, behind the inspector's loading page.
  const auto producer = [self = QPointer<ProviderSearchWidget>(this)]() -> JsonDataProducer {
    // An empty producer is returned when the tab is gone, when there is no whole reply yet, or
    // when the text still to be parsed is no longer than the viewer's threshold.
    if (!self || !self->searchResponse_ || !self->searchResponse_->isComplete() ||
        self->searchResponse_->unparsedBytes() <= JsonViewer::loadingScreenThreshold)
      return {};
    // The producer owns a share of the reply and does not refer to the tab, so it can run on
    // another thread while the tab shows a newer reply or closes.
    return [response = self->searchResponse_] { return response->responseData(); };
  };
  // This wrapper covers the list area and sits inside content, which the second wrapper covers as
  // a whole. Both use the same getter and producer, so the inspector gets the same data from
  // either.
  listShortcuts_ =
      new KeyboardShortcuts(listStack_, inspectorTitle(), KeyboardShortcuts::SharedDataGetter(data),
                            {.showLoadingScreen = JsonViewerUsingLoadingScreen::auto_, .dataProducer = producer});
  listShortcuts_->setObjectName("KeyboardShortcuts.list");
  listShortcuts_->setAccessibleName("Search results for " + searchType());
  column->addWidget(listShortcuts_, 1);

  tabShortcuts_ =
      new KeyboardShortcuts(content, inspectorTitle(), KeyboardShortcuts::SharedDataGetter(data),
                            {.showLoadingScreen = JsonViewerUsingLoadingScreen::auto_, .dataProducer = producer});
  tabShortcuts_->setObjectName("KeyboardShortcuts.tab");
  tabShortcuts_->setAccessibleName("Search for " + searchType());
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(tabShortcuts_);
  // Comes last because showList and the status line it rebuilds use the widgets created above.
  showList();
}

ProviderSearchWidget::~ProviderSearchWidget() = default;

// ---------------------------------------------------------------- getters

SearchParameters& ProviderSearchWidget::searchParameters() {
  // The cast gives both branches the common base type, so the result refers to the member itself.
  // Callers change the tab's own bag through it.
  return searchingDoctors() ? static_cast<SearchParameters&>(doctorParameters) : locationParameters;
}

const SearchParameters& ProviderSearchWidget::searchParameters() const {
  return searchingDoctors() ? static_cast<const SearchParameters&>(doctorParameters) : locationParameters;
}

const SearchOptionsForType& ProviderSearchWidget::searchOptions() const {
  const SearchOptions& options = environment_.searchOptions();
  return searchingDoctors() ? options.doctorOptions : options.locationOptions;
}

QList<SearchResponseFilters> ProviderSearchWidget::filters() const {
  return searchResponse_ ? searchResponse_->filters : QList<SearchResponseFilters>{};
}

bool ProviderSearchWidget::anyDisplayFilters() const {
  if (!searchResponse_) return false;
  for (const SearchResponseFilters& facet : searchResponse_->filters)
    if (facet.shouldDisplay()) return true;
  return false;
}

int ProviderSearchWidget::filterCount() const {
  try {
    const SearchFieldMappings& mappings = searchOptions().filterMapping;
    const auto* suggestion = std::get_if<std::shared_ptr<const TypeaheadSuggestion>>(&typeaheadSelection_);
    int count = 0;
    // Counts the values set, not the properties: an array of two strings adds 2, true adds 1,
    // false adds 0 and a number adds 1. A property without a mapping is counted as well; only
    // those mapped as hidden or alias are passed over.
    for (const auto& [nameKey, value] : searchParameters().properties().items()) {
      const SearchFieldMap* mapping = mappings.find(QString::fromStdString(nameKey));
      if (mapping && (mapping->filterType == SearchResultFilterType::hidden ||
                      mapping->filterType == SearchResultFilterType::alias))
        continue;
      if (value.is_null()) continue;
      if (value.is_array()) {
        for (const Json& element : value) {
          if (!element.is_string()) {
            ++count;
            continue;
          }
          const QString text = jsonText(element);
          if (text.isEmpty()) continue;
          // The value that came from the chosen suggestion is the search itself, not a filter. If
          // the suggestion stands for "Cardiology" in a property that holds "Cardiology" and
          // "Oncology", the count is 1.
          const bool chosenInField = mapping && suggestion && *suggestion &&
                                     (*suggestion)->searchField == mapping->clientProperty &&
                                     (*suggestion)->matchString == text;
          if (!chosenInField) ++count;
        }
      } else if (value.is_boolean()) {
        if (value.get<bool>()) ++count;
      } else {
        ++count;
      }
    }
    return count;
  } catch (const std::exception& e) {
    clog.exceptionError("filterCount error: " + errorText(e), e, StackTrace::current());
    // Thrown on after logging, because a wrong number would pass for a real one.
    // buildReservedStatusLine, for example, catches it and goes without a reserved line.
    throw;
  }
}

std::optional<QString> ProviderSearchWidget::sortOrder() const {
  return searchResponse_ ? searchResponse_->sortOrder() : std::nullopt;
}

std::optional<QString> ProviderSearchWidget::sortOrderCode() const {
  return searchResponse_ ? searchResponse_->sortOrderCode() : std::nullopt;
}

std::optional<int> ProviderSearchWidget::searchRangeMiles() const {
  return searchResponse_ ? searchResponse_->maxRadiusMiles() : std::nullopt;
}

int ProviderSearchWidget::matchCount() const { return searchResponse_ ? searchResponse_->matchCount() : 0; }

// A preview's line would give the number of its first records: the line waits for the
// whole reply, with its number of matches and its facets.
bool ProviderSearchWidget::showSearchStatus() const {
  return searchResponse_ && searchResponse_->isComplete() && !failure_;
}

QString ProviderSearchWidget::semanticsLabelHeader() const {
  QString label;
  if (!searchResponse_) {
    label = "Enter a keyword to search for " + searchType();
  } else if (matchCount() == 1) {
    label = searchingDoctors() ? QStringLiteral("1 doctor within ") : QStringLiteral("1 location within ");
  } else {
    label = QString::number(matchCount()) + " " + searchType() + " within ";
  }
  // What the criteria do not say is left out.
  if (const auto miles = searchRangeMiles()) label += " " + QString::number(*miles) + " miles";
  if (const auto order = sortOrder()) label += " ordered by " + *order;
  return label;
}

std::optional<ImageSource> ProviderSearchWidget::inNetworkLogo() const { return logo_; }

std::shared_ptr<const Json> ProviderSearchWidget::responseData() const {
  return searchResponse_ ? searchResponse_->responseData() : nullptr;
}

// ---------------------------------------------------------------- the type-ahead choice

QCoro::Task<void> ProviderSearchWidget::typeaheadOptionSelected(TypeaheadChoice choice) {
  // A choice that differs from the last one starts from the default parameters, so filters set for
  // the earlier choice do not carry over. Repeating the same choice keeps them. The first choice
  // after none does not reset, so what is already in the bag stays.
  if (!std::holds_alternative<std::monostate>(typeaheadSelection_) && !sameChoice(typeaheadSelection_, choice))
    resetSearchParameters();
  if (searchingDoctors()) {
    auto task = doctorTypeaheadOptionSelected(std::move(choice));
    co_await std::move(task);
  } else {
    auto task = locationTypeaheadOptionSelected(std::move(choice));
    co_await std::move(task);
  }
}

QCoro::Task<void> ProviderSearchWidget::doctorTypeaheadOptionSelected(TypeaheadChoice choice) {
  auto task = searchForChoice(std::move(choice), true);
  co_await std::move(task);
}

QCoro::Task<void> ProviderSearchWidget::locationTypeaheadOptionSelected(TypeaheadChoice choice) {
  auto task = searchForChoice(std::move(choice), false);
  co_await std::move(task);
}

// Takes the type-ahead's choice into the doctor or location parameters and searches
// with them; no choice (or an empty keyword) clears the results. A doctor search also
// sends the care team's provider ids.
QCoro::Task<void> ProviderSearchWidget::searchForChoice(TypeaheadChoice choice, bool doctors) {
  // A reference to the tab's own bag: what is set here stays for later refreshes and for the
  // dialogs.
  SearchParameters& parameters =
      doctors ? static_cast<SearchParameters&>(doctorParameters) : static_cast<SearchParameters&>(locationParameters);
  const QString kind = doctors ? QStringLiteral("doctor") : QStringLiteral("location");
  try {
    const auto* text = std::get_if<QString>(&choice);
    if (std::holds_alternative<std::monostate>(choice) || (text && text->isEmpty())) {
      clog.info("Typeahead selected " + kind + ": null, clearing search results");
      typeaheadSelection_ = std::monostate{};
      // getMatches compares its number with search_ when its reply arrives, so raising it here
      // makes a running search drop its result instead of filling the list just cleared.
      ++search_;  // a search still under way no longer applies
      failure_.reset();
      // An empty response also puts the parameters back to their defaults, so the old keyword and
      // filters go with the results.
      setSearchResponse(nullptr);
      setLoading(false);
      co_return;
    }
    if (text) {
      clog.info("Typeahead selected " + kind + " keyword: " + *text);
      typeaheadSelection_ = *text;
      parameters.set(QStringLiteral("keyword"), text->toStdString());
    } else {
      const auto& suggestion = std::get<std::shared_ptr<const TypeaheadSuggestion>>(choice);
      clog.info("Typeahead selected " + kind + ": " + suggestion->toString());
      typeaheadSelection_ = suggestion;
      parameters.loadFromSuggestion(*suggestion);
    }
    if (doctors) {
      // The ids stay in the bag, so a refresh, which goes straight to getMatches, sends them again
      // unless the bag has been reset since.
      doctorParameters.set(QStringLiteral("myProviders"), toJsonValue(environment_.careTeamProviderIds()));
      auto task = getDoctorMatches();
      // The tab may be gone when this resumes, so nothing after the wait may touch its members.
      // The handler below uses only locals for the same reason.
      co_await std::move(task);
    } else {
      auto task = getLocationMatches();
      co_await std::move(task);
    }
  } catch (const std::exception& e) {
    clog.exceptionError(kind + "TypeaheadOptionSelected error: " + errorText(e), e, StackTrace::current());
    throw;
  }
}

// ---------------------------------------------------------------- the search

QCoro::Task<std::shared_ptr<const SearchResponse>> ProviderSearchWidget::getDoctorMatches() { return getMatches(); }

QCoro::Task<std::shared_ptr<const SearchResponse>> ProviderSearchWidget::getLocationMatches() { return getMatches(); }

QCoro::Task<std::shared_ptr<const SearchResponse>> ProviderSearchWidget::getMatches() {
  // The number identifies this search for the rest of the coroutine, across every suspension.
  // Taking it at once also makes any search still running outdated, even if this one finds no data
  // to send.
  const int search = ++search_;
  // A preview of an earlier search must not be taken as the beginning of this one's reply, which
  // would add rows to the wrong cards.
  preview_.reset();
  const bool doctors = searchingDoctors();
  const QString kind = doctors ? QStringLiteral("Doctor") : QStringLiteral("Location");
  failure_.reset();
  setLoading(true);
  const bool hasData = doctors ? doctorParameters.hasData() : locationParameters.hasData();
  // With nothing to search by, no request is sent: the results are cleared and the idle page
  // shows.
  if (!hasData) {
    clog.info(kind + " search parameters: No data");
    setSearchResponse(nullptr);
    setLoading(false);
    co_return std::shared_ptr<const SearchResponse>{};
  }
  clog.info(kind + " search parameters: " + searchParameters().toString());

  // Taken before the first wait, since the bare this pointer may no longer be valid afterwards.
  // From there on the members are reached through self.
  QPointer<ProviderSearchWidget> self(this);
  // A long reply shows its first cards while the rest is read.
  const SearchPreviewHandler onPreview = [self, search](const SearchResponse& preview) {
    // The preview arrives by reference, so it is copied into shared ownership: the tab and the
    // list's card builder keep using it after this call. A preview for a closed tab or an
    // overtaken search is ignored.
    if (self && search == self->search_) self->showPreview(std::make_shared<const SearchResponse>(preview));
  };
  std::optional<SearchResponse> response;
  std::optional<QString> failure;
  bool tooManyMatches = false;
  try {
    // A new service with a new plain client for every search: no bearer token.
    if (doctors) {
      SearchDoctorsService service(environment_.apiBaseUrl, searchListClient(environment_.network, this));
      auto task = service.getMatches(doctorParameters, searchOptions(), onPreview);
      response = co_await std::move(task);
    } else {
      SearchLocationsService service(environment_.apiBaseUrl, searchListClient(environment_.network, this));
      auto task = service.getMatches(locationParameters, searchOptions(), onPreview);
      response = co_await std::move(task);
    }
  } catch (const HttpException& e) {
    // The error is only noted here. Whether it still matters is decided below, after the checks
    // that the tab is open and the search current. This handler comes first because only an
    // HttpException tells a reply that was too large from other failures.
    failure = errorText(e);
    tooManyMatches = e.kind() == HttpException::Kind::tooLarge;
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  // The tab is checked before the number, because search_ is a member of the tab and cannot be
  // read once it has closed.
  if (!self) {
    clog.info(kind + " search " + QString::number(search) + " ended after the search screen closed; dropped");
    co_return std::shared_ptr<const SearchResponse>{};
  }
  // If search 3 ends when search_ is already 4, its reply or failure is dropped. The loading flag
  // is left alone, as it now belongs to search 4.
  if (search != self->search_) {
    clog.info(kind + " search " + QString::number(search) + " was overtaken by a newer one; its reply is dropped");
    co_return std::shared_ptr<const SearchResponse>{};
  }
  if (failure) {
    clog.error(kind + " search failed: " + *failure);
    self->showFailure(*failure, tooManyMatches);
    // When no preview was shown, loadingData_ has been true until now and showList has kept the
    // loading page. Clearing it last lets the failure page appear.
    self->setLoading(false);
    co_return std::shared_ptr<const SearchResponse>{};
  }
  // The response holds a value here, since each path through the try block either assigns it or
  // notes a failure, and failures have already returned.
  auto shared = std::make_shared<const SearchResponse>(std::move(*response));
  self->setSearchResponse(shared);
  self->setLoading(false);
  co_return shared;
}

void ProviderSearchWidget::setLoading(bool loading) {
  loadingData_ = loading;
  showList();
}

void ProviderSearchWidget::setSearchResponse(std::shared_ptr<const SearchResponse> response) {
  // The member is set before the list is rebuilt, because showList and the status line read
  // searchResponse_ and not the argument.
  searchResponse_ = response;
  // Clearing the results also drops the filters, but not typeaheadSelection_. clearFilters relies
  // on this to search again for the same choice.
  if (!response) resetSearchParameters();
  if (searchingDoctors())
    setDoctorMatches(std::move(response));
  else
    setLocationMatches(std::move(response));
}

void ProviderSearchWidget::setDoctorMatches(std::shared_ptr<const SearchResponse> response) {
  showMatches(response, "doctor");
}

void ProviderSearchWidget::setLocationMatches(std::shared_ptr<const SearchResponse> response) {
  showMatches(response, "location");
}

void ProviderSearchWidget::showMatches(const std::shared_ptr<const SearchResponse>& response, const char* kind) {
  if (!response)
    clog.info(QString("Clearing ") + kind + " matches");
  else
    clog.info("Found " + QString::number(response->matchCount()) + " " + kind + " matches");
  failure_.reset();
  // Has to be worked out before preview_ is reset on the next line. It is true only if the reply
  // carries on from the preview whose cards are on show.
  const bool completesPreview = response && preview_ && response->continues(*preview_);
  preview_.reset();
  // The builder owns a share of the reply, so records can be read for as long as the list may
  // build cards. Without a response the row count is 0, so the null pointer is not followed.
  const auto builder = [this, response](int row) { return buildCard(*response, row); };
  if (completesPreview)
    list_->extendRows(response->recordCount(), builder);  // the cards shown stay where they are
  else
    list_->setRows(response ? response->recordCount() : 0, builder);
  showList();
}

void ProviderSearchWidget::showPreview(std::shared_ptr<const SearchResponse> preview) {
  // The preview serves as the current response until the whole reply replaces it. search_ does not
  // change, so the rest of the same search is still accepted.
  searchResponse_ = preview;
  preview_ = preview;
  failure_.reset();
  // Set directly instead of through setLoading, so that showList runs once, after the list has its
  // rows.
  loadingData_ = false;
  list_->setRows(preview->recordCount(), [this, preview](int row) { return buildCard(*preview, row); });
  showList();
}

// The card of a match, its record read from the reply as the card comes near the screen.
QWidget* ProviderSearchWidget::buildCard(const SearchResponse& response, int row) {
  // MatchList puts an empty widget in the place of a null card. A record that cannot be read is
  // handled the same way below, so it costs its own card and not the list.
  if (row < 0 || row >= response.recordCount()) return nullptr;
  try {
    if (response.type == SearchResponseType::doctors)
      return new DoctorCard(response.doctor(row), QStringLiteral("Matches"), environment_.openDetail, logo_);
    return new LocationCard(response.location(row), QStringLiteral("Matches"), environment_.openDetail);
  } catch (const std::exception& e) {
    clog.exceptionError("Error reading match " + QString::number(row) + ": " + errorText(e), e, StackTrace::current());
    return nullptr;
  }
}

void ProviderSearchWidget::resetSearchParameters() {
  // Emptied first, so that properties without a default do not survive the reset.
  searchParameters().clear();
  const SearchOptionsForType& options = searchOptions();
  if (searchingDoctors())
    doctorParameters.initDefaults(options);
  else
    locationParameters.initDefaults(options);
}

QCoro::Task<void> ProviderSearchWidget::clearFilters() {
  // The choice is kept while the response and the parameters are cleared. When it is passed on it
  // equals typeaheadSelection_, so there is no second reset, and the search runs with the defaults
  // plus the choice. If nothing was chosen, the results are simply cleared.
  const TypeaheadChoice held = typeaheadSelection_;
  setSearchResponse(nullptr);
  auto task = typeaheadOptionSelected(held);
  co_await std::move(task);
}

QCoro::Task<void> ProviderSearchWidget::refreshMatches() {
  // Uses the parameters as they stand, without going through the choice again, so changes made in
  // the dialogs take effect and filters are kept.
  auto task = getMatches();
  co_await std::move(task);
}

void ProviderSearchWidget::showFailure(const QString& message, bool tooManyMatches) {
  // searchResponse_ keeps what it held. showList puts a failure ahead of a response, and
  // showSearchStatus hides the line while failure_ is set, so earlier results do not show beside
  // the error.
  failure_ = message;
  tooManyMatches_ = tooManyMatches;
  preview_.reset();
  showList();
}

void ProviderSearchWidget::showDebugJSON() { listShortcuts_->showDebugJSON(this); }

// ---------------------------------------------------------------- what is shown

void ProviderSearchWidget::showList() {
  // Remembered so that the focus moves only when results first appear. When a whole reply follows
  // its preview the state is shown both times, and the focus stays where the user has put it.
  const ListState before = listState_;
  // The order sets the precedence: a running search hides an older failure, and a failure hides an
  // older response.
  if (loadingData_)
    listState_ = ListState::loading;
  else if (failure_)
    listState_ = ListState::failed;
  else if (searchResponse_)
    listState_ = ListState::shown;
  else
    listState_ = ListState::idle;

  switch (listState_) {
    case ListState::idle:
      listStack_->setCurrentWidget(idlePage_);
      break;
    case ListState::loading:
      listStack_->setCurrentWidget(loadingPage_);
      break;
    case ListState::shown:
      listStack_->setCurrentWidget(list_);
      break;
    case ListState::failed: {
      QLayout* layout = failurePage_->layout();
      // The panel is built anew because its hint depends on tooManyMatches_. takeAt hands over the
      // layout item but not its widget, so each is disposed of separately, the widget later in
      // case its button's click is still being handled.
      while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
          w->hide();
          w->deleteLater();
        }
        delete item;
      }
      layout->addWidget(buildFailurePanel());
      listStack_->setCurrentWidget(failurePage_);
      break;
    }
  }
  // The list takes the keyboard (and so the inspector shortcut) once results show,
  // unless the user is typing in the field.
  if (listState_ == ListState::shown && before != ListState::shown && isVisible() && !typeahead_->field()->hasFocus())
    listShortcuts_->setFocus(Qt::OtherFocusReason);
  // Follows the choice of page because it reads listState_. The signal comes after it, so
  // listeners find both the page and the line up to date.
  rebuildStatus();
  emit stateChanged();
}

void ProviderSearchWidget::rebuildStatus() {
  // A click on a link in the line can lead here, as clearing the filters does. The old line is
  // therefore hidden at once but deleted only when control is back in the event loop.
  for (QPointer<QWidget>* held : {&statusLine_, &reservedStatusLine_}) {
    if (!*held) continue;
    (*held)->hide();
    (*held)->deleteLater();
    *held = nullptr;
  }
  if (!showSearchStatus()) {
    // The first cards of a long reply show before the line can say anything: its room is
    // kept, so that the cards do not move down when the whole reply has been read.
    if (listState_ == ListState::shown && searchResponse_ && !searchResponse_->isComplete()) {
      reservedStatusLine_ = buildReservedStatusLine();
      if (reservedStatusLine_) {
        keepStatusRoom(reservedStatusLine_, true);
        statusHolder_->layout()->addWidget(reservedStatusLine_);
        reservedStatusLine_->show();  // takes its room now, with the cards
      }
    }
    return;
  }
  QWidget* line = guardedBuild(QStringLiteral("ProviderSearchState"), QStringLiteral("statusLine"),
                               [this] { return buildStatusLine(); });
  statusLine_ = line;
  keepStatusRoom(line, false);
  statusHolder_->layout()->addWidget(line);
  line->show();  // in the room of the line it replaces, with no frame between them
  // The line is built after the list: its links go right after the field in the Tab
  // order, before the results.
  QWidget* last = typeahead_;
  // Walks to the last widget inside the field, so that the line's links follow all of its parts in
  // the Tab order.
  for (QWidget* w = typeahead_->nextInFocusChain(); w != typeahead_ && typeahead_->isAncestorOf(w);
       w = w->nextInFocusChain())
    last = w;
  QList<QWidget*> stops;
  QWidget* w = line;
  // The stops are gathered before any is moved, because setTabOrder rearranges the very chain this
  // loop follows.
  do {
    if (w->focusPolicy() & Qt::TabFocus) stops << w;
    w = w->nextInFocusChain();
  } while (w != line && line->isAncestorOf(w));
  // Each stop is linked behind the one before, giving for example field, range, sort, filters and
  // then the list.
  for (QWidget* stop : stops) {
    QWidget::setTabOrder(last, stop);
    last = stop;
  }
  // Then the list, which hands the keyboard on to its cards in row order.
  QWidget::setTabOrder(last, list_);
}

// The lines of a search whose line had its room reserved take no less than that room,
// whatever the whole reply holds (a reply without facets has no filters link), so the
// first cards stay where they are; a reserved line rebuilt as the reply says more only
// widens the room.
void ProviderSearchWidget::keepStatusRoom(QWidget* line, bool reserved) {
  // The room belongs to one search. A final line whose search reserved nothing returns here and
  // keeps its natural height; the first reserved line of a search starts again from 0.
  if (statusRoom_.search != search_) {
    if (!reserved) return;
    statusRoom_ = StatusRoom{.search = search_, .height = 0};
  }
  const int width = statusHolder_->contentsRect().width();
  // Before the holder has been laid out its width can be 0, which would give a useless wrapped
  // height, so the size hint is used instead.
  const int height = line->hasHeightForWidth() && width > 0 ? line->heightForWidth(width) : line->sizeHint().height();
  // If a search reserved 24 pixels and its final line needs 20, the line is held at 24. If a
  // second reserved line needs 30, the room grows to 30 and does not shrink again during that
  // search.
  if (reserved) statusRoom_.height = std::max(statusRoom_.height, height);
  if (height < statusRoom_.height) line->setMinimumHeight(statusRoom_.height);
}

// An empty line of the status line's height: the line built from what is known so far
// (the criteria, the filters set) with none of its parts shown, though each keeps its
// room. It has no name and is hidden from assistive technology: there is nothing to read.
QWidget* ProviderSearchWidget::buildReservedStatusLine() {
  QWidget* line = nullptr;
  try {
    line = buildStatusLine(true);
  } catch (const std::exception& e) {
    clog.exceptionError("Reserving the status line: " + errorText(e), e, StackTrace::current());
    // Without a reserved line the caller shows none, and the cards are still displayed.
    return nullptr;
  }
  line->setObjectName("SearchStatusLine.reserved");
  markDecorative(line);
  // Direct children are enough, since hiding a widget hides what is inside it.
  for (QWidget* part : line->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    QSizePolicy policy = part->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    part->setSizePolicy(policy);
    part->hide();
  }
  return line;
}

QWidget* ProviderSearchWidget::buildStatusLine(bool reserving) {
  const auto colors = AppConfig::colors();
  auto* line = new DecoratedBox(colors->sectionHeadingDecoration());
  line->setObjectName("SearchStatusLine");
  // A reserved line gets no spoken name and no popups, as it only takes up room.
  if (!reserving) {
    line->setAccessibleName(semanticsLabelHeader());
    // The sort and range dialogs are read under the line while open.
    ownPopups(line, QAccessible::Grouping);
  }
  QHBoxLayout* row = rowLayoutOf(line, QMargins(10, 4, 10, 4));

  const TextStyle plain{.color = colors->textColor, .fontSize = 12, .fontWeight = 700};
  TextStyle link{.color = colors->linkColor, .fontSize = 12, .fontWeight = 700};
  link.underline = true;
  link.decorationColor = colors->linkColor;

  auto* run = new QWidget;
  auto* wrap = new WrapLayout(run);
  auto* count = new TappableText(QString::number(matchCount()), plain, "SearchStatusLine.count", false);
  markDecorative(count);  // the line's own name says it
  // The number doubles as a way into the inspector.
  connect(count, &TappableText::clicked, this, [this] { showDebugJSON(); });
  wrap->addWidget(count);
  QLabel* within = plainText(" " + searchType() + " within ", plain, "SearchStatusLine.within");
  markDecorative(within);
  wrap->addWidget(within);
  // What the reply has not said yet is reserved as the search was sent: its range and order.
  std::optional<int> miles = searchRangeMiles();
  std::optional<QString> order = sortOrder();
  if (reserving && !miles) {
    // Only the reserved line falls back on the parameters sent. In a final line, a range the reply
    // does not state is left out, so the line does not claim one.
    const Json& sent = searchParameters()[QStringLiteral("maxRadiusMiles")];
    if (sent.is_number_integer()) miles = sent.get<int>();
  }
  if (reserving && !order) {
    // The bag holds the order's code while the line shows its description, so the code is looked
    // up among the sort options to reserve the width of the real text.
    const Json& sent = searchParameters()[QStringLiteral("sortByCode")];
    for (const SearchOption& option : searchOptions().sortOptions)
      if (!sent.is_null() && option.code == sent) order = option.shortDescription;
  }
  if (miles) {
    auto* range = new TappableText(QString::number(*miles) + " mi", link, "SearchStatusLine.range");
    range->setAccessibleName("Search for " + searchType() + " within a specific range");
    connect(range, &TappableText::clicked, this, [this] { showRangeDialog(); });
    wrap->addWidget(range);
  }
  // With no matches there is nothing to order, so this part and its sort link are left out.
  if (matchCount() > 0) {
    QLabel* ordered = plainText(QStringLiteral(" ordered by "), TextStyle{.color = colors->textColor, .fontSize = 12},
                                "SearchStatusLine.orderedBy");
    markDecorative(ordered);
    wrap->addWidget(ordered);
    if (order) {
      auto* sort = new TappableText(*order, link, "SearchStatusLine.sort");
      sort->setAccessibleName("Order " + searchType() + " by a specific criteria");
      connect(sort, &TappableText::clicked, this, [this] { showSortDialog(); });
      wrap->addWidget(sort);
    }
  }
  row->addWidget(run, 1);

  // A reply with matches nearly always offers facets: the room of their link is kept.
  if (matchCount() > 0 && (reserving || anyDisplayFilters())) {
    // The number chooses both the text and the icon: 0 gives "Apply Filters" with a plain glyph, 1
    // gives "1 Filter" and 3 gives "3 Filters", the last two with a button that clears them.
    const int filtersSet = filterCount();
    auto* filtersBox = new QWidget;
    QHBoxLayout* filtersRow = rowLayoutOf(filtersBox, QMargins(8, 0, 0, 0), 4);
    const QString text = filtersSet == 0   ? QStringLiteral("Apply Filters")
                         : filtersSet == 1 ? QStringLiteral("1 Filter")
                                           : QString::number(filtersSet) + " Filters";
    auto* filtersLink = new TappableText(text, link, "SearchStatusLine.filters");
    filtersLink->setAccessibleName(text);
    connect(filtersLink, &TappableText::clicked, this, [this] { showFilterDialog(); });
    filtersRow->addWidget(filtersLink);
    if (filtersSet == 0) {
      QLabel* glyph = glyphLabel(iconGlyph(QStringLiteral("filter_alt"), 0xF0B0, 18), 18, colors->linkColor,
                                 "SearchStatusLine.filterGlyph");
      markDecorative(glyph);  // beside "Apply Filters"
      filtersRow->addWidget(glyph);
    } else {
      auto* clear = new TappableText(iconGlyph(QStringLiteral("filter_alt_off"), 0xE17B, 18), TextStyle{},
                                     "SearchStatusLine.clearFilters");
      // The text is a character of the icon font, so that font has to be set for it to appear as
      // the icon.
      clear->setFont(Icons::font(18));
      QPalette palette = clear->palette();
      palette.setColor(QPalette::WindowText, colors->linkColor);
      clear->setPalette(palette);
      clear->setAccessibleName("Clear filters");
      setAccessibleRole(clear, QAccessible::Button);
      // Clearing the filters replaces the line this button is part of, so the handler works from a
      // guarded pointer to the tab and not from the button.
      connect(clear, &TappableText::clicked, this, [self = QPointer<ProviderSearchWidget>(this)] {
        clog.info("Clear filters tapped");
        // As in startRefresh, the tab is passed as a parameter so that it lives in the coroutine's
        // frame, and errors end here because the task is not awaited.
        [](QPointer<ProviderSearchWidget> tab) -> QCoro::Task<void> {
          if (!tab) co_return;
          try {
            auto task = tab->clearFilters();
            co_await std::move(task);
          } catch (const std::exception& e) {
            clog.exceptionError("clearFilters error: ", e, StackTrace::current());
          }
        }(self);
      });
      filtersRow->addWidget(clear);
    }
    row->addWidget(filtersBox, 0, Qt::AlignVCenter);
  }
  return line;
}

QWidget* ProviderSearchWidget::buildFailurePanel() {
  const auto colors = AppConfig::colors();
  auto* panel = new QWidget;
  panel->setObjectName("SearchFailure");
  QVBoxLayout* column = columnLayoutOf(panel, QMargins(20, 30, 20, 20), 12);
  QLabel* title =
      plainText("The " + searchType() + " search could not be completed.",
                TextStyle{.color = colors->textColor, .fontSize = 16, .fontWeight = 700}, "SearchFailure.title");
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  // A reply over the list's cap is no connection fault: the search finds more than
  // the list can hold.
  QLabel* hint = plainText(tooManyMatches_ ? QStringLiteral("There are too many matches to show. Narrow the search "
                                                            "with a more specific word or a filter.")
                                           : QStringLiteral("Check your connection and try again."),
                           TextStyle{.color = colors->textColor, .fontSize = 13}, "SearchFailure.hint");
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  column->addWidget(hint);
  auto* retry = new QPushButton(QStringLiteral("Try again"));
  retry->setObjectName("SearchFailure.retry");
  retry->setAccessibleName("Try the " + searchType() + " search again");
  retry->setCursor(Qt::PointingHandCursor);
  retry->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                               " padding: 8px 20px; font-weight: 700; }")
                           .arg(colors->buttonPrimaryColor.name()));
  // The retry repeats the search with the same parameters, filters included. It helps after a lost
  // connection; when there were too many matches, the user has to narrow the search first.
  connect(retry, &QPushButton::clicked, this, [this] { startRefresh(this); });
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return panel;
}

// ---------------------------------------------------------------- dialogs

QDialog* ProviderSearchWidget::showSortDialog() {
  clog.info("Sort order tapped");
  // The dialog gets the tab itself and a callback that starts a new search without waiting. The
  // range and filter dialogs are opened the same way.
  QDialog* dialog = SearchDialogs::sortDialog(*this, [this] { startRefresh(this); });
  clog.info("Sort order tapped");
  return dialog;
}

QDialog* ProviderSearchWidget::showRangeDialog() {
  QDialog* dialog = SearchDialogs::rangeDialog(*this, [this] { startRefresh(this); });
  clog.info("Search range miles tapped");
  return dialog;
}

QDialog* ProviderSearchWidget::showFilterDialog() {
  clog.info("Filter tapped");
  return SearchDialogs::filterDialog(*this, [this] { startRefresh(this); });
}

bool ProviderSearchWidget::boolOptionSelected(const SearchResponseFilters& member) const {
  // A facet not tied to a search criterion is never shown as chosen. Otherwise only a stored true
  // counts; null, a string or a number reads as not chosen.
  if (!member.criteriaProperty) return false;
  const Json& value = searchParameters()[member.clientProperty];
  return value.is_boolean() && value.get<bool>();
}

bool ProviderSearchWidget::multiOptionSelected(const SearchResponseFilters& facet, const QString& value) const {
  const Json& list = searchParameters()[facet.clientProperty];
  if (!list.is_array()) return false;
  // Converted once to UTF-8, the form the JSON strings are stored in. The comparison is exact, so
  // a difference in case means not selected.
  const std::string text = value.toStdString();
  for (const Json& element : list)
    if (element.is_string() && element.get_ref<const Json::string_t&>() == text) return true;
  return false;
}

bool ProviderSearchWidget::isTypeaheadSelection(const QString& property, const QString& value) const {
  if (std::holds_alternative<std::monostate>(typeaheadSelection_)) return false;
  // A typed keyword is held as text and a picked suggestion as an object, so the two are checked
  // apart. With "knee" typed, the keyword "knee" matches, but the same word under another property
  // does not.
  if (property == QLatin1String("keyword")) {
    const auto* text = std::get_if<QString>(&typeaheadSelection_);
    return text && *text == value;
  }
  const auto* suggestion = std::get_if<std::shared_ptr<const TypeaheadSuggestion>>(&typeaheadSelection_);
  return suggestion && *suggestion && (*suggestion)->searchField == property && (*suggestion)->matchString == value;
}

}  // namespace corvane
