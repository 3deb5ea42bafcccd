#pragma once

// Helpers of the directory tests: fixtures, JSON edits for tables of bad input, and
// an in-process sample back end serving the directory routes.

#include "directory-routes.h"
#include "models/common-models.h"
#include "sample-settings.h"
#include "server-fixture.h"
#include "test-helpers.h"
#include "web-context.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace corvane::testing {

// A fixture of the sample back end, parsed.
inline Json directoryJson(const QString& fileName) {
  const QByteArray bytes = sample::directoryFixture(fileName);
  return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// The record of a fixture array whose `key` is `id`.
inline Json fixtureRecord(const QString& fileName, const char* key, const std::string& id) {
  for (const Json& record : directoryJson(fileName))
    if (record.value(key, std::string()) == id) return record;
  throw std::runtime_error("no fixture record " + id + " in " + fileName.toStdString());
}

// The message of the JsonReadError that `read` fails with ("" when it does not fail,
// the type and message when it fails otherwise).
template <typename Read>
std::string readError(Read&& read) {
  try {
    read();
  } catch (const JsonReadError& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("not a JsonReadError: ") + e.what();
  }
  return "";
}

// A sample back end with the directory routes on a free port; apiBaseUrl points at it.
class DirectoryServer : public SampleServerFixture {
 public:
  DirectoryServer() {
    webContext();  // made first: a new web context resets apiBaseUrl
    sample::registerDirectoryRoutes(server, sample::SampleSettings{});
    if (!server.listen(0)) throw std::runtime_error("sample back end cannot listen");
    webContext().environment().setApiBaseUrl(server.baseUrl());
  }
  ~DirectoryServer() { webContext().environment().setApiBaseUrl(defaultServicesEndpoint()); }
};

// A URL on this machine where nothing listens (a port that was free a moment ago).
inline QString closedPortUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

}  // namespace corvane::testing
