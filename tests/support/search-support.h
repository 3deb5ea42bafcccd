#pragma once

// Helpers of the search tests: the sample back end's directory on a free port (with
// replies that can be held back or replaced per keyword), the search options from its
// fixtures, a pause detector fired by hand and a search tab in a window.

#include "directory-routes.h"
#include "directory-search.h"
#include "fake-platform.h"
#include "models/search-base-model.h"
#include "models/search-options-model.h"
#include "sample-server.h"
#include "server-fixture.h"
#include "screens/search/provider-search.h"
#include "screens/search/search-typeahead-widget.h"
#include "test-helpers.h"
#include "utilities/color-theme.h"
#include "web-context.h"

#include <QHash>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace corvane::testing {

inline Json fixtureJson(const QString& name) {
  const QByteArray bytes = sample::directoryFixture(name);
  return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// The search options as the sample back end serves them.
inline std::shared_ptr<SearchOptions> sampleSearchOptions() {
  auto options = std::make_shared<SearchOptions>();
  options->doctorOptions = SearchOptionsForType::fromReply(fixtureJson("doctors-options.json"));
  options->locationOptions = SearchOptionsForType::fromReply(fixtureJson("locations-options.json"));
  return options;
}

// A pause detector the test fires by hand.
class ManualRestTimer : public RestTimer {
 public:
  struct State {
    int restarts = 0;
    int stops = 0;
    int lastMs = 0;
    std::function<void()> pending;
  };
  explicit ManualRestTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void restart(int ms, std::function<void()> elapsed) override {
    ++state_->restarts;
    state_->lastMs = ms;
    state_->pending = std::move(elapsed);
  }
  void stop() override {
    ++state_->stops;
    state_->pending = nullptr;
  }

 private:
  std::shared_ptr<State> state_;
};

// Fires the pending pause, if any; true when one was pending.
inline bool firePause(ManualRestTimer::State& state) {
  auto pending = std::move(state.pending);
  state.pending = nullptr;
  if (!pending) return false;
  pending();
  return true;
}

// The directory of the sample back end on a free port. A test may hold back or
// replace the reply of a search by its keyword (or type-ahead text).
class SearchServer {
 public:
  using Adjust = std::function<void(const sample::Request&, sample::Reply&)>;

  // `generatedDoctors` doctors are added to the fixtures' directory.
  explicit SearchServer(int generatedDoctors = 0) {
    platform = installFakePlatform();
    run(defaultProfileImages().loadDefaultProfileImages());  // as start-up does
    search = std::make_shared<const sample::DirectorySearch>(sample::Directory::shared(generatedDoctors));
    const QString base = QStringLiteral("/api/v1/provider-search/");
    server.route("GET", base + "doctors", [this](const sample::Request& r) {
      return adjusted(r, search->listSearch(sample::SearchKind::doctors, r));
    });
    server.route("GET", base + "locations", [this](const sample::Request& r) {
      return adjusted(r, search->listSearch(sample::SearchKind::locations, r));
    });
    server.route("GET", base + "typeahead",
                 [this](const sample::Request& r) { return adjusted(r, search->typeahead(r)); });
    if (!server.listen(0)) throw std::runtime_error("sample back end cannot listen");
    options = sampleSearchOptions();
  }

  QString baseUrl() const { return server.baseUrl(); }

  QList<sample::JournalEntry> doctorSearches() const { return requestsTo(server, "/api/v1/provider-search/doctors"); }
  QList<sample::JournalEntry> locationSearches() const {
    return requestsTo(server, "/api/v1/provider-search/locations");
  }
  QList<sample::JournalEntry> typeaheads() const { return requestsTo(server, "/api/v1/provider-search/typeahead"); }

  // The environment of a tab against this server.
  ProviderSearchEnvironment environment(std::shared_ptr<ManualRestTimer::State> timer = nullptr) {
    ProviderSearchEnvironment env;
    const QString url = baseUrl();
    env.apiBaseUrl = [url] { return url; };
    env.network = testNetwork();
    auto held = options;
    env.searchOptions = [held]() -> const SearchOptions& { return *held; };
    env.careTeamProviderIds = [] { return QStringList{QStringLiteral("P2001")}; };
    env.inNetworkLogo = [] {
      return std::optional<ImageSource>(ImageSource::svgAsset("assets/svg/health-logo-light.svg"));
    };
    auto opened = openedDetails;
    env.openDetail = [opened](QWidget*, const SearchBase& record, const QString& label) {
      opened->push_back({record.objectType(), label});
    };
    if (timer) env.makeRestTimer = [timer] { return std::make_unique<ManualRestTimer>(timer); };
    return env;
  }

  std::shared_ptr<FakePlatform> platform;
  sample::SampleServer server;
  std::shared_ptr<const sample::DirectorySearch> search;
  std::shared_ptr<SearchOptions> options;
  Adjust adjust;  // changes replies before they are sent
  std::shared_ptr<std::vector<std::pair<SearchObjectType, QString>>> openedDetails =
      std::make_shared<std::vector<std::pair<SearchObjectType, QString>>>();

 private:
  sample::Reply adjusted(const sample::Request& request, sample::Reply reply) {
    if (adjust) adjust(request, reply);
    return reply;
  }
};

// The value of a query key of a recorded request, decoded.
inline QString queryValue(const sample::Request& request, const QString& key) {
  return request.query.queryItemValue(key, QUrl::FullyDecoded);
}

// A window holding one search tab.
struct TabWindow {
  explicit TabWindow(ProviderSearchType type, ProviderSearchEnvironment env, QSize size = QSize(420, 720)) {
    window = std::make_unique<QWidget>();
    window->resize(size);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    tab = new ProviderSearchWidget(type, std::move(env));
    layout->addWidget(tab);
    window->show();
    QCoreApplication::processEvents();
  }
  std::unique_ptr<QWidget> window;
  ProviderSearchWidget* tab = nullptr;
};

}  // namespace corvane::testing
