#pragma once

#include <QByteArray>
#include <QString>

#include "utilities/ordered-json.h"

#include <string_view>

namespace corvane {


// The deepest nesting of arrays and objects any document the app reads may have.
// Copying or writing a value walks it recursively, so a document nested tens of
// thousands of levels deep would overflow the stack; none of ours comes near this.
inline constexpr int kMaxJsonDepth = 64;

// The nesting depth of a JSON text (arrays and objects; brackets inside strings do
// not count). Stops counting once `limit` is passed and gives limit + 1.
int jsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

// Parses text from outside (a reply, a cached copy, a token's payload). Throws
// Json::parse_error when the text is not JSON or is nested deeper than kMaxJsonDepth.
// The error's message gives the position only, never the text it read: a reply may
// hold a token, a password or a patient's data.
Json parseJsonChecked(std::string_view text);
Json parseJsonChecked(const QByteArray& bytes);
Json parseJsonChecked(const QString& text);
// True when parseJsonChecked refused the text for its nesting depth (the text may
// still be valid JSON).
bool isNestedTooDeep(const Json::parse_error& error);

}  // namespace corvane
