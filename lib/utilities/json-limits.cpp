#include "json-limits.h"

#include <string>

namespace corvane {

namespace {
const std::string kTooDeep = "the document is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}  // namespace

int jsonNestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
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
  if (jsonNestingDepth(text) > kMaxJsonDepth) {
    throw Json::parse_error::create(101, 0, kTooDeep, static_cast<const Json*>(nullptr));
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    // nlohmann's own message quotes the text it last read: give the position only.
    throw Json::parse_error::create(e.id, e.byte, "the text is not valid JSON", static_cast<const Json*>(nullptr));
  } catch (const Json::exception& e) {
    // A number too large for any kind ("number overflow parsing '...'") and the like.
    throw Json::parse_error::create(e.id, 0, "the text holds a value that cannot be read",
                                    static_cast<const Json*>(nullptr));
  }
}

Json parseJsonChecked(const QByteArray& bytes) {
  return parseJsonChecked(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

Json parseJsonChecked(const QString& text) { return parseJsonChecked(text.toUtf8()); }

bool isNestedTooDeep(const Json::parse_error& error) {
  return error.byte == 0 && std::string_view(error.what()).ends_with(kTooDeep);
}

}  // namespace corvane
