#pragma once

#include <QByteArray>
#include <QString>

#include "utilities/ordered-json.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace corvane {

// The deepest nesting of arrays and objects any document the app reads may have.
// Copying or writing a value walks it recursively, so a document nested tens of
// thousands of levels deep would overflow the stack; none of ours comes near this.
inline constexpr int kMaxJsonDepth = 64;

// Parses text from outside (a reply, a cached copy, a token's payload, text typed in
// the inspector). Throws Json::parse_error when the text is not JSON (a NUL byte or
// anything but white space after the value included) or is nested deeper than
// `maxDepth` levels. The error's byte is where the reading failed (for the depth, the
// bracket that opens the level too deep; both counted from 1, as nlohmann counts);
// its message gives that position only, never the text it read: a reply may hold a
// token, a password or a patient's data.
Json parseJsonChecked(std::string_view text, int maxDepth = kMaxJsonDepth);
Json parseJsonChecked(const QByteArray& bytes);
Json parseJsonChecked(const QString& text);
// True when parseJsonChecked refused the text for its nesting depth (the text may
// still be valid JSON).
bool isNestedTooDeep(const Json::parse_error& error);

// ---------------------------------------------------------------- reading by events
//
// Every JSON text from outside is read by nlohmann's lexer and parser, also where only
// a part of it is wanted: a handler of its events (nlohmann's SAX interface) sees the
// text's values one by one and may stop the reading early. parseJsonChecked is such a
// reading that builds the whole value; readJsonEvents lets another handler see the
// same events, so that a partial reading accepts and refuses exactly what the whole
// reading does, up to where it stops.

// A byte iterator over a text that keeps a cursor just past the last byte the lexer
// has taken (the lexer takes one byte at a time and looks at most one byte ahead).
class JsonTextCursor {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  JsonTextCursor(const char* at, const char** taken) : at_(at), taken_(taken) {}
  reference operator*() const { return *at_; }
  JsonTextCursor& operator++() {
    *taken_ = ++at_;
    return *this;
  }
  JsonTextCursor operator++(int) {
    JsonTextCursor before = *this;
    ++*this;
    return before;
  }
  bool operator==(const JsonTextCursor& other) const { return at_ == other.at_; }
  bool operator!=(const JsonTextCursor& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** taken_;
};

// What every handler of a text from outside shares: the cursor, the depth limit and
// the errors parseJsonChecked gives.
class JsonEventChecks {
 public:
  // Where the lexer stands in the text (just past the last byte it took), and the
  // text's start.
  const char* taken = nullptr;
  const char* textBegin = nullptr;
  qsizetype offset() const { return taken - textBegin; }

  // Called for every array and object opened and closed, just after the lexer took
  // its bracket: a value nested deeper than maxDepth fails as parseJsonChecked does.
  void enter();
  void leave() { --depth_; }
  int depth() const { return depth_; }
  int maxDepth = kMaxJsonDepth;

  // nlohmann's error: thrown as parseJsonChecked's, naming the place only.
  [[noreturn]] static void fail(const std::exception& error);

 private:
  int depth_ = 0;
};

namespace json_events_detail {
[[noreturn]] void failAtStrayByte(std::size_t byte);
}

// Feeds the events of `text` to `handler` (nlohmann's SAX interface; a JsonEventChecks
// keeps its cursor, and its parse_error should call JsonEventChecks::fail). True when
// the whole text was read: one value and nothing after it but white space; false when
// the handler stopped the reading. Throws Json::parse_error as parseJsonChecked does.
template <class Handler>
bool readJsonEvents(std::string_view text, Handler& handler) {
  JsonEventChecks& checks = handler;
  checks.textBegin = text.data();
  checks.taken = text.data();
  const char* end = text.data() + text.size();
  JsonTextCursor first(text.data(), &checks.taken);
  JsonTextCursor last(end, &checks.taken);
  if (!Json::sax_parse(first, last, &handler)) return false;
  // The lexer takes a NUL byte for the end of the text: none may stand anywhere.
  if (checks.taken != end) json_events_detail::failAtStrayByte(static_cast<std::size_t>(checks.taken - text.data()));
  if (!text.empty() && text.back() == '\0') json_events_detail::failAtStrayByte(text.size());
  return true;
}

}  // namespace corvane
