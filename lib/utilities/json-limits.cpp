#include "json-limits.h"

#include <string>

namespace corvane {

namespace {
const std::string kTooDeep = "the document is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";

// The whole value built from the events, as nlohmann's own parse builds it, within
// the depth limit.
class CheckedBuilder : public JsonEventChecks {
 public:
  explicit CheckedBuilder(Json& root) : dom_(root) {}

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
  if (++depth_ > kMaxJsonDepth) throw Json::parse_error::create(101, 0, kTooDeep, static_cast<const Json*>(nullptr));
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

int jsonNestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return limit + 1;
        }
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

Json parseJsonChecked(std::string_view text) {
  Json result;
  CheckedBuilder builder(result);
  readJsonEvents(text, builder);
  return result;
}

Json parseJsonChecked(const QByteArray& bytes) {
  return parseJsonChecked(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

Json parseJsonChecked(const QString& text) { return parseJsonChecked(text.toUtf8()); }

bool isNestedTooDeep(const Json::parse_error& error) {
  return error.byte == 0 && std::string_view(error.what()).ends_with(kTooDeep);
}

}  // namespace corvane
