#pragma once

#include "models/common-models.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace corvane {

// The two kinds of search; the name is the path segment of the options request.
enum class SearchOptionsType { doctors, locations };
QString memberName(SearchOptionsType type);

// The kind of filter control of a search parameter (and of a result facet).
enum class SearchResultFilterType { pickOne, pickMultiple, boolean, group, hidden, alias };
// "pickOne", "pickMultiple", ...
QString memberName(SearchResultFilterType type);
// "SearchResultFilterType.pickOne", ...
QString toString(SearchResultFilterType type);
// The type whose name equals the text exactly (case matters); any other text fails
// with std::invalid_argument("Unknown filter type: " + text).
SearchResultFilterType filterTypeFromString(const QString& text);

// One sort order, output mode or distance range offered by the back end.
class SearchOption {
 public:
  Json code;  // a text for sort orders ("APP", "D"), a number of miles for distance ranges
  QString shortDescription;
  QString longDescription;
  bool defaultOption = false;

  static SearchOption fromJson(const Json& json);
  Json toJson() const;
};

// How one client-side search parameter is carried in the list query.
class SearchFieldMap {
 public:
  QString clientProperty;                   // the parameter's name in the parameter bag
  std::optional<QString> criteriaProperty;  // the query key; the client property when absent
  std::optional<QString> dataType;          // "float", "string", "string[]", "boolean" or "int"
  bool nullable = true;
  std::optional<Json> valueMap;  // an object: query text -> value the app holds
  std::optional<QString> description;
  std::optional<Json> defaultValue;
  SearchResultFilterType filterType = SearchResultFilterType::hidden;

  static SearchFieldMap fromJson(const QString& clientProperty, const Json& json);
  Json toJson() const;

  // The query text of a value: the key of the last value-map entry whose value equals
  // it, else the value's own text form.
  QString fromMappedValue(const Json& value) const;
  // The query texts of a list of values, each as fromMappedValue gives it, in time
  // linear in the list and the value map together.
  QStringList fromMappedValues(const Json& values) const;
  // The query key.
  QString queryKey() const { return criteriaProperty.value_or(clientProperty); }
};

// The field mappings of one kind, in the order of the reply, by client property.
// A look-up or an insert takes constant time (a hash of the client properties beside
// the list), so a reply with many mappings reads in time linear in its size.
class SearchFieldMappings {
 public:
  const SearchFieldMap* find(const QString& clientProperty) const;
  bool contains(const QString& clientProperty) const { return index_.contains(clientProperty); }
  // Adds a mapping, or replaces the one with the same client property in its place.
  void insert(SearchFieldMap map);
  void reserve(qsizetype count);
  qsizetype size() const { return entries_.size(); }
  bool isEmpty() const { return entries_.isEmpty(); }
  QList<SearchFieldMap>::const_iterator begin() const { return entries_.begin(); }
  QList<SearchFieldMap>::const_iterator end() const { return entries_.end(); }

 private:
  QList<SearchFieldMap> entries_;
  QHash<QString, qsizetype> index_;  // client property -> position in entries_
};

// The back end's search options of one kind.
class SearchOptionsForType {
 public:
  QList<SearchOption> sortOptions;
  QList<SearchOption> outputModeOptions;
  QList<SearchOption> distanceOptions;
  SearchFieldMappings filterMapping;

  // Reads an options reply: one that is not a JSON object, or that does not read,
  // fails with the reading error; one that lacks a list gives empty options.
  static SearchOptionsForType fromReply(const Json& body);
  static SearchOptionsForType fromJson(const Json& json);
  Json toJson() const;

  // The first option marked default; an option with a null code and empty texts when
  // none is marked (the back end's own default then applies).
  SearchOption defaultSortOption() const;
  SearchOption defaultDistanceOption() const;
  // Client property -> label (the client property itself when the mapping has none),
  // in mapping order.
  QList<std::pair<QString, QString>> fieldDescription() const;
  // The label of one client property, or none when there is no mapping for it.
  std::optional<QString> fieldDescription(const QString& clientProperty) const;
};

// The search options of both kinds, loaded after every sign-in.
class SearchOptions {
 public:
  SearchOptionsForType doctorOptions;
  SearchOptionsForType locationOptions;
};

}  // namespace corvane
