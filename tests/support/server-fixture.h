#pragma once

// Pieces shared by the tests that read records and run against the sample back end:
// a printer for QString values, edits of JSON records for tables of bad input, and an
// in-process server with the app's platform faked.

#include "fake-platform.h"
#include "models/common-models.h"
#include "sample-server.h"

#include <QList>
#include <QString>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// GoogleTest shows a QString as its text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace corvane::testing {

// `json` with the value at the JSON pointer `path` ("/urls/photo_profile_url") replaced.
inline Json withValue(Json json, const std::string& path, Json value) {
  json[Json::json_pointer(path)] = std::move(value);
  return json;
}

// `json` without the key at the JSON pointer `path`.
inline Json withoutKey(Json json, const std::string& path) {
  const Json::json_pointer pointer(path);
  json[pointer.parent_pointer()].erase(pointer.back());
  return json;
}

// The keys of a JSON object, in order.
inline std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The server's journal entries for one path, in arrival order.
inline QList<sample::JournalEntry> requestsTo(const sample::SampleServer& server, const QString& path) {
  QList<sample::JournalEntry> out;
  for (const auto& entry : server.journal())
    if (entry.path == path) out.push_back(entry);
  return out;
}

// A sample back end in this process, with the app's platform faked. An area's server
// registers its routes, starts listening and points apiBaseUrl at it.
class SampleServerFixture {
 public:
  SampleServerFixture() { platform = installFakePlatform(); }

  // Journal entries for one path, in arrival order.
  QList<sample::JournalEntry> requestsTo(const QString& path) const {
    return corvane::testing::requestsTo(server, path);
  }

  std::shared_ptr<FakePlatform> platform;
  sample::SampleServer server;
};

}  // namespace corvane::testing
