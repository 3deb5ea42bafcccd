#pragma once

#include "net/http-client.h"
#include "net/network.h"

#include "models/search-typeahead-model.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace corvane {

// The type-ahead search (GET .../provider-search/typeahead?...).
class TypeaheadService {
 public:
  // Suggestions are worth nothing late: a request gives up after this long.
  static constexpr int transferTimeoutMs = 8000;

  // `apiBaseUrl` gives the API base URL at the time of each request; `client` sends
  // the requests.
  TypeaheadService(std::function<QString()> apiBaseUrl, std::shared_ptr<HttpClient> client);
  // The same with a plain client over `network` (no bearer token, no hooks) with the
  // time-out above.
  // `owner`: the object the requests belong to (aborted when it goes, cancelled at once
  // once it has gone).
  TypeaheadService(std::function<QString()> apiBaseUrl, std::shared_ptr<Network> network, RequestOwner owner = {});

  std::shared_ptr<HttpClient> client;

  // The suggestions in the back end's order. A failed request (no connection, the
  // time-out, a status outside 200..299) is logged and gives no suggestions. A reply
  // without "typeahead_results" (or with it null) has nothing to suggest: no
  // suggestions, nothing logged, nothing thrown. A reply that is not JSON, is larger
  // than its cap or holds a suggestion that does not read is logged and thrown with
  // the reader's message.
  QCoro::Task<QList<TypeaheadSuggestion>> getTypeaheadSuggestions(TypeaheadParameters parameters);

 private:
  std::function<QString()> apiBaseUrl_;
};

}  // namespace corvane
