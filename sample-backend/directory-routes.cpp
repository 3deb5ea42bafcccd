/*
 * Connects the provider directory to the HTTP server and gives access to its compiled-in fixture
 * files. Registration builds one search over the shared directory, and the list, type-ahead and
 * detail handlers pass their requests on to it. The two options routes answer from JSON documents
 * taken once at registration.
 */
#include "directory-routes.h"

#include "directory-search.h"

#include <QFile>

#include <memory>
#include <stdexcept>

// Resources of a static library are registered by hand.
static void initDirectoryFixtures() { Q_INIT_RESOURCE(directory_fixtures); }

namespace corvane::sample {

QByteArray directoryFixture(const QString& fileName) {
  // Runs before each open, since without the registration the ":/" path would not resolve.
  initDirectoryFixtures();
  QFile file(QStringLiteral(":/sample-backend/directory/") + fileName);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no directory fixture " + fileName.toStdString());
  return file.readAll();
}

void registerDirectoryRoutes(SampleServer& server, const SampleSettings& settings) {
  // The handlers copy this pointer, so the search lives as long as any of them does. It is const
  // because they all share it.
  auto search = std::make_shared<const DirectorySearch>(Directory::shared(settings.directorySize));
  // Each options handler captures its own copy of its document, so answering needs no look into
  // the directory.
  const nlohmann::ordered_json doctorOptions = search->directory().doctorOptions();
  const nlohmann::ordered_json locationOptions = search->directory().locationOptions();
  const QString base = QStringLiteral("/api/v1/provider-search/");
  const QString get = QStringLiteral("GET");

  server.route(get, base + QLatin1String("doctors/options"),
               [doctorOptions](const Request&) { return Reply::json(200, doctorOptions); });
  server.route(get, base + QLatin1String("locations/options"),
               [locationOptions](const Request&) { return Reply::json(200, locationOptions); });
  server.route(get, base + QLatin1String("doctors"),
               [search](const Request& request) { return search->listSearch(SearchKind::doctors, request); });
  server.route(get, base + QLatin1String("locations"),
               [search](const Request& request) { return search->listSearch(SearchKind::locations, request); });
  server.route(get, base + QLatin1String("typeahead"),
               [search](const Request& request) { return search->typeahead(request); });
  server.route(get, base + QLatin1String("detail"),
               [search](const Request& request) { return search->detail(request); });
}

}  // namespace corvane::sample
