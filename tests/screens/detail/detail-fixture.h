#pragma once

// Set-up of the detail page tests: the sample back end (signed in, so that the search
// options are loaded), the built-in brand configuration, a window with a page stack
// whose first page stands for the page a detail is opened from, and the directory
// fixtures' detail records (with their photo links blanked: no picture is fetched).

#include "fake-platform.h"
#include "patient-backend.h"
#include "test-helpers.h"
#include "test-window.h"

#include "directory-routes.h"
#include "models/brands.h"
#include "models/search-base-model.h"
#include "models/search-options-model.h"
#include "routes.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "screens/detail/search-detail.h"
#include "services/search-detail-service.h"
#include "session/app-preferences.h"
#include "utilities/color-theme.h"
#include "web-context.h"
#include "widgets/layout-measuring.h"
#include "widgets/navigator.h"
#include "widgets/section-headings.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace corvane::testing {

inline const QString kDetailPath = QStringLiteral("/api/v1/provider-search/detail");

inline Json parseBytes(const QByteArray& bytes) {
  return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// A detail record of the directory fixtures, without photo links anywhere in it.
inline Json fixtureDetail(const char* fileName, const char* key, const std::string& id) {
  const Json records = parseBytes(sample::directoryFixture(QString::fromLatin1(fileName)));
  for (Json record : records) {
    if (record.value(key, std::string()) != id) continue;
    std::function<void(Json&)> blank = [&](Json& value) {
      if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
          if (it.key() == "photo_profile_url")
            *it = nullptr;
          else
            blank(*it);
        }
      } else if (value.is_array()) {
        for (Json& v : value) blank(v);
      }
    };
    blank(record);
    return record;
  }
  throw std::runtime_error("no fixture record " + id);
}
inline Json doctorDetail(const std::string& id) { return fixtureDetail("doctor-details.json", "provider_id", id); }
inline Json locationDetail(const std::string& id) { return fixtureDetail("location-details.json", "location_id", id); }

// The detail reply around a record.
inline Json detailReply(const Json& record, const std::string& type = "") {
  const std::string kind = !type.empty() ? type : record.contains("provider_id") ? "doctor" : "location";
  const std::string id = record.value(kind == "location" ? "location_id" : "provider_id", std::string());
  return Json{{"ID", id}, {"id_type", kind}, {"duration", "12ms"}, {"detail", record}};
}

inline std::shared_ptr<const SearchDetailServiceResponse> responseOf(const Json& reply) {
  const SearchDetailServiceParameters parameters(QString::fromStdString(reply.value("ID", std::string())), -118.18131,
                                                 33.78091, true);
  return std::make_shared<SearchDetailServiceResponse>(SearchDetailServiceResponse::fromJson(reply, parameters));
}

class DetailFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = std::make_unique<PatientBackend>();
    platform = backend->platform;
    server = &backend->server;
    activeColorTheme = ColorTheme::light;
    QFile brands(":/assets/config/brands.json");
    if (!brands.open(QIODevice::ReadOnly)) throw std::runtime_error("no built-in brands");
    auto loaded = std::make_shared<Brands>();
    loaded->loadFromJson(QString::fromUtf8(brands.readAll()));
    webContext().setBrands(loaded);

    ASSERT_TRUE(backend->signInAndLoad());
    run(defaultProfileImages().loadDefaultProfileImages());
    server->clearJournal();

    host = std::make_unique<Window>(withPageStack, 1000, 800);
    navigator = host->navigator;
    navigator->push(new QLabel("dashboard"), routes::patientDashboard);
    opener = new QLabel("search results");
    navigator->push(opener, "Matches");
    ASSERT_TRUE(host->show());
  }

  void TearDown() override {
    host.reset();
    Navigator::setRoot(nullptr);
    activeColorTheme.reset();
    backend.reset();
  }

  void resize(int width, int height) { EXPECT_TRUE(host->resize(width, height)); }

  // Serves `reply` for every detail request.
  void serveDetail(const Json& reply, int status = 200) {
    server->script("GET", kDetailPath, sample::Reply::json(status, reply));
  }

  // Opens a page on `reply` directly (as the route does) and waits until it is measured.
  SearchDetail* open(const Json& reply, const QString& returnLabel = "Matches") {
    const auto response = responseOf(reply);
    SearchDetail* page = response->doctor ? new SearchDetail(*response->doctor, response, returnLabel)
                                          : new SearchDetail(*response->location, response, returnLabel);
    navigator->push(page, routes::searchDetail);
    settle(page);
    return page;
  }

  // Processes events until the page has been measured and nothing is left to lay out.
  static void settle(SearchDetail* page) {
    waitUntil([page] { return !page->offstage() || page->findChild<QWidget*>("RenderError"); }, 3000);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // What an earlier build left is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  SearchDetail* topDetail() const { return qobject_cast<SearchDetail*>(navigator->top()); }

  // The header labels of the shown sections, in order.
  static QStringList headerLabels(SearchDetail* page) {
    QStringList labels;
    for (SectionHeader* header : page->body()->findChildren<SectionHeader*>()) {
      if (!header->isVisibleTo(page->body()->widget())) continue;
      auto* heading = qobject_cast<SectionHeading*>(header->heading());
      labels << (heading ? heading->text : QString("?"));
    }
    return labels;
  }

  // The names of the shown section bodies, in order.
  static QStringList shownSections(SearchDetail* page) {
    QStringList names;
    for (const QString& name : page->bodyHeights().sectionNames()) {
      const NamedSectionHeight& section = page->bodyHeights().section(name);
      if (!name.startsWith("body.doctor.") && !name.startsWith("body.location.")) continue;
      if (name.endsWith(".sectionHeader") || name.endsWith(".list") || name == "body.location.chips") continue;
      if (section.widget() && section.widget()->isVisibleTo(page)) names << name;
    }
    return names;
  }

  template <typename T = QWidget>
  static T* find(QWidget* root, const QString& objectName) {
    return root->findChild<T*>(objectName);
  }

  std::unique_ptr<PatientBackend> backend;
  std::shared_ptr<FakePlatform> platform;
  sample::SampleServer* server = nullptr;  // the back end's
  std::unique_ptr<Window> host;
  Navigator* navigator = nullptr;
  QLabel* opener = nullptr;
};

}  // namespace corvane::testing
