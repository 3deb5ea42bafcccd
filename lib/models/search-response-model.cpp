#include "search-response-model.h"

#include "models/json-reading.h"
#include "utilities/app-log.h"
#include "utilities/json-limits.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace corvane {

namespace {

QList<SearchFilterOption> readOptions(const JsonFields& f) {
  QList<SearchFilterOption> options;
  const Json* value = f.present("options");
  if (!value) f.fail("options", "required key is missing");
  if (!value->is_object()) f.typeError("options", "object", *value);
  for (const auto& [text, count] : value->items()) {
    if (!count.is_number_integer()) f.typeError("options." + text, "number", count);
    options.push_back({QString::fromStdString(text), count.get<int>()});
  }
  return options;
}

std::optional<QList<std::pair<QString, QString>>> readValueMap(const JsonFields& f) {
  const Json* value = f.present("valueMap");
  if (!value) return std::nullopt;
  if (!value->is_object()) f.typeError("valueMap", "object", *value);
  QList<std::pair<QString, QString>> map;
  for (const auto& [key, mapped] : value->items()) map.emplace_back(QString::fromStdString(key), jsonTextForm(mapped));
  return map;
}

// One match read by its kind's reader; a failure names the match.
template <typename Read>
auto readMatch(const Json& item, size_t index, Read read) -> decltype(read(item)) {
  if (!item.is_object())
    throw JsonReadError("SearchResponse", JsonFields::indexed("matches", index),
                        std::string("type must be object, but is ") + item.type_name());
  try {
    return read(item);
  } catch (const JsonReadError& e) {
    throw e.within("SearchResponse", JsonFields::indexed("matches", index));
  }
}

// The array "filter_counts" read as facets (one that does not read becomes an empty facet).
QList<SearchResponseFilters> readFacets(const Json& facets) {
  QList<SearchResponseFilters> filters;
  filters.reserve(static_cast<qsizetype>(facets.size()));
  for (const Json& facet : facets) filters.push_back(SearchResponseFilters::fromJson(facet));
  return filters;
}

}  // namespace

// ---------------------------------------------------------------- facets

SearchResponseFilters SearchResponseFilters::read(const Json& json, bool withChildren) {
  JsonFields f(json, "SearchResponseFilters");
  SearchResponseFilters facet;
  facet.options = readOptions(f);

  std::optional<QList<SearchResponseFilters>> children;
  bool group = false;
  if (withChildren) {
    const Json* list = f.present("groupChildren");
    if (list && !(list->is_array() && list->empty())) {
      children.emplace();
      try {
        if (!list->is_array()) f.typeError("groupChildren", "array", *list);
        for (const Json& child : *list) children->push_back(read(child, false));
        group = true;
      } catch (const std::exception& e) {
        clog.exceptionError("SearchResponseFilters.fromJson groupChildren " + errorText(e), e, StackTrace::current());
      }
    }
  }

  facet.clientProperty = f.string("clientProperty");
  facet.description = f.string("description");
  facet.filterProperty = f.optString("filterProperty");
  facet.criteriaProperty = f.optString("criteriaProperty");
  facet.valueMap = readValueMap(f);
  if (group) {
    facet.filterType = SearchResultFilterType::group;
  } else {
    const QString type = f.string("filterType");
    try {
      facet.filterType = filterTypeFromString(type);
    } catch (const std::invalid_argument& e) {
      f.fail("filterType", e.what());
    }
  }
  facet.groupChildren = std::move(children);
  return facet;
}

SearchResponseFilters SearchResponseFilters::fromJson(const Json& json) {
  try {
    return read(json, true);
  } catch (const std::exception& e) {
    clog.exceptionError("SearchResponseFilters.fromJson " + errorText(e), e, StackTrace::current());
    SearchResponseFilters empty;
    empty.filterProperty = QString();
    empty.criteriaProperty = QString();
    return empty;
  }
}

Json SearchResponseFilters::toJson() const {
  Json j = Json::object();
  j["clientProperty"] = toJsonValue(clientProperty);
  j["description"] = toJsonValue(description);
  j["filterType"] = toJsonValue(memberName(filterType));
  j["filterProperty"] = toJsonValue(filterProperty);
  j["criteriaProperty"] = toJsonValue(criteriaProperty);
  Json options_ = Json::array();
  for (const SearchFilterOption& option : options) options_.push_back(Json{{option.value.toStdString(), option.count}});
  j["options"] = std::move(options_);
  j["groupChildren"] = groupChildren ? arrayOf(*groupChildren) : Json(nullptr);
  if (valueMap) {
    Json map = Json::object();
    for (const auto& [key, value] : *valueMap) map[key.toStdString()] = value.toStdString();
    j["valueMap"] = std::move(map);
  } else {
    j["valueMap"] = nullptr;
  }
  return j;
}

bool SearchResponseFilters::shouldDisplay() const {
  switch (filterType) {
    case SearchResultFilterType::boolean:
      return trueCount() >= 1;
    case SearchResultFilterType::pickOne:
      return options.size() >= 2;
    case SearchResultFilterType::pickMultiple:
      return !options.isEmpty();
    case SearchResultFilterType::group:
      if (!groupChildren) return false;
      return std::any_of(groupChildren->begin(), groupChildren->end(),
                         [](const SearchResponseFilters& child) { return child.shouldDisplay(); });
    case SearchResultFilterType::hidden:
    case SearchResultFilterType::alias:
      return false;
  }
  return false;
}

int SearchResponseFilters::trueCount() const {
  int count = 0;
  for (const SearchFilterOption& option : options)
    if (option.value == QLatin1String("true")) count = option.count;
  return count;
}

void SearchResponseFilters::sortOptions(const QStringList& selected) {
  if (filterType != SearchResultFilterType::pickMultiple) return;
  std::stable_sort(options.begin(), options.end(), [&](const SearchFilterOption& a, const SearchFilterOption& b) {
    const bool aSelected = selected.contains(a.value);
    const bool bSelected = selected.contains(b.value);
    if (aSelected != bSelected) return aSelected;
    if (a.count != b.count) return a.count > b.count;
    return a.value < b.value;  // by character codes
  });
}

// ---------------------------------------------------------------- the response

// The reply behind a response and where its matches lie. Shared by the copies of a
// response (a preview and its completion share one).
struct SearchResponse::Reply {
  struct Span {
    qsizetype begin = 0;
    qsizetype size = 0;
  };

  std::optional<QString> keyword;
  // Read from parsed JSON: the reply and its "matches" (inside it). Read from text: none.
  std::shared_ptr<const Json> json;
  const Json* jsonMatches = nullptr;
  // Read from text: the text and each match's place in it.
  QByteArray text;
  std::vector<Span> matches;

  // The text parsed for responseData, while anyone holds it.
  mutable std::mutex mutex;
  mutable std::weak_ptr<const Json> parsed;
};

namespace {

// Part of a reply's text parsed; a failure gives its place in the whole text.
Json parseSpan(const QByteArray& text, qsizetype begin, qsizetype size) {
  try {
    return parseJsonChecked(std::string_view(text.constData() + begin, static_cast<size_t>(size)));
  } catch (const Json::parse_error& e) {
    if (e.byte == 0) throw;
    throw Json::parse_error::create(e.id, e.byte + static_cast<size_t>(begin), "the text is not valid JSON",
                                    static_cast<const Json*>(nullptr));
  }
}

}  // namespace

const Json& SearchResponse::matchJson(int row, Json& parsed) const {
  if (!reply_ || row < 0 || row >= records_) throw std::out_of_range("SearchResponse: no match " + std::to_string(row));
  if (reply_->jsonMatches) return (*reply_->jsonMatches)[static_cast<size_t>(row)];
  const Reply::Span& span = reply_->matches.at(static_cast<size_t>(row));
  parsed = parseSpan(reply_->text, span.begin, span.size);
  return parsed;
}

Doctor SearchResponse::doctor(int row) const {
  if (type != SearchResponseType::doctors) throw std::out_of_range("SearchResponse: not a doctors' response");
  Json parsed;
  const Json& item = matchJson(row, parsed);
  return readMatch(item, static_cast<size_t>(row),
                   [this](const Json& j) { return Doctor::fromJson(reply_->keyword, j); });
}

Location SearchResponse::location(int row) const {
  if (type != SearchResponseType::locations) throw std::out_of_range("SearchResponse: not a locations' response");
  Json parsed;
  const Json& item = matchJson(row, parsed);
  return readMatch(item, static_cast<size_t>(row),
                   [this](const Json& j) { return Location::fromJson(reply_->keyword, j); });
}

qsizetype SearchResponse::unparsedBytes() const {
  if (!reply_ || !whole_ || reply_->json) return 0;
  std::lock_guard lock(reply_->mutex);
  return reply_->parsed.expired() ? reply_->text.size() : 0;
}

std::shared_ptr<const Json> SearchResponse::responseData() const {
  if (!reply_ || !whole_) return std::make_shared<const Json>(Json::object());
  if (reply_->json) return reply_->json;
  std::lock_guard lock(reply_->mutex);
  if (std::shared_ptr<const Json> held = reply_->parsed.lock()) return held;
  std::shared_ptr<const Json> json;
  try {
    json = std::make_shared<const Json>(parseJsonChecked(reply_->text));
  } catch (const std::exception& e) {
    // Cannot happen to a completed reply (every part of it was read); shown empty.
    clog.exceptionError("SearchResponse.responseData " + errorText(e), e, StackTrace::current());
    return std::make_shared<const Json>(Json::object());
  }
  reply_->parsed = json;
  return json;
}

namespace {

// Reads every match from `from` on, keeping nothing: a match its reader rejects fails.
void checkMatches(const SearchResponse& response, int from) {
  for (int row = from; row < response.recordCount(); ++row) {
    if (response.type == SearchResponseType::doctors)
      (void)response.doctor(row);
    else
      (void)response.location(row);
  }
}

// The reply's "criteria" (required, an object) and "filter_counts" (a list when present).
void readCriteriaAndFacets(JsonFields& f, SearchResponse& response) {
  const Json* criteria = f.present("criteria");
  if (!criteria) f.fail("criteria", "required key is missing");
  if (!criteria->is_object()) f.typeError("criteria", "object", *criteria);
  response.criteria = *criteria;
  if (const Json* facets = f.present("filter_counts")) {
    if (!facets->is_array()) f.typeError("filter_counts", "array", *facets);
    response.filters = readFacets(*facets);
  }
}

}  // namespace

SearchResponse SearchResponse::fromJson(const std::optional<QString>& keyword, SearchResponseType type,
                                        std::shared_ptr<const Json> reply) {
  if (!reply) reply = std::make_shared<const Json>();
  JsonFields f(*reply, "SearchResponse");
  SearchResponse response(type);
  const Json* matches = f.present("matches");
  if (!matches) f.fail("matches", "required key is missing");
  if (!matches->is_array()) f.typeError("matches", "array", *matches);
  auto source = std::make_shared<Reply>();
  source->keyword = keyword;
  source->json = reply;
  source->jsonMatches = matches;
  response.reply_ = std::move(source);
  response.records_ = static_cast<int>(std::min<size_t>(matches->size(), std::numeric_limits<int>::max()));
  checkMatches(response, 0);
  readCriteriaAndFacets(f, response);
  response.whole_ = true;
  return response;
}

// ---------------------------------------------------------------- reading from the text

namespace {

struct TextSpan {
  qsizetype begin = 0;
  qsizetype size = 0;
  bool operator==(const TextSpan&) const = default;
};

// One reading of a reply's text by its events: it notes where the elements of the
// top-level "matches" lie and builds the top-level "criteria" and "filter_counts"
// (and "matches" when it is not an array), as the last key of each name gives them.
// The whole read builds each match and reads it with its reader as it ends; the quick
// first read only notes where the first matches lie and stops at the first match past
// them, or gives up once it has gone too far into the text.
class ReplyEvents : public JsonEventChecks {
 public:
  struct Quick {
    int records;
    qsizetype scanBytes;   // how far into the text it may go
    qsizetype buildBytes;  // how much of it may be built or noted as records
  };
  // Reads a match (index, parsed element); a JsonReadError is the reply's failure.
  using Check = std::function<void(size_t, const Json&)>;

  explicit ReplyEvents(std::optional<Quick> quick, Check check = {}) : quick_(quick), check_(std::move(check)) {}

  // What was read: "criteria", "filter_counts" and "matches" (an empty array standing
  // for the matches noted below when the last "matches" is an array).
  Json top = Json::object();
  bool topIsObject = true;
  std::vector<TextSpan> matches;
  // The first match of the last "matches" array that its reader refused.
  std::exception_ptr matchFailure;
  // The quick read reached a match past its first ones.
  bool moreMatches = false;
  // The quick read went further into the text, or built more of it, than it may.
  bool tooFar = false;

  bool null() {
    return scalar([](Dom& dom) { return dom.null(); });
  }
  bool boolean(bool value) {
    return scalar([value](Dom& dom) { return dom.boolean(value); });
  }
  bool number_integer(Json::number_integer_t value) {
    return scalar([value](Dom& dom) { return dom.number_integer(value); });
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return scalar([value](Dom& dom) { return dom.number_unsigned(value); });
  }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return scalar([value, &text](Dom& dom) { return dom.number_float(value, text); });
  }
  bool string(Json::string_t& value) {
    return scalar([&value](Dom& dom) { return dom.string(value); });
  }
  bool binary(Json::binary_t& value) {
    return scalar([&value](Dom& dom) { return dom.binary(value); });
  }
  bool start_object(std::size_t size) {
    return open(true, [size](Dom& dom) { return dom.start_object(size); });
  }
  bool start_array(std::size_t size) {
    return open(false, [size](Dom& dom) { return dom.start_array(size); });
  }
  bool end_object() {
    return close(false, [](Dom& dom) { return dom.end_object(); });
  }
  bool end_array() {
    return close(true, [](Dom& dom) { return dom.end_array(); });
  }
  bool key(Json::string_t& name) {
    if (building_) return building_->dom.key(name) && withinLimits();
    if (depth() == 1) key_ = name;
    return withinLimits();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) { fail(error); }

 private:
  using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
  // A value being built: a top-level member's, or a match's.
  struct Building {
    explicit Building(int depth, qsizetype begin, std::optional<std::string> member)
        : dom(value), depth(depth), begin(begin), member(std::move(member)) {}
    Json value;
    Dom dom;
    int depth;  // the containers around it
    qsizetype begin;
    std::optional<std::string> member;  // else the match `matches.size()`
  };

  template <typename Forward>
  bool scalar(Forward forward) {
    if (building_) return forward(building_->dom) && withinLimits();
    if (!place(false, false, offset())) return false;
    if (building_) {
      forward(building_->dom);
      finish();
    }
    return withinLimits();
  }

  template <typename Forward>
  bool open(bool object, Forward forward) {
    if (building_) {
      enter();
      return forward(building_->dom) && withinLimits();
    }
    const bool go = place(true, object, offset() - 1);
    enter();
    if (!go) return false;
    if (building_) forward(building_->dom);
    return withinLimits();
  }

  template <typename Forward>
  bool close(bool array, Forward forward) {
    leave();
    if (building_) {
      forward(building_->dom);
      if (depth() == building_->depth) finish();
    } else if (array && inMatches_ && depth() == 1) {
      inMatches_ = false;
    } else if (quick_ && inMatches_ && depth() == 2) {
      matches.push_back({noted_, offset() - noted_});  // a match noted, not built
      builtBytes_ += matches.back().size;
    }
    return withinLimits();
  }

  // A value not inside one being built starts at `begin`: decides whether it is built.
  // False stops the reading.
  bool place(bool container, bool object, qsizetype begin) {
    const int around = depth();
    if (around == 0) {
      topIsObject = object;
      return object;  // any other reply is read whole, as parsed JSON
    }
    if (around == 1) {
      if (key_ == "matches" && container && !object) {
        top["matches"] = Json::array();
        matches.clear();
        matchFailure = nullptr;
        inMatches_ = true;
        elements_ = 0;
      } else if (key_ == "criteria" || key_ == "filter_counts" || key_ == "matches") {
        if (key_ == "matches") inMatches_ = false;
        building_ = std::make_unique<Building>(around, begin, key_);
      }
      return true;
    }
    if (around == 2 && inMatches_) {
      const size_t index = elements_++;
      if (quick_) {
        if (index >= static_cast<size_t>(quick_->records)) {
          moreMatches = true;
          return false;
        }
        noted_ = begin;
        if (!container) matches.push_back({begin, 0});  // not a record: its reader refuses it
        return true;
      }
      if (!matchFailure) building_ = std::make_unique<Building>(around, begin, std::nullopt);
    }
    return true;
  }

  void finish() {
    std::unique_ptr<Building> built = std::move(building_);
    if (built->member) {
      if (quick_) builtBytes_ += offset() - built->begin;
      top[*built->member] = std::move(built->value);
      return;
    }
    const size_t index = matches.size();
    try {
      if (check_) check_(index, built->value);
      matches.push_back({built->begin, offset() - built->begin});
    } catch (const JsonReadError&) {
      matchFailure = std::current_exception();
      matches = {};  // the reply fails: no more places are noted
    }
  }

  bool withinLimits() {
    if (!quick_) return true;
    const qsizetype building = building_ ? offset() - building_->begin : 0;
    if (offset() > quick_->scanBytes || builtBytes_ + building > quick_->buildBytes) {
      tooFar = true;
      return false;
    }
    return true;
  }

  std::optional<Quick> quick_;
  Check check_;
  std::string key_;  // of the top-level member being read
  bool inMatches_ = false;
  size_t elements_ = 0;
  qsizetype noted_ = 0;
  qsizetype builtBytes_ = 0;
  std::unique_ptr<Building> building_;
};

}  // namespace

std::optional<SearchResponse> SearchResponse::preview(const std::optional<QString>& keyword, SearchResponseType type,
                                                      const QByteArray& reply, int records) {
  if (records <= 0) return std::nullopt;
  ReplyEvents events(ReplyEvents::Quick{records, maxPreviewScanBytes, maxPreviewReadBytes});
  try {
    if (readJsonEvents(std::string_view(reply.constData(), static_cast<size_t>(reply.size())), events))
      return std::nullopt;  // a short reply: read whole
  } catch (const std::exception&) {
    return std::nullopt;  // the whole read says why
  }
  if (!events.moreMatches) return std::nullopt;
  SearchResponse response(type);
  auto source = std::make_shared<Reply>();
  source->keyword = keyword;
  source->text = reply;  // shared, not copied
  for (const TextSpan& span : events.matches) source->matches.push_back({span.begin, span.size});
  response.reply_ = std::move(source);
  response.records_ = static_cast<int>(events.matches.size());
  response.complete_ = false;
  try {
    checkMatches(response, 0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (const auto criteria = events.top.find("criteria"); criteria != events.top.end() && criteria->is_object())
    response.criteria = *criteria;
  return response;
}

SearchResponse SearchResponse::fromText(const std::optional<QString>& keyword, SearchResponseType type,
                                        const QByteArray& reply) {
  ReplyEvents events(std::nullopt, [&keyword, type](size_t index, const Json& item) {
    if (type == SearchResponseType::doctors)
      (void)readMatch(item, index, [&keyword](const Json& j) { return Doctor::fromJson(keyword, j); });
    else
      (void)readMatch(item, index, [&keyword](const Json& j) { return Location::fromJson(keyword, j); });
  });
  readJsonEvents(std::string_view(reply.constData(), static_cast<size_t>(reply.size())), events);
  if (!events.topIsObject) return fromJson(keyword, type, std::make_shared<const Json>(parseJsonChecked(reply)));

  // The same checks, in the same order, as a read of the parsed reply.
  JsonFields f(events.top, "SearchResponse");
  SearchResponse response(type);
  const Json* matches = f.present("matches");
  if (!matches) f.fail("matches", "required key is missing");
  if (!matches->is_array()) f.typeError("matches", "array", *matches);
  if (events.matchFailure) std::rethrow_exception(events.matchFailure);
  readCriteriaAndFacets(f, response);
  auto source = std::make_shared<Reply>();
  source->keyword = keyword;
  source->text = reply;  // shared, not copied
  source->matches.reserve(events.matches.size());
  for (const TextSpan& span : events.matches) source->matches.push_back({span.begin, span.size});
  response.records_ = static_cast<int>(std::min<size_t>(source->matches.size(), std::numeric_limits<int>::max()));
  response.reply_ = std::move(source);
  response.whole_ = true;
  return response;
}

bool SearchResponse::continues(const SearchResponse& preview) const {
  const Reply* mine = reply_.get();
  const Reply* first = preview.reply_.get();
  if (!mine || !first || type != preview.type || mine->json || first->json) return false;
  if (mine->text.constData() != first->text.constData() || mine->text.size() != first->text.size()) return false;
  if (mine->keyword != first->keyword || preview.records_ > records_) return false;
  for (int row = 0; row < preview.records_; ++row) {
    const Reply::Span& a = mine->matches[static_cast<size_t>(row)];
    const Reply::Span& b = first->matches[static_cast<size_t>(row)];
    if (a.begin != b.begin || a.size != b.size) return false;
  }
  return true;
}

std::optional<QString> SearchResponse::sortOrder() const {
  const auto found = criteria.find("sort_description");
  if (found == criteria.end() || !found->is_string()) return std::nullopt;
  return jsonText(*found);
}

std::optional<QString> SearchResponse::sortOrderCode() const {
  const auto found = criteria.find("sort_by_code");
  if (found == criteria.end() || !found->is_string()) return std::nullopt;
  return jsonText(*found);
}

std::optional<int> SearchResponse::maxRadiusMiles() const {
  const auto found = criteria.find("max_radius_miles");
  if (found == criteria.end()) return std::nullopt;
  if (found->is_number_integer()) return found->get<int>();
  if (found->is_number_float()) {
    const double miles = found->get<double>();
    if (std::isfinite(miles) && miles == std::floor(miles) && std::abs(miles) < 1e9) return static_cast<int>(miles);
  }
  return std::nullopt;
}

}  // namespace corvane
