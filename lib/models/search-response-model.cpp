#include "search-response-model.h"

#include "utilities/app-log.h"
#include "utilities/json-limits.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>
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
    case SearchResultFilterType::boolean: return trueCount() >= 1;
    case SearchResultFilterType::pickOne: return options.size() >= 2;
    case SearchResultFilterType::pickMultiple: return !options.isEmpty();
    case SearchResultFilterType::group:
      if (!groupChildren) return false;
      return std::any_of(groupChildren->begin(), groupChildren->end(),
                         [](const SearchResponseFilters& child) { return child.shouldDisplay(); });
    case SearchResultFilterType::hidden:
    case SearchResultFilterType::alias: return false;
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
  std::vector<Span> others;  // the other members of the top-level object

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
  const Json* criteria = f.present("criteria");
  if (!criteria) f.fail("criteria", "required key is missing");
  if (!criteria->is_object()) f.typeError("criteria", "object", *criteria);
  response.criteria = *criteria;
  if (const Json* facets = f.present("filter_counts")) {
    if (!facets->is_array()) f.typeError("filter_counts", "array", *facets);
    response.filters = readFacets(*facets);
  }
  response.whole_ = true;
  return response;
}

// ---------------------------------------------------------------- reading in two steps

namespace {

// A checking pass over JSON text that notes where the values of the top-level object
// and the elements of its "matches" array lie, building nothing.
class ReplyScanner {
 public:
  struct Range {
    const char* begin = nullptr;
    const char* end = nullptr;
    bool found() const { return begin != nullptr; }
    char first() const { return *begin; }
  };

  ReplyScanner(const char* begin, const char* end) : start_(begin), at_(begin), end_(end) {}

  Range criteria;
  Range filterCounts;
  Range matches;
  std::vector<Range> matchElements;
  std::vector<Range> members;  // the value of every member of the top-level object
  bool topIsObject = true;

  void scan() {
    skipSpace();
    if (at_ < end_ && *at_ == '{') {
      ++at_;
      items('}', [this] {
        const std::string_view name = memberName();
        const char* valueStart = at_;
        if (name == "matches") matchElements.clear();  // a later key of the same name wins, as in parsed JSON
        if (name == "matches" && peek() == '[') {
          elements();
        } else {
          value(1);
        }
        const Range range{valueStart, at_};
        members.push_back(range);
        if (name == "criteria") criteria = range;
        if (name == "filter_counts") filterCounts = range;
        if (name == "matches") matches = range;
      });
    } else {
      topIsObject = false;
      value(0);
    }
    skipSpace();
    if (at_ != end_) fail("unexpected text after the end of the document");
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error("parse error at byte " + std::to_string(at_ - start_) + ": " + what);
  }
  char peek() const { return at_ < end_ ? *at_ : '\0'; }
  void expect(char c) {
    if (peek() != c) fail(at_ < end_ ? "unexpected character" : "unexpected end of input");
    ++at_;
  }
  void skipSpace() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }
  Range string() {
    const char* begin = at_;
    expect('"');
    for (;;) {
      if (at_ >= end_) fail("unexpected end of input in a string");
      const auto c = static_cast<unsigned char>(*at_++);
      if (c == '"') break;
      if (c < 0x20) fail("control character in a string");
      if (c >= 0x80) {
        --at_;
        utf8Sequence();
        continue;
      }
      if (c == '\\') {
        const char e = peek();
        ++at_;
        if (e == 'u') {
          // Surrogates come in pairs, as the full read demands.
          const unsigned unit = hexUnit();
          if (unit >= 0xDC00 && unit <= 0xDFFF) fail("lone low surrogate in a \\u escape");
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (peek() != '\\') fail("high surrogate without its low surrogate");
            ++at_;
            if (peek() != 'u') fail("high surrogate without its low surrogate");
            ++at_;
            const unsigned low = hexUnit();
            if (low < 0xDC00 || low > 0xDFFF) fail("high surrogate without its low surrogate");
          }
        } else if (!std::strchr("\"\\/bfnrt", e) || e == '\0') {
          fail("bad escape");
        }
      }
    }
    return {begin, at_};
  }
  // The four hex digits of a \\u escape.
  unsigned hexUnit() {
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i, ++at_) {
      const char h = peek();
      if (!std::isxdigit(static_cast<unsigned char>(h))) fail("bad \\u escape");
      unit = unit * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
    }
    return unit;
  }
  // One UTF-8 encoded character of a string (RFC 3629: no overlong forms, no
  // surrogates, nothing past U+10FFFF), as the full read accepts them.
  void utf8Sequence() {
    const auto lead = static_cast<unsigned char>(*at_++);
    int continuation = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuation = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuation = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      fail("invalid UTF-8 in a string");
    }
    for (int i = 0; i < continuation; ++i) {
      if (at_ >= end_) fail("unexpected end of input in a string");
      const auto next = static_cast<unsigned char>(*at_);
      if (next < low || next > high) fail("invalid UTF-8 in a string");
      low = 0x80;
      high = 0xBF;
      ++at_;
    }
  }
  void digits() {
    if (!std::isdigit(static_cast<unsigned char>(peek()))) fail("bad number");
    while (std::isdigit(static_cast<unsigned char>(peek()))) ++at_;
  }
  void number() {
    const char* begin = at_;
    if (peek() == '-') ++at_;
    if (peek() == '0') {
      ++at_;  // no leading zeros: "01" is not a number
    } else {
      digits();
    }
    if (peek() == '.') {
      ++at_;
      digits();
    }
    bool exponent = false;
    if (peek() == 'e' || peek() == 'E') {
      exponent = true;
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      digits();
    }
    // A number too large for a double is refused by the full read: so here too. Only
    // a number with an exponent or hundreds of digits can be that large.
    if (exponent || at_ - begin > 300) {
      double value = 0;
      const auto result = std::from_chars(begin, at_, value);
      // Out of range is an overflow when the value is large (a tiny one reads as 0).
      if (result.ec == std::errc::result_out_of_range && decimalMagnitude(begin, at_) > 0) fail("number overflow");
    }
  }
  // Roughly the power of ten of a number's first significant digit (its sign only matters).
  static long decimalMagnitude(const char* p, const char* end) {
    if (p < end && *p == '-') ++p;
    long integerDigits = 0;
    bool integerIsZero = true;
    for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
      ++integerDigits;
      integerIsZero = integerIsZero && *p == '0';
    }
    long zeros = 0;
    if (p < end && *p == '.') {
      ++p;
      bool counting = true;
      for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (*p != '0') counting = false;
        else if (counting) ++zeros;
      }
    }
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
      ++p;
      const bool negative = p < end && *p == '-';
      if (p < end && (*p == '+' || *p == '-')) ++p;
      for (; p < end; ++p) exponent = std::min<long>(exponent * 10 + (*p - '0'), 1000000000L);
      if (negative) exponent = -exponent;
    }
    return (integerIsZero ? -zeros : integerDigits) + exponent;
  }
  void literal(std::string_view word) {
    if (static_cast<size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word)
      fail("unexpected literal");
    at_ += word.size();
  }
  // The items of an array or the members of an object, after its opening bracket:
  // `item` reads one item, a comma leads to the next, `close` ends them.
  template <typename Item>
  void items(char close, Item item) {
    skipSpace();
    if (peek() == close) {
      ++at_;
      return;
    }
    for (;;) {
      skipSpace();
      item();
      skipSpace();
      if (peek() != ',') break;
      ++at_;
    }
    expect(close);
  }
  // An object member's name and its colon; the value is next.
  std::string_view memberName() {
    const Range key = string();
    skipSpace();
    expect(':');
    skipSpace();
    return std::string_view(key.begin + 1, static_cast<size_t>(key.end - key.begin - 2));
  }
  // `depth`: the arrays and objects around the value.
  void value(int depth) {
    if ((peek() == '{' || peek() == '[') && depth + 1 > SearchResponse::maxDepth) fail("nested too deep");
    switch (peek()) {
      case '{':
        ++at_;
        items('}', [this, depth] {
          memberName();
          value(depth + 1);
        });
        return;
      case '[':
        ++at_;
        items(']', [this, depth] { value(depth + 1); });
        return;
      case '"': string(); return;
      case 't': literal("true"); return;
      case 'f': literal("false"); return;
      case 'n': literal("null"); return;
      default: number(); return;
    }
  }
  // The "matches" array: each element's place is noted.
  void elements() {
    expect('[');
    items(']', [this] {
      const char* begin = at_;
      value(2);
      matchElements.push_back({begin, at_});
    });
  }

  const char* start_;
  const char* at_;
  const char* end_;
};

Json parseRange(const ReplyScanner::Range& range) {
  return parseJsonChecked(std::string_view(range.begin, static_cast<size_t>(range.end - range.begin)));
}

const char* jsonKind(char first) {
  switch (first) {
    case '{': return "object";
    case '[': return "array";
    case '"': return "string";
    case 't':
    case 'f': return "boolean";
    case 'n': return "null";
    default: return "number";
  }
}

// Whether the scanned top-level value under `key` is there (neither absent nor null).
// Fails when a `required` one is not there, or when it is there but not opened by `open`.
bool hasTopLevelValue(const ReplyScanner::Range& range, const char* key, char open, bool required) {
  if (!range.found() || range.first() == 'n') {
    if (required) throw JsonReadError("SearchResponse", key, "required key is missing");
    return false;
  }
  if (range.first() != open)
    throw JsonReadError("SearchResponse", key,
                        std::string("type must be ") + jsonKind(open) + ", but is " + jsonKind(range.first()));
  return true;
}

}  // namespace

SearchResponse SearchResponse::preview(const std::optional<QString>& keyword, SearchResponseType type,
                                       const QByteArray& reply, int records) {
  ReplyScanner scanner(reply.constData(), reply.constData() + reply.size());
  scanner.scan();
  if (!scanner.topIsObject) {
    const QByteArray text = reply.trimmed();
    throw JsonReadError("SearchResponse", {},
                        std::string("type must be object, but is ") + jsonKind(text.isEmpty() ? '\0' : text.at(0)));
  }
  hasTopLevelValue(scanner.matches, "matches", '[', true);
  hasTopLevelValue(scanner.criteria, "criteria", '{', true);
  qint64 toParse = scanner.criteria.end - scanner.criteria.begin;
  if (scanner.filterCounts.found()) toParse += scanner.filterCounts.end - scanner.filterCounts.begin;
  const size_t previewed = std::min(scanner.matchElements.size(), static_cast<size_t>(std::max(0, records)));
  for (size_t i = 0; i < previewed; ++i) toParse += scanner.matchElements[i].end - scanner.matchElements[i].begin;
  if (toParse > maxPreviewReadBytes)
    throw SearchPreviewTooLarge("the first parts of the reply are too large for a quick first read");

  SearchResponse response(type);
  auto source = std::make_shared<Reply>();
  source->keyword = keyword;
  source->text = reply;  // shared, not copied
  const char* base = reply.constData();
  source->matches.reserve(scanner.matchElements.size());
  for (const auto& element : scanner.matchElements)
    source->matches.push_back({element.begin - base, element.end - element.begin});
  // What the preview does not read is checked when the reply is completed.
  for (const auto& member : scanner.members) {
    if (member.begin == scanner.matches.begin || member.begin == scanner.criteria.begin ||
        member.begin == scanner.filterCounts.begin)
      continue;
    source->others.push_back({member.begin - base, member.end - member.begin});
  }
  const int count = static_cast<int>(source->matches.size());
  response.reply_ = std::move(source);
  response.records_ = std::min(count, std::max(0, records));
  checkMatches(response, 0);
  response.criteria = parseRange(scanner.criteria);
  if (hasTopLevelValue(scanner.filterCounts, "filter_counts", '[', false))
    response.filters = readFacets(parseRange(scanner.filterCounts));
  if (count > response.records_) response.expectedMatches = count;
  return response;
}

SearchResponse SearchResponse::completed(SearchResponse preview, const std::optional<QString>& keyword,
                                         const QByteArray& reply) {
  const Reply* source = preview.reply_.get();
  if (!source || source->json || source->text.constData() != reply.constData() || source->text.size() != reply.size())
    throw std::invalid_argument("SearchResponse::completed: the response is not a preview of this reply");
  if (source->keyword != keyword) {
    auto rekeyed = std::make_shared<Reply>();
    rekeyed->keyword = keyword;
    rekeyed->text = source->text;
    rekeyed->matches = source->matches;
    rekeyed->others = source->others;
    preview.reply_ = std::move(rekeyed);
    source = preview.reply_.get();
  }
  for (const Reply::Span& span : source->others) (void)parseSpan(source->text, span.begin, span.size);
  const int read = preview.records_;
  preview.records_ = static_cast<int>(source->matches.size());
  checkMatches(preview, read);
  preview.expectedMatches = -1;
  preview.whole_ = true;
  return preview;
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
