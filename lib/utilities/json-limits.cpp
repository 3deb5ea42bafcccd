#include "json-limits.h"

#include <string>

namespace corvane {

namespace {
// The start of a depth refusal's message; the limit follows.
constexpr std::string_view kTooDeep = ": the document is nested deeper than ";

// The whole value built from the events, as nlohmann's own parse builds it, within
// the depth limit.
class CheckedBuilder : public JsonEventChecks {
 public:
  CheckedBuilder(Json& root, int depthLimit) : dom_(root) { maxDepth = depthLimit; }

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) { return dom_.number_float(value, text); }
  bool string(Json::string_t& value) { return dom_.string(value); }
  bool binary(Json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t size) {
    enter();
    return dom_.start_object(size);
  }
  bool key(Json::string_t& name) { return dom_.key(name); }
  bool end_object() {
    leave();
    return dom_.end_object();
  }
  bool start_array(std::size_t size) {
    enter();
    return dom_.start_array(size);
  }
  bool end_array() {
    leave();
    return dom_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) { fail(error); }

 private:
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
};

}  // namespace

void JsonEventChecks::enter() {
  // The bracket is the last byte taken: its place counted from 1.
  if (++depth_ > maxDepth)
    throw Json::parse_error::create(101, static_cast<std::size_t>(offset()),
                                    std::string(kTooDeep.substr(2)) + std::to_string(maxDepth) + " levels",
                                    static_cast<const Json*>(nullptr));
}

void JsonEventChecks::fail(const std::exception& error) {
  // nlohmann's own message quotes the text it last read: give the position only.
  if (const auto* parse = dynamic_cast<const Json::parse_error*>(&error))
    throw Json::parse_error::create(parse->id, parse->byte, "the text is not valid JSON",
                                    static_cast<const Json*>(nullptr));
  // A number too large for any kind ("number overflow parsing '...'") and the like.
  const auto* other = dynamic_cast<const Json::exception*>(&error);
  throw Json::parse_error::create(other ? other->id : 101, 0, "the text holds a value that cannot be read",
                                  static_cast<const Json*>(nullptr));
}

void json_events_detail::failAtStrayByte(std::size_t byte) {
  throw Json::parse_error::create(101, byte, "the text is not valid JSON", static_cast<const Json*>(nullptr));
}

Json parseJsonChecked(std::string_view text, int maxDepth) {
  Json result;
  CheckedBuilder builder(result, maxDepth);
  readJsonEvents(text, builder);
  return result;
}

Json parseJsonChecked(const QByteArray& bytes) {
  return parseJsonChecked(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

Json parseJsonChecked(const QString& text) { return parseJsonChecked(text.toUtf8()); }

bool isNestedTooDeep(const Json::parse_error& error) {
  // The other refusals have fixed messages that never hold this one.
  return std::string_view(error.what()).find(kTooDeep) != std::string_view::npos;
}

}  // namespace corvane
