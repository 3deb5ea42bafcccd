// The provider detail page: from the arrival of the detail reply (its bytes) to the
// first painted frame of a doctor with 20 practicing locations, 40 insurances and a
// long biography; then window resizes across the width classes, each measured again
// and painted; and opening the biography sheet on a 1 MB biography. Prints the figures.
//
// The first round in the process (cold) is shown beside the median of the warm ones.
//
//   build/bench/bench-detail-page [rounds]

#include "bench-app.h"

#include "directory-routes.h"
#include "models/brands.h"
#include "models/search-base-model.h"
#include "platform/plugin-registry.h"
#include "register-native-plugins.h"
#include "routes.h"
#include "sample-routes.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "screens/detail/biography-sheet.h"
#include "screens/detail/search-detail.h"
#include "services/search-detail-service.h"
#include "web-context.h"
#include "widgets/layout-measuring.h"
#include "widgets/navigator.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace corvane;

namespace {

// A generated doctor reply is fed to the real page through the navigator, and the event loop is
// spun until the paint or measuring pass being timed has happened. Plug-ins, brands, a sample
// server and a signed-in session are set up first, because the pages read that shared context.
// Then come the openings, the resizes and the biography sheet, on one window. The first two phases
// pop their page and flush deferred deletes, so the next one starts without it.
Json parse(const QByteArray& bytes) { return Json::parse(bytes.constData(), bytes.constData() + bytes.size()); }

// The detail reply of a doctor with `locations` practicing locations, `insurances`
// insurances and a biography of about `bioBytes` characters.
QByteArray bigDoctorReply(int locations, int insurances, int bioBytes) {
  Json records = parse(sample::directoryFixture("doctor-details.json"));
  Json doctor = records[0];
  doctor["urls"]["photo_profile_url"] = nullptr;
  // Copied out before the array is emptied below, as it is the template for every generated
  // location.
  Json location = doctor["locations"][0];
  doctor["locations"] = Json::array();
  for (int i = 0; i < locations; ++i) {
    // With 20 locations the IDs run from L5000 to L5019 and the distances from 1.5 to 20.5, so no
    // two entries are alike.
    location["location_id"] = "L" + std::to_string(5000 + i);
    location["address"]["location_name"] = "Tallowmere Clinic " + std::to_string(i + 1);
    location["distance"] = 1.5 + i;
    doctor["locations"].push_back(location);
  }
  doctor["insurances"] = Json::array();
  for (int i = 0; i < insurances; ++i) doctor["insurances"].push_back("Health Plan " + std::to_string(i + 1));
  std::string bio;
  // Whole snippets are appended, so the text ends at bioBytes or less than one snippet above it; a
  // size of 0 leaves it empty.
  while (static_cast<int>(bio.size()) < bioBytes)
    bio +=
        "<p>Dr. Okafor focuses on <b>preventive care</b> and chronic conditions.</p><ul><li>Diabetes</li>"
        "<li>Healthy aging</li></ul><p>See <a href=\"https://www.tallowmere.example/\">her page</a>.</p>";
  doctor["attributes"]["bio_html"] = bio;
  // Each inner pair starts with a string, so nlohmann builds an object here, not an array. The
  // phases below read "ID" back as the provider to ask for.
  const Json reply = {{"ID", doctor["provider_id"]}, {"id_type", "doctor"}, {"duration", "20ms"}, {"detail", doctor}};
  const std::string text = reply.dump();
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Unlike RunTimes, this keeps no cold and warm split: the resizes all happen on a page that is
// already open.
struct Figures {
  std::vector<double> ms;
  void add(double value) { ms.push_back(value); }
  // Sorts in place, so the order of the runs is lost. An even count gives the upper of the two
  // middle values: of 36, the one at index 18.
  double median() {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[ms.size() / 2];
  }
  double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
  double min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
};

}  // namespace

int main(int argc, char** argv) {
  BenchApplication app(argc, argv);
  // At least two rounds, so that a warm one exists beside the cold; text that is not a number
  // counts as 0 and becomes 2.
  const int rounds = argc > 1 ? std::max(2, atoi(argv[1])) : 15;
  silenceLogs();
  registerNativePlugins(PluginRegistry::instance());
  keepSecretsInMemory();

  // A signed-in session against the sample back end (the page reads the search options).
  QFile brandsFile(":/assets/config/brands.json");
  brandsFile.open(QIODevice::ReadOnly);
  auto brands = std::make_shared<Brands>();
  brands->loadFromJson(QString::fromUtf8(brandsFile.readAll()));
  webContext().setBrands(brands);
  webContext().setPackageInfo(PackageInfo{"Corvane", "1.0.0", "7"});
  sample::SampleSettings settings;
  sample::SampleServer server;
  sample::registerSampleRoutes(server, settings);
  server.listen();
  webContext().environment().setApiBaseUrl(server.baseUrl());
  bool signedIn = false;
  // The flag is set only by the callback, so a refused login looks like a pending one and waits
  // out runUntil's 20 seconds. The check after the three waits reports it.
  QCoro::connect(webContext().login(settings.userName, settings.password), &app, [&](bool ok) { signedIn = ok; });
  runUntil([&] { return signedIn; });
  bool loaded = false;
  QCoro::connect(webContext().initializePatientContext(), &app, [&](bool ok) { loaded = ok; });
  runUntil([&] { return loaded; });
  // Loaded ahead of the timed rounds, so that the first opening does not pay for it.
  bool pictures = false;
  QCoro::connect(defaultProfileImages().loadDefaultProfileImages(), &app, [&] { pictures = true; });
  runUntil([&] { return pictures; });
  if (!signedIn || !loaded) {
    std::fprintf(stderr, "could not sign in to the sample back end\n");
    return 1;
  }

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* navigator = new Navigator;
  layout->addWidget(navigator);
  Navigator::setRoot(navigator);
  navigator->push(new QLabel("dashboard"), routes::patientDashboard);
  window.resize(1000, 800);
  window.show();
  // The condition never holds, so this simply runs events for 100 ms and lets the first show
  // settle before anything is timed.
  runUntil([] { return false; }, 100);

  const QByteArray reply = bigDoctorReply(20, 40, 64 * 1024);
  std::printf("detail reply: %.1f KB (20 practicing locations, 40 insurances, 64 KB biography)\n",
              reply.size() / 1024.0);

  const RunTimes floor = bareParse(reply, rounds);
  std::printf("floor: a bare JSON parse of the reply: %s\n", floor.text().c_str());

  // ---- reply arrival to the first painted frame
  RunTimes open;
  // Read from the same running timer as `open`, so it is a part of that figure and not an addition
  // to it.
  RunTimes build;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    const Json body = parse(reply);
    auto response = std::make_shared<SearchDetailServiceResponse>(SearchDetailServiceResponse::fromJson(
        body, SearchDetailServiceParameters(QString::fromStdString(body["ID"]), -118.18131, 33.78091, true)));
    QWidget* page = Routes::push(navigator, routes::searchDetail, std::any(SearchDetailArguments{response, "Matches"}));
    build.add(timer.nsecsElapsed() / 1e6);
    auto* detail = static_cast<SearchDetail*>(page);
    // Limited to the page's body, so a repaint elsewhere in the window cannot end the wait.
    PaintWatch counter(within(detail->body()));
    runUntil([&] { return counter.paints > 0 && !detail->offstage(); });
    open.add(timer.nsecsElapsed() / 1e6);
    navigator->pop();
    // Pending deleteLater calls run here, outside the timed span, so one round's teardown is not
    // charged to the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::printf("reply arrival -> first painted frame: %s\n", open.text().c_str());
  // Both ratios divide by the warm floor: at a floor of 2 ms, a warm opening of 30 ms prints as
  // 15.0x.
  std::printf("  = %.1fx (cold) and %.1fx (warm) the floor's warm median\n", open.cold() / floor.warmMedian(),
              open.warmMedian() / floor.warmMedian());
  std::printf("  of which read + page built (before layout and paint): %s\n", build.text().c_str());

  // ---- resizes across the width classes
  {
    const Json body = parse(reply);
    auto response = std::make_shared<SearchDetailServiceResponse>(SearchDetailServiceResponse::fromJson(
        body, SearchDetailServiceParameters(QString::fromStdString(body["ID"]), -118.18131, 33.78091, true)));
    auto* page = static_cast<SearchDetail*>(
        Routes::push(navigator, routes::searchDetail, std::any(SearchDetailArguments{response, "Matches"})));
    // The page must be on stage before the first resize, or its opening would be counted in that
    // figure.
    runUntil([&] { return !page->offstage(); });
    int measured = 0;
    QObject::connect(page, &SearchDetail::measured, &app, [&] { ++measured; });
    // Neighbouring widths differ, also from the last back to the first. A repeated one would
    // change nothing, and the wait for a new measuring pass could run to its timeout.
    const int widths[] = {480, 560, 700, 850, 1100, 1400, 1000, 800, 600, 1400, 520, 1280};
    Figures resize;
    // The default 15 rounds give 3 passes of 12 widths, 36 resizes; fewer than 5 rounds still give
    // one pass.
    for (int round = 0; round < std::max(1, rounds / 5); ++round) {
      for (int width : widths) {
        PaintWatch counter(within(page->body()));
        const int before = measured;
        QElapsedTimer timer;
        timer.start();
        // The height varies with the width: 480 gives 700, 700 gives 750 and 560 gives 800.
        window.resize(width, 700 + (width % 3) * 50);
        // A paint alone is not enough, as it may still show the old layout; a measuring pass newer
        // than `before` is needed too.
        runUntil([&] { return measured > before && counter.paints > 0; });
        resize.add(timer.nsecsElapsed() / 1e6);
      }
    }
    std::printf(
        "resize across width classes (480..1400) -> measured and painted: median %.1f ms, max %.1f ms (%zu resizes)\n",
        resize.median(), resize.max(), resize.ms.size());
    // The added one stands for the page's opening, so 36 resizes divide by 37.
    std::printf("  measuring passes per resize: %.2f\n",
                static_cast<double>(page->body()->measureCount()) / std::max<size_t>(1, resize.ms.size() + 1));
    navigator->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // ---- the biography sheet on a 1 MB biography
  {
    // Few locations and insurances, so that the biography makes up nearly all of the reply.
    const QByteArray big = bigDoctorReply(1, 4, 1024 * 1024);
    const Json body = parse(big);
    auto response = std::make_shared<SearchDetailServiceResponse>(SearchDetailServiceResponse::fromJson(
        body, SearchDetailServiceParameters(QString::fromStdString(body["ID"]), -118.18131, 33.78091, true)));
    auto* page = static_cast<SearchDetail*>(
        Routes::push(navigator, routes::searchDetail, std::any(SearchDetailArguments{response, "Matches"})));
    runUntil([&] { return !page->offstage(); });
    QElapsedTimer timer;
    timer.start();
    const BiographyHtml::Result document = page->biographyDocument();
    const double clean = timer.nsecsElapsed() / 1e6;
    // Restarted so that the sheet's figure leaves out the separate cleaning call above.
    timer.restart();
    page->openBiography();
    // The match needs the sheet's view, so the watch follows the opening; the timer already runs
    // and still covers it.
    PaintWatch counter(within(page->biographySheet()->view()));
    runUntil([&] { return counter.paints > 0; });
    const double shown = timer.nsecsElapsed() / 1e6;
    std::printf("biography of %.0f KB: cleaned in %.1f ms; sheet opened and painted in %.1f ms\n",
                body["detail"]["attributes"]["bio_html"].get<std::string>().size() / 1024.0, clean, shown);
  }
  // The navigator is destroyed with the window when main returns, so the root is cleared while it
  // still exists.
  Navigator::setRoot(nullptr);
  return 0;
}
