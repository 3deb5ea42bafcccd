#pragma once

#include "models/common-models.h"
#include "models/search-options-model.h"
#include "utilities/extensions.h"

#include <QString>
#include <QStringList>

namespace corvane {

class TypeaheadSuggestion;

// Percent-encoding of a query component (StringExtensions::encodeUriComponent).
inline QString encodeQueryComponent(const QString& text) { return StringExtensions::encodeUriComponent(text); }

// A search tab's parameter bag: an ordered map from parameter name to value (null, a
// number, a text, a boolean or a list of texts). Setting a name keeps its place; a new
// name goes to the end. Which parameters reach the query, under which key and in which
// written form, is decided by the search options' field mappings (queryURL).
class SearchParameters {
 public:
  virtual ~SearchParameters() = default;

  static constexpr double referenceLongitude = -118.18131;
  static constexpr double referenceLatitude = 33.78091;

  // The value, or null when the name is absent or not set.
  const Json& operator[](const QString& name) const;
  // Stores a value (null unsets it).
  void set(const QString& name, Json value);
  // The names with their values, in order.
  const Json& properties() const { return properties_; }
  bool contains(const QString& name) const;

  // The sort code and distance of the options' default choices; see the subclasses.
  virtual void initDefaults(const SearchOptionsForType& options);
  // Every value becomes null (the names keep their order); then longitude, latitude,
  // outputMode and includeMetadata get their first values again.
  virtual void clear();
  // The name is present with a value that is not null and not empty.
  bool hasValue(const QString& name) const;
  // Whether the bag holds anything to search for.
  virtual bool hasData() const;
  // Stores a chosen suggestion's match string under the name its match type decides.
  void loadFromSuggestion(const TypeaheadSuggestion& suggestion);

  // apiBaseUrl + path + "?" + the query: the named values with a field mapping, in bag
  // order, written by the mapping's data type. Fails with std::invalid_argument
  // ("Unknown dataType: ..." or a value of the wrong kind for its data type); then no
  // request may be sent.
  QString queryURL(const QString& apiBaseUrl, const QString& path, const SearchFieldMappings& filterMapping) const;
  // "name: value, ..." for the values that are not null.
  QString toString() const;

 protected:
  explicit SearchParameters(const QString& sortCode);
  void add(const char* name, Json value = nullptr);
  void initBase(const SearchOptionsForType& options);

  Json properties_ = Json::object();
};

// The doctors' bag (sort code "APP").
class SearchDoctorsParameters : public SearchParameters {
 public:
  SearchDoctorsParameters();

  // Also every field mapping's default value.
  void initDefaults(const SearchOptionsForType& options) override;
  // Also the doctors' own filters (gender, affiliations, the yes-or-no flags, where a
  // false value counts as set, and the appointment types).
  bool hasData() const override;

  QString searchDoctorsURL(const QString& apiBaseUrl, const SearchFieldMappings& filterMapping) const {
    return queryURL(apiBaseUrl, QStringLiteral("/api/v1/provider-search/doctors"), filterMapping);
  }
};

// The locations' bag (sort code "D").
class SearchLocationsParameters : public SearchParameters {
 public:
  SearchLocationsParameters();

  QString searchLocationsURL(const QString& apiBaseUrl, const SearchFieldMappings& filterMapping) const {
    return queryURL(apiBaseUrl, QStringLiteral("/api/v1/provider-search/locations"), filterMapping);
  }
};

}  // namespace corvane
