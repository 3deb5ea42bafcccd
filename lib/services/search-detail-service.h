#pragma once

#include "models/common-models.h"
#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class HttpClient;

// The parameters of one detail request.
class SearchDetailServiceParameters {
 public:
  SearchDetailServiceParameters(QString id, double longitude, double latitude, bool includeMetadata)
      : longitude(longitude), latitude(latitude), id(std::move(id)), includeMetadata(includeMetadata) {}

  double longitude;
  double latitude;
  QString id;  // a doctor's provider ID or a location's location ID
  bool includeMetadata;

  // apiBaseUrl + "/api/v1/provider-search/detail?ID=" + the encoded ID + "&longitude=" ...
  QString searchDetailURL(const QString& apiBaseUrl) const;
};

// One detail reply: a doctor or a location in its detail form, with the raw reply.
class SearchDetailServiceResponse {
 public:
  // A response without detail: the requested ID, no record.
  SearchDetailServiceResponse(std::optional<QString> id, SearchDetailServiceParameters parameters,
                              Json responseData = Json::object());

  std::optional<Doctor> doctor;
  std::optional<Location> location;
  Json responseData;  // the whole reply
  std::optional<QString> id;
  std::optional<QString> idType;
  std::optional<QString> duration;
  SearchDetailServiceParameters parameters;

  // Reads a reply: "id_type" "doctor" or "provider" gives a doctor, "location" a
  // location, both read from "detail"; any other type neither. Fails with
  // JsonReadError on a reply that is not an object or a detail that does not read.
  static SearchDetailServiceResponse fromJson(const Json& json, const SearchDetailServiceParameters& parameters);
};

// Fetches the detail record of one doctor or location.
class SearchDetailService {
 public:
  // `apiBaseUrl` gives the API base URL at the time of each request.
  SearchDetailService(std::function<QString()> apiBaseUrl, std::shared_ptr<HttpClient> client);

  std::shared_ptr<HttpClient> client;

  // A failed request (no connection, an error status) is logged and gives a response
  // without detail; a reply that does not read fails to the caller.
  QCoro::Task<SearchDetailServiceResponse> getSearchDetail(SearchDetailServiceParameters parameters);

 private:
  std::function<QString()> apiBaseUrl_;
};

}  // namespace corvane
