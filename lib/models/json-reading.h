#pragma once

// Reading and writing JSON records: the keys of one object read with their JSON types
// checked (a fault names the key as a path from the outermost record), fields a reader
// may leave unset, and flat records read and written key by key.

#include <QList>
#include <QString>
#include <QStringList>

#include "utilities/ordered-json.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace corvane {

// ---------------------------------------------------------------------------
// Reading JSON records
// ---------------------------------------------------------------------------

// A value that a record reader rejects: a required key that is missing or null, or a
// key of the wrong JSON type. The message names the key as a path from the outermost
// record that was read, e.g.
//   "Doctor.provider_id: type must be string, but is number"
//   "Doctor.locations[1].coordinates: required key is missing"
// A value that could not be read is quoted after the kind of fault
// ("Doctor.soonest_new_patient: Invalid date format: June 10"); `withoutValue()`
// gives the same error without it, for log lines of the patient's own record.
class JsonReadError : public std::runtime_error {
 public:
  JsonReadError(std::string record, std::string path, std::string detail);
  // `detail` names the kind of fault; `value` is the text that was refused.
  JsonReadError(std::string record, std::string path, std::string detail, std::string value);

  // The outermost record ("Doctor").
  const std::string& record() const { return record_; }
  // The key path below it ("locations[1].coordinates"); empty for the record's own object.
  const std::string& path() const { return path_; }
  // What was wrong ("required key is missing").
  const std::string& detail() const { return detail_; }

  // The same error seen from `outerRecord`, which read the failing object under `step`.
  JsonReadError within(const char* outerRecord, const std::string& step) const;
  // The same error naming the key path and the kind of fault only.
  JsonReadError withoutValue() const;

 private:
  std::string record_;
  std::string path_;
  std::string detail_;
  std::optional<std::string> value_;
};

// Reading a record field that its reader left unset: a programming error.
class UnsetFieldError : public std::logic_error {
 public:
  explicit UnsetFieldError(const char* field);
};

// A record field that a reader may leave unset. Unlike an absent optional value, an
// unset field has no value at all: reading it fails with UnsetFieldError naming the
// field. `doctor.locations()` reads it; `doctor.locations = list` sets it.
template <typename T>
class LateField {
 public:
  explicit LateField(const char* name) : name_(name) {}
  LateField(const char* name, T value) : value_(std::move(value)), name_(name) {}
  LateField(const LateField&) = default;
  LateField(LateField&&) noexcept = default;
  LateField& operator=(const LateField& other) {
    value_ = other.value_;
    return *this;
  }
  LateField& operator=(LateField&& other) noexcept {
    value_ = std::move(other.value_);
    return *this;
  }
  LateField& operator=(T value) {
    value_ = std::move(value);
    return *this;
  }

  bool isSet() const { return value_.has_value(); }
  const T& get() const {
    if (!value_) throw UnsetFieldError(name_);
    return *value_;
  }
  T& get() {
    if (!value_) throw UnsetFieldError(name_);
    return *value_;
  }
  const T& operator()() const { return get(); }
  const T& operator*() const { return get(); }
  const T* operator->() const { return &get(); }
  void reset() { value_.reset(); }
  const char* name() const { return name_; }

 private:
  std::optional<T> value_;
  const char* name_;
};

// The keys of one JSON object, read by a record reader. Each read checks the JSON
// type of the value and fails with a JsonReadError naming the key. Keys are looked
// up from where the previous key was found, so a reader that reads keys in the order
// the back end sends them finds each at once.
class JsonFields {
 public:
  // Fails when `json` is not an object.
  JsonFields(const Json& json, const char* record);

  const char* record() const { return record_; }
  const Json& json() const { return *json_; }

  // The value under `key`, or nullptr when the key is absent.
  const Json* value(std::string_view key) const;
  // The value under `key`, or nullptr when the key is absent or null.
  const Json* present(std::string_view key) const;
  bool contains(std::string_view key) const { return value(key) != nullptr; }

  // Texts.
  std::optional<QString> optString(std::string_view key) const;
  QString string(std::string_view key) const;
  // Booleans.
  std::optional<bool> optBool(std::string_view key) const;
  bool boolean(std::string_view key) const;
  // Real numbers: a JSON integer is taken as a real (2 reads as 2.0).
  std::optional<double> optReal(std::string_view key) const;
  double real(std::string_view key) const;
  // Integers: a JSON real is a type error (2.0 and 2.5 both fail).
  std::optional<int> optInt(std::string_view key) const;
  int integer(std::string_view key) const;
  // Array of strings; absent or null gives an empty list.
  QStringList stringList(std::string_view key) const;
  // Array of reals (integers taken as reals); absent or null gives none.
  std::optional<QList<double>> optRealList(std::string_view key) const;

  // A nested object read by `read(const Json&)`. The nested reader's errors are
  // re-raised with the key prepended to their path.
  template <typename Read>
  auto object(std::string_view key, Read&& read) const {
    return nested(key, required(key), read);
  }
  template <typename Read>
  auto optObject(std::string_view key, Read&& read) const
      -> std::optional<decltype(read(std::declval<const Json&>()))> {
    const Json* v = present(key);
    if (!v) return std::nullopt;
    return nested(key, *v, read);
  }
  // An array of objects, each read by `read`; absent or null gives an empty list.
  template <typename Read>
  auto objectList(std::string_view key, Read&& read) const -> QList<decltype(read(std::declval<const Json&>()))> {
    using T = decltype(read(std::declval<const Json&>()));
    QList<T> out;
    const Json* v = present(key);
    if (!v) return out;
    if (!v->is_array()) typeError(key, "array", *v);
    const auto& items = v->template get_ref<const Json::array_t&>();
    out.reserve(static_cast<qsizetype>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
      const Json& item = items[i];
      if (!item.is_object()) typeError(indexed(key, i), "object", item);
      try {
        out.push_back(read(item));
      } catch (const JsonReadError& e) {
        throw e.within(record_, indexed(key, i));
      }
    }
    return out;
  }

  [[noreturn]] void fail(std::string_view key, const std::string& detail) const;
  // A fault of the kind `detail` in the value `value` (quoted in the message; see
  // JsonReadError::withoutValue).
  [[noreturn]] void fail(std::string_view key, const std::string& detail, const std::string& value) const;
  [[noreturn]] void typeError(std::string_view key, const char* expected, const Json& actual) const;

  // "name[3]"
  static std::string indexed(std::string_view key, size_t index);

 private:
  // The value under `key`; fails when the key is absent.
  const Json& required(std::string_view key) const;

  template <typename Read>
  auto nested(std::string_view key, const Json& v, Read& read) const {
    if (!v.is_object()) typeError(key, "object", v);
    try {
      return read(v);
    } catch (const JsonReadError& e) {
      throw e.within(record_, std::string(key));
    }
  }

  const Json* json_;
  const Json::object_t* object_;
  const char* record_;
  mutable size_t cursor_ = 0;
};

// Text of a JSON string.
inline QString jsonText(const Json& value) {
  const auto& s = value.get_ref<const Json::string_t&>();
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
// A JSON value for an optional text / boolean / real / integer (absent gives null).
Json toJsonValue(const std::optional<QString>& value);
Json toJsonValue(const QString& value);
Json toJsonValue(const std::optional<bool>& value);
Json toJsonValue(const std::optional<double>& value);
Json toJsonValue(const std::optional<int>& value);
Json toJsonValue(const QStringList& values);
Json toJsonValue(const std::optional<QList<double>>& values);
// A nested record, written by its toJson() (absent gives null).
template <typename T>
requires requires(const T& record) { record.toJson(); }
Json toJsonValue(const std::optional<T>& value) { return value ? value->toJson() : Json(nullptr); }
// A JSON array of records, each written by `write` (by default the record's toJson()).
template <typename T, typename Write>
Json arrayOf(const QList<T>& items, Write write) {
  Json array = Json::array();
  for (const T& item : items) array.push_back(write(item));
  return array;
}
template <typename T>
Json arrayOf(const QList<T>& items) {
  return arrayOf(items, [](const T& item) { return item.toJson(); });
}
// The text form of any JSON value: a string's own text, otherwise the value as JSON
// (25, 2.5, 2.0, true, null, ...).
QString jsonTextForm(const Json& value);

// ---------------------------------------------------------------------------
// Flat records: each key listed once, read and written in that order
// ---------------------------------------------------------------------------

// One key of a record and the member that holds its value.
template <typename Record, typename Value>
struct RecordKey {
  const char* key;
  Value Record::*member;
};
template <typename Record, typename Value>
constexpr RecordKey<Record, Value> recordKey(const char* key, Value Record::*member) {
  return {key, member};
}

// The value under `key` into `value`; absent or null gives none.
inline void readKey(const JsonFields& f, std::string_view key, std::optional<QString>& value) {
  value = f.optString(key);
}
inline void readKey(const JsonFields& f, std::string_view key, std::optional<bool>& value) { value = f.optBool(key); }
inline void readKey(const JsonFields& f, std::string_view key, std::optional<double>& value) { value = f.optReal(key); }
inline void readKey(const JsonFields& f, std::string_view key, std::optional<int>& value) { value = f.optInt(key); }
inline void readKey(const JsonFields& f, std::string_view key, std::optional<QList<double>>& value) {
  value = f.optRealList(key);
}
// A nested record, read by its fromJson().
template <typename T>
void readKey(const JsonFields& f, std::string_view key, std::optional<T>& value) {
  value = f.optObject(key, T::fromJson);
}

// A record read from the object `json` (`name` names it in errors), key by key.
template <typename Record, typename... Values>
Record readRecord(const Json& json, const char* name, const std::tuple<RecordKey<Record, Values>...>& keys) {
  JsonFields f(json, name);
  Record record;
  std::apply([&](const auto&... k) { (readKey(f, k.key, record.*(k.member)), ...); }, keys);
  return record;
}

// The object of `record`: every key, in order, null where the value is absent.
template <typename Record, typename... Values>
Json writeRecord(const Record& record, const std::tuple<RecordKey<Record, Values>...>& keys) {
  Json j = Json::object();
  std::apply([&](const auto&... k) { ((j[k.key] = toJsonValue(record.*(k.member))), ...); }, keys);
  return j;
}

}  // namespace corvane
