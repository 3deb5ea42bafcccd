#pragma once

#include "net/network.h"

// One tab of the provider search: the type-ahead field, the status line with its sort,
// range and filter links, and the result list. The tab keeps its parameter bags, its
// last response and its list for as long as the search screen is open.

#include "models/search-options-model.h"
#include "models/search-parameters-model.h"
#include "models/search-response-model.h"
#include "screens/search/search-typeahead-widget.h"
#include "utilities/image-source.h"
#include "widgets/appointment-card.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QStackedWidget;

namespace corvane {

class KeyboardShortcuts;
class MatchList;

enum class ProviderSearchType { doctors, locations };
// "ProviderSearchType.doctors", ...
QString toString(ProviderSearchType type);

// What a search tab needs of the app around it (the page gives it from the web context;
// tests give their own).
struct ProviderSearchEnvironment {
  // The API base URL at the time of each request.
  std::function<QString()> apiBaseUrl;
  // The network the searches go through (the app's).
  std::shared_ptr<Network> network;
  // The search options of the signed-in session; throws "Search options not loaded".
  std::function<const SearchOptions&()> searchOptions;
  // The provider IDs linked to the signed-in patient; throws "Patient not loaded".
  std::function<QStringList()> careTeamProviderIds;
  // The health system's in-network marker (the current brand's logo).
  std::function<std::optional<ImageSource>()> inNetworkLogo;
  // Opens a record's detail page.
  OpenDetail openDetail;
  // The type-ahead field's pause detector (a timer when none is given).
  std::function<std::unique_ptr<RestTimer>()> makeRestTimer;
};

class ProviderSearchWidget : public QWidget {
  Q_OBJECT
 public:
  // What the list area shows.
  enum class ListState { idle, loading, shown, failed };

  ProviderSearchWidget(ProviderSearchType providerSearchType, ProviderSearchEnvironment environment, bool debug = false,
                       QWidget* parent = nullptr);
  ~ProviderSearchWidget() override;

  const ProviderSearchType providerSearchType;
  const bool debug;

  // Both bags; a tab uses the one of its kind.
  SearchDoctorsParameters doctorParameters;
  SearchLocationsParameters locationParameters;

  // ---- getters
  bool searchingDoctors() const { return providerSearchType == ProviderSearchType::doctors; }
  bool searchingLocations() const { return providerSearchType == ProviderSearchType::locations; }
  QString searchType() const { return searchingDoctors() ? QStringLiteral("doctors") : QStringLiteral("locations"); }
  SearchParameters& searchParameters();
  const SearchParameters& searchParameters() const;
  // The tab's options; throws "Search options not loaded" without them.
  const SearchOptionsForType& searchOptions() const;
  QList<SearchResponseFilters> filters() const;
  bool anyDisplayFilters() const;
  // The filter values that are set (a value chosen in the type-ahead field is none).
  int filterCount() const;
  std::optional<QString> sortOrder() const;
  std::optional<QString> sortOrderCode() const;
  std::optional<int> searchRangeMiles() const;
  int matchCount() const;
  bool showSearchStatus() const;
  QString semanticsLabelHeader() const;
  bool loadingData() const { return loadingData_; }
  ListState listState() const { return listState_; }
  // The last response shown (none: no search shown).
  const std::shared_ptr<const SearchResponse>& searchResponse() const { return searchResponse_; }
  const TypeaheadChoice& typeaheadSelection() const { return typeaheadSelection_; }
  // Why the newest search failed (the list area shows it with "Try again").
  const std::optional<QString>& failure() const { return failure_; }
  // "Search doctors response"
  QString inspectorTitle() const { return "Search " + searchType() + " response"; }

  // ---- operations
  // The field's selection handler: a suggestion, a typed text, or nothing (cleared).
  QCoro::Task<void> typeaheadOptionSelected(TypeaheadChoice choice);
  QCoro::Task<void> doctorTypeaheadOptionSelected(TypeaheadChoice choice);
  QCoro::Task<void> locationTypeaheadOptionSelected(TypeaheadChoice choice);
  // Run the tab's search; the response, or none when the bag holds nothing to search
  // for, when the search failed (the tab shows the failure) or when a newer search
  // has been started meanwhile (its reply is dropped).
  QCoro::Task<std::shared_ptr<const SearchResponse>> getDoctorMatches();
  QCoro::Task<std::shared_ptr<const SearchResponse>> getLocationMatches();
  void setLoading(bool loading);
  void setSearchResponse(std::shared_ptr<const SearchResponse> response);
  void setDoctorMatches(std::shared_ptr<const SearchResponse> response);
  void setLocationMatches(std::shared_ptr<const SearchResponse> response);
  // The bag back to its defaults (with the options' defaults).
  void resetSearchParameters();
  QCoro::Task<void> clearFilters();
  QCoro::Task<void> refreshMatches();
  // Opens the inspector on the last response.
  void showDebugJSON();

  // ---- the dialogs (each returns the dialog it put up)
  QDialog* showSortDialog();
  QDialog* showRangeDialog();
  QDialog* showFilterDialog();
  bool boolOptionSelected(const SearchResponseFilters& member) const;
  bool multiOptionSelected(const SearchResponseFilters& facet, const QString& value) const;
  bool isTypeaheadSelection(const QString& property, const QString& value) const;
  // The health system's marker for the filter dialog's records row.
  std::optional<ImageSource> inNetworkLogo() const;

  // ---- parts
  SearchTypeaheadWidget* typeahead() const { return typeahead_; }
  MatchList* matchList() const { return list_; }
  // The status line; none while it has nothing to say (also while a long reply's first
  // cards show, when an empty line of its height keeps its room).
  QWidget* statusLine() const { return statusLine_; }
  KeyboardShortcuts* listShortcuts() const { return listShortcuts_; }
  KeyboardShortcuts* tabShortcuts() const { return tabShortcuts_; }

 signals:
  // The shown state changed (status line, list area).
  void stateChanged();

 private:
  QCoro::Task<void> searchForChoice(TypeaheadChoice choice, bool doctors);
  QCoro::Task<std::shared_ptr<const SearchResponse>> getMatches();
  // `tooManyMatches`: the reply was larger than a list may be.
  void showFailure(const QString& message, bool tooManyMatches = false);
  void showPreview(std::shared_ptr<const SearchResponse> preview);
  void showMatches(const std::shared_ptr<const SearchResponse>& response, const char* kind);
  void rebuildStatus();
  void showList();
  // `reserving`: the line as the whole reply will likely show it, to keep its room while
  // the first records show (the reply's facets assumed).
  QWidget* buildStatusLine(bool reserving = false);
  QWidget* buildReservedStatusLine();
  void keepStatusRoom(QWidget* line, bool reserved);
  QWidget* buildFailurePanel();
  QWidget* buildCard(const SearchResponse& response, int row);
  std::shared_ptr<const Json> responseData() const;

  ProviderSearchEnvironment environment_;
  bool loadingData_ = false;
  ListState listState_ = ListState::idle;
  std::shared_ptr<const SearchResponse> searchResponse_;
  TypeaheadChoice typeaheadSelection_;
  std::optional<QString> failure_;
  bool tooManyMatches_ = false;                    // the failure is a reply over the list's cap
  std::shared_ptr<const SearchResponse> preview_;  // the first records of the newest reply, while shown
  int search_ = 0;                                 // the newest search; replies to older ones are dropped
  std::optional<ImageSource> logo_;

  SearchTypeaheadWidget* typeahead_ = nullptr;
  QWidget* statusHolder_ = nullptr;
  QPointer<QWidget> statusLine_;
  QPointer<QWidget> reservedStatusLine_;  // the status line's room while a preview shows
  // The room reserved for the line of one search: its lines take no less.
  struct StatusRoom {
    int search = -1;
    int height = 0;
  } statusRoom_;
  QStackedWidget* listStack_ = nullptr;
  QWidget* idlePage_ = nullptr;
  QWidget* loadingPage_ = nullptr;
  MatchList* list_ = nullptr;
  QWidget* failurePage_ = nullptr;
  KeyboardShortcuts* listShortcuts_ = nullptr;
  KeyboardShortcuts* tabShortcuts_ = nullptr;
};

}  // namespace corvane
