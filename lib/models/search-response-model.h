#pragma once

#include "models/common-models.h"
#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "models/search-options-model.h"
#include "utilities/json-limits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace corvane {

// The record kind of a list search's matches.
enum class SearchResponseType { doctors, locations };

// One value of a result facet with the number of matches that carry it.
class SearchFilterOption {
 public:
  QString value;  // "true" and "false" for yes-or-no facets
  int count = 0;

  bool operator==(const SearchFilterOption&) const = default;
};

// One result facet: a filter the back end offers, with its values and their counts.
class SearchResponseFilters {
 public:
  QString clientProperty;  // the parameter that the facet filters on
  QString description;     // the facet's heading
  SearchResultFilterType filterType = SearchResultFilterType::pickMultiple;
  std::optional<QString> filterProperty;
  std::optional<QString> criteriaProperty;  // where a pick-one choice is stored
  QList<SearchFilterOption> options;
  std::optional<QList<SearchResponseFilters>> groupChildren;   // only on group facets
  std::optional<QList<std::pair<QString, QString>>> valueMap;  // keys and values in text form

  // "pickOne", ... (the facet class owns the reading of filter types).
  static SearchResultFilterType filterTypeFromString(const QString& text) {
    return corvane::filterTypeFromString(text);
  }

  // Reads a facet. A facet that does not read is logged and replaced by the empty
  // facet, which is never shown; a group whose children fail keeps those read before.
  static SearchResponseFilters fromJson(const Json& json);
  Json toJson() const;

  // Whether the filter dialog shows the facet (by its type and options).
  bool shouldDisplay() const;
  // The count of the last option whose value is "true"; 0 without one.
  int trueCount() const;
  bool isEmrProperty() const { return clientProperty == QLatin1String("usesHealthSystemsEmr"); }
  // Pick-multiple facets only: the selected values first, then the higher count, then
  // the value text.
  void sortOptions(const QStringList& selected);

 private:
  static SearchResponseFilters read(const Json& json, bool withChildren);
};

// A list search's reply: its matches, the criteria the back end applied and the result
// facets. The matches are not kept as records: each is read from the reply when it is
// asked for (a card coming on screen, the detail page it opens), so that a reply of
// thousands of matches costs little more than its text. The reply itself is kept
// shared, as the parsed JSON it was read from or as its text (the JSON inspector shows
// it, parsed when it asks).
class SearchResponse {
 public:
  SearchResponse(SearchResponseType type = SearchResponseType::doctors) : type(type) {}

  SearchResponseType type;
  Json criteria = Json::object();
  QList<SearchResponseFilters> filters;

  // Reads a reply. Fails with JsonReadError when the reply is not an object, lacks
  // "matches" or "criteria", or holds a record that its reader rejects (every match is
  // read once to check it). `keyword` orders each record's lists. The reply is shared,
  // not copied.
  static SearchResponse fromJson(const std::optional<QString>& keyword, SearchResponseType type,
                                 std::shared_ptr<const Json> reply);

  // A reply read from its text, which it keeps: the text is read as JSON (nested at
  // most `maxDepth` deep, nothing after the value), where each match lies is noted and
  // every match is read once to check it. Accepts, refuses and gives what fromJson
  // gives for the parsed text, with the same messages ("parse error at byte N: ..."
  // for text that is not JSON). Logs only what the facets' reader logs; may run on a
  // worker thread.
  static SearchResponse fromText(const std::optional<QString>& keyword, SearchResponseType type,
                                 const QByteArray& reply);

  // A quick first look at a long reply's text: its first `records` matches, and its
  // criteria when they come before them. The reading stops at the first match past
  // those, so that it costs the same however long the reply is. None when the reply
  // has no more than `records` matches, when its text up to there does not read (as
  // JSON, or a first match with its reader), or when the first matches lie further
  // into the text than `maxPreviewScanBytes` or take more than `maxPreviewReadBytes`:
  // such a reply is read whole (fromText) before anything shows. A preview is not
  // complete: its facets and its number of matches come with the whole reading, and
  // it has no responseData (an empty object). Throws nothing for what the text holds.
  static std::optional<SearchResponse> preview(const std::optional<QString>& keyword, SearchResponseType type,
                                               const QByteArray& reply, int records);
  static constexpr qint64 maxPreviewScanBytes = 2 * 1024 * 1024;
  static constexpr qint64 maxPreviewReadBytes = 512 * 1024;

  // Whether this response's first matches are those of `preview`, read from the same
  // text (the cards a preview showed stay when its reply has been read whole).
  bool continues(const SearchResponse& preview) const;

  static constexpr int maxDepth = kMaxJsonDepth;

  // Whether every match has been read (false for a preview).
  bool isComplete() const { return complete_; }
  // The matches known: all of them, or a preview's first ones.
  int matchCount() const { return recordCount(); }
  // The matches that can be shown: all of them, or a preview's first ones.
  int recordCount() const { return records_; }
  // The match of a row (0 <= row < recordCount()) as a record of the response's kind,
  // read from the reply each time it is asked for. Fails with std::out_of_range for
  // another row or kind, and with JsonReadError as its reader does (which a response
  // that was read or completed never does: its matches were all checked).
  Doctor doctor(int row) const;
  Location location(int row) const;
  // The whole reply, shared: the JSON it was read from, or its text parsed when first
  // asked for (and kept while anyone holds it). An empty object for a preview or a
  // response without a reply.
  std::shared_ptr<const Json> responseData() const;
  // The size of the reply's text still to be parsed for responseData: 0 when the reply
  // was read from parsed JSON (or has been parsed and is held).
  qsizetype unparsedBytes() const;

  // "sort_description", "sort_by_code" and "max_radius_miles" of the criteria; none
  // when absent (or of another JSON type).
  std::optional<QString> sortOrder() const;
  std::optional<QString> sortOrderCode() const;
  std::optional<int> maxRadiusMiles() const;

 private:
  struct Reply;

  const Json& matchJson(int row, Json& parsed) const;

  std::shared_ptr<const Reply> reply_;
  int records_ = 0;
  bool whole_ = false;  // responseData is the reply
  bool complete_ = true;
};

}  // namespace corvane
