/*
 * Reads the keys of a JSON object with type checks and turns C++ values back into JSON. A
 * JsonFields wraps one object; its typed getters look the key up, check the JSON type and convert,
 * and any mismatch ends in a JsonReadError. As that error passes outward through nested readers,
 * within() rebuilds it with a longer path. Lookups share a cursor that moves with each key found,
 * so even const reads change the JsonFields, and one instance must not be used from several
 * threads at once.
 */
#include "json-reading.h"

#include <climits>

namespace corvane {

// ---------------------------------------------------------------------------
// Reading JSON records
// ---------------------------------------------------------------------------

namespace {

// `head` followed by the key path `tail`: "Doctor" + "urls.website_url" gives
// "Doctor.urls.website_url", "languages" + "[1]" gives "languages[1]".
std::string joinPath(std::string head, const std::string& tail) {
  // An empty tail adds nothing, so a fault in the record's own object reads "Doctor: type must be
  // object, ..." with no trailing dot.
  if (!tail.empty()) {
    if (tail.front() != '[') head += '.';
    head += tail;
  }
  return head;
}

std::string composeMessage(const std::string& record, const std::string& path, const std::string& detail) {
  return joinPath(record, path) + ": " + detail;
}

// nlohmann's name of the value's type; a real where an integer is expected is
// called a real number, since both are "number" to nlohmann.
std::string typeName(const Json& value, std::string_view expected = {}) {
  if (expected == "integer" && value.is_number_float()) return "real number";
  return value.type_name();
}

}  // namespace

// The base class is initialised first, so the message is composed before the parameters are moved
// into the members.
JsonReadError::JsonReadError(std::string record, std::string path, std::string detail)
    : std::runtime_error(composeMessage(record, path, detail)),
      record_(std::move(record)),
      path_(std::move(path)),
      detail_(std::move(detail)) {}

JsonReadError::JsonReadError(std::string record, std::string path, std::string detail, std::string value)
    : std::runtime_error(composeMessage(record, path, detail + ": " + value)),
      record_(std::move(record)),
      path_(std::move(path)),
      detail_(std::move(detail)),
      value_(std::move(value)) {}

// The inner record's name is dropped and its path is put behind the step. An Address error at
// "city", seen from "Doctor" under "locations[1]", becomes "Doctor.locations[1].city". The refused
// value is carried along so that withoutValue() still works on the outer error.
JsonReadError JsonReadError::within(const char* outerRecord, const std::string& step) const {
  if (value_) return JsonReadError(outerRecord, joinPath(step, path_), detail_, *value_);
  return JsonReadError(outerRecord, joinPath(step, path_), detail_);
}

JsonReadError JsonReadError::withoutValue() const { return JsonReadError(record_, path_, detail_); }

// Being a logic_error, it is not caught by handlers for JsonReadError, which is a runtime_error.
UnsetFieldError::UnsetFieldError(const char* field)
    : std::logic_error(std::string("Field '") + field + "' has not been initialized.") {}

// Keeps only pointers to the JSON value and the record name, so both must outlive this reader.
JsonFields::JsonFields(const Json& json, const char* record) : json_(&json), object_(nullptr), record_(record) {
  if (!json.is_object()) {
    throw JsonReadError(record, {}, std::string("type must be object, but is ") + typeName(json));
  }
  object_ = &json.get_ref<const Json::object_t&>();
}

const Json* JsonFields::value(std::string_view key) const {
  const auto items = object_->begin();
  const size_t n = object_->size();
  if (n > Json::object_t::kScanLimit) {
    // A large object: the next key in order, else the object's own index.
    if (cursor_ < n && items[cursor_].first == key) return &items[cursor_++].second;
    const auto found = object_->find(key);
    // A miss leaves the cursor in place, so an absent optional key does not disturb the lookup of
    // the next one.
    if (found == object_->end()) return nullptr;
    cursor_ = static_cast<size_t>(found - items) + 1;
    return &found->second;
  }
  // Small objects are scanned from the cursor to the end and then from the start up to the cursor.
  // With five keys and the cursor at 3, the slots tried are 3, 4, 0, 1, 2, so keys may be read in
  // any order and each slot is compared at most once.
  for (size_t i = cursor_; i < n; ++i) {
    if (items[i].first == key) {
      cursor_ = i + 1;
      return &items[i].second;
    }
  }
  for (size_t i = 0; i < cursor_ && i < n; ++i) {
    if (items[i].first == key) {
      cursor_ = i + 1;
      return &items[i].second;
    }
  }
  return nullptr;
}

const Json* JsonFields::present(std::string_view key) const {
  const Json* v = value(key);
  return v && !v->is_null() ? v : nullptr;
}

void JsonFields::fail(std::string_view key, const std::string& detail) const {
  throw JsonReadError(record_, std::string(key), detail);
}

void JsonFields::fail(std::string_view key, const std::string& detail, const std::string& value) const {
  throw JsonReadError(record_, std::string(key), detail, value);
}

void JsonFields::typeError(std::string_view key, const char* expected, const Json& actual) const {
  // The expected type is passed on so that 2.5 under an integer key reads "type must be integer,
  // but is real number" and not merely "number".
  fail(key, std::string("type must be ") + expected + ", but is " + typeName(actual, expected));
}

std::string JsonFields::indexed(std::string_view key, size_t index) {
  std::string s(key);
  s += '[';
  s += std::to_string(index);
  s += ']';
  return s;
}

// Only absence fails here. A null passes and is then refused by the caller's type check, for
// example "type must be string, but is null".
const Json& JsonFields::required(std::string_view key) const {
  const Json* v = value(key);
  if (!v) fail(key, "required key is missing");
  return *v;
}

namespace {

// Readers of one kind of value: each checks the JSON type of `v`, the value under
// `key`, and converts it.

QString textOf(const JsonFields& f, std::string_view key, const Json& v) {
  if (!v.is_string()) f.typeError(key, "string", v);
  return jsonText(v);
}

bool boolOf(const JsonFields& f, std::string_view key, const Json& v) {
  if (!v.is_boolean()) f.typeError(key, "boolean", v);
  return v.get<bool>();
}

double realOf(const JsonFields& f, std::string_view key, const Json& v) {
  if (!v.is_number()) f.typeError(key, "number", v);
  return v.get<double>();
}

int intOf(const JsonFields& f, std::string_view key, const Json& v) {
  if (!v.is_number_integer()) f.typeError(key, "integer", v);
  // Unsigned values are range-checked in their own type: 18446744073709551615 read as a signed
  // integer would turn into -1 and pass as valid.
  if (v.is_number_unsigned()) {
    const auto u = v.get<Json::number_unsigned_t>();
    if (u <= static_cast<Json::number_unsigned_t>(INT_MAX)) return static_cast<int>(u);
  } else {
    const auto i = v.get<Json::number_integer_t>();
    if (i >= INT_MIN && i <= INT_MAX) return static_cast<int>(i);
  }
  // Reached only when the number does not fit an int, such as 3000000000. fail() does not return,
  // so no value is needed after it.
  f.fail(key, "integer out of range", v.dump());
}

template <typename T>
using ValueReader = T (*)(const JsonFields&, std::string_view, const Json&);

// The value under `key` read by `read`; none when the key is absent or null.
template <typename T>
std::optional<T> ifPresent(const JsonFields& f, std::string_view key, ValueReader<T> read) {
  // Only absent and null give none; a value of the wrong type still throws.
  const Json* v = f.present(key);
  if (!v) return std::nullopt;
  return read(f, key, *v);
}

}  // namespace

std::optional<QString> JsonFields::optString(std::string_view key) const { return ifPresent(*this, key, textOf); }
QString JsonFields::string(std::string_view key) const { return textOf(*this, key, required(key)); }

std::optional<bool> JsonFields::optBool(std::string_view key) const { return ifPresent(*this, key, boolOf); }
bool JsonFields::boolean(std::string_view key) const { return boolOf(*this, key, required(key)); }

std::optional<double> JsonFields::optReal(std::string_view key) const { return ifPresent(*this, key, realOf); }
double JsonFields::real(std::string_view key) const { return realOf(*this, key, required(key)); }

std::optional<int> JsonFields::optInt(std::string_view key) const { return ifPresent(*this, key, intOf); }
int JsonFields::integer(std::string_view key) const { return intOf(*this, key, required(key)); }

QStringList JsonFields::stringList(std::string_view key) const {
  QStringList out;
  const Json* v = present(key);
  if (!v) return out;
  if (!v->is_array()) typeError(key, "array", *v);
  const auto& items = v->get_ref<const Json::array_t&>();
  out.reserve(static_cast<qsizetype>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    // One bad element, null included, fails the whole list, and the error names its position, as
    // in "languages[1]".
    if (!items[i].is_string()) typeError(indexed(key, i), "string", items[i]);
    out.push_back(jsonText(items[i]));
  }
  return out;
}

std::optional<QList<double>> JsonFields::optRealList(std::string_view key) const {
  const Json* v = present(key);
  // Absent stays distinct from empty: no key or null gives none, while [] gives a list without
  // elements. The matching toJsonValue keeps the two apart when writing.
  if (!v) return std::nullopt;
  if (!v->is_array()) typeError(key, "array", *v);
  const auto& items = v->get_ref<const Json::array_t&>();
  QList<double> out;
  out.reserve(static_cast<qsizetype>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_number()) typeError(indexed(key, i), "number", items[i]);
    out.push_back(items[i].get<double>());
  }
  return out;
}

// toStdString() gives UTF-8, the encoding nlohmann expects in its strings.
Json toJsonValue(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }
Json toJsonValue(const QString& value) { return Json(value.toStdString()); }
Json toJsonValue(const std::optional<bool>& value) { return value ? Json(*value) : Json(nullptr); }
Json toJsonValue(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }
Json toJsonValue(const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); }
Json toJsonValue(const QStringList& values) {
  Json out = Json::array();
  for (const QString& v : values) out.push_back(v.toStdString());
  return out;
}
Json toJsonValue(const std::optional<QList<double>>& values) {
  if (!values) return Json(nullptr);
  Json out = Json::array();
  for (double v : *values) out.push_back(v);
  return out;
}

QString jsonTextForm(const Json& value) {
  // dump() would put quotes around a string and escape characters in it, so strings are returned
  // directly.
  if (value.is_string()) return jsonText(value);
  return QString::fromStdString(value.dump());
}

}  // namespace corvane
