#pragma once

#include "net/network.h"

#include "models/search-options-model.h"
#include "models/search-parameters-model.h"
#include "models/search-response-model.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class HttpClient;

// Receives the first records of a long reply while the rest is read.
using SearchPreviewHandler = std::function<void(const SearchResponse& preview)>;

// Sends a list search and reads its reply (shared by the doctors' and the locations'
// service). A failed request (no connection, a time-out, a status outside 200..299)
// is logged and thrown as the client's HttpException, and so is a reply larger than
// `maxSearchReplyBytes` (kind tooLarge, whatever the client's own cap); a reply that
// is not JSON, lacks its keys or holds a record of the wrong shape is logged and
// thrown with the reader's message. An empty list of matches is a result, never a
// failure.
//
// The reply is read whole on a worker thread (SearchResponse::fromText). Before that,
// when there is an `onPreview`, a quick first read of a long reply's text gives its
// first `searchPreviewRecords` matches to `onPreview` at once (SearchResponse::preview:
// it stops there, however long the reply). The task gives the whole response (or
// fails, also after a preview).
QCoro::Task<SearchResponse> fetchSearchResponse(std::shared_ptr<HttpClient> client, QString url,
                                                std::optional<QString> keyword, SearchResponseType type,
                                                SearchPreviewHandler onPreview = {});

// The largest list reply read (bytes): some forty thousand records. A list keeps its
// reply's text and reads each match as its card is built, so it takes little more
// memory than the reply; a larger reply fails as too large ("too many matches").
inline constexpr qint64 maxSearchReplyBytes = 48LL * 1024 * 1024;
// The matches read before a long reply is shown: more than a tall window's cards.
inline constexpr int searchPreviewRecords = 24;

// A plain client over `network` (no bearer token, no hooks) whose replies may be
// `maxSearchReplyBytes` long; its requests belong to `owner` (aborted when it goes).
std::shared_ptr<HttpClient> searchListClient(std::shared_ptr<Network> network, QObject* owner = nullptr);
// The search's keyword when the bag's "keyword" is a text.
std::optional<QString> searchKeywordText(const Json& keyword);

// The doctors' list search (GET .../provider-search/doctors?...).
class SearchDoctorsService {
 public:
  // `apiBaseUrl` gives the API base URL at the time of each request; `client` sends
  // the requests (searchListClient over the app's network).
  SearchDoctorsService(std::function<QString()> apiBaseUrl, std::shared_ptr<HttpClient> client);

  std::shared_ptr<HttpClient> client;

  // The query is built from the bag by the options' field mappings; a bag that cannot
  // be written fails before anything is sent. See fetchSearchResponse for failures.
  QCoro::Task<SearchResponse> getMatches(SearchDoctorsParameters parameters, SearchOptionsForType options,
                                         SearchPreviewHandler onPreview = {});

 private:
  std::function<QString()> apiBaseUrl_;
};

}  // namespace corvane
