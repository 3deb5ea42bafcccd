#pragma once

#include "models/searchOptions-model.h"
#include "models/searchParameters-model.h"
#include "models/searchResponse-model.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class HttpClient;

// Sends a list search and reads its reply (shared by the doctors' and the locations'
// service). A failed request (no connection, a time-out, a status outside 200..299)
// is logged and thrown as the client's HttpException; a reply that is larger than
// `maxReplyBytes`, is not JSON, lacks its keys or holds a record of the wrong shape is
// logged and thrown with the reader's message. An empty list of matches is a result,
// never a failure.
QCoro::Task<SearchResponse> fetchSearchResponse(std::shared_ptr<HttpClient> client, QString url,
                                                std::optional<QString> keyword, SearchResponseType type);

// The largest list reply read (bytes).
inline constexpr qint64 maxSearchReplyBytes = 64LL * 1024 * 1024;

// The doctors' list search (GET .../provider-search/doctors?...).
class SearchDoctorsService {
 public:
  // `apiBaseUrl` gives the API base URL at the time of each request; without a client
  // the service makes a plain one (no bearer token, no hooks).
  explicit SearchDoctorsService(std::function<QString()> apiBaseUrl, std::shared_ptr<HttpClient> client = nullptr);

  std::shared_ptr<HttpClient> client;

  // The query is built from the bag by the options' field mappings; a bag that cannot
  // be written fails before anything is sent. See fetchSearchResponse for failures.
  QCoro::Task<SearchResponse> getMatches(SearchDoctorsParameters parameters, SearchOptionsForType options);

 private:
  std::function<QString()> apiBaseUrl_;
};

}  // namespace corvane
