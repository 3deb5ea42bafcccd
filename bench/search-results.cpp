// The provider search with a large reply, and the type-ahead field at typing speed.
//
//   bench-search-results [doctors] [runs] [large]      (default 2000 7 20000)
//
// - One doctors' reply of `doctors` list-form records (the sample back end's generated
//   directory). From the reply's arrival (its bytes in hand) to the first result card
//   painted: parsing, reading the records and building the visible cards. The first
//   run in the process (cold: fonts, styles and pictures are made then) beside the
//   median of the warm runs; goal at most 100 ms for both.
// - The same from the request to the first card, through the sample back end on
//   loopback (the back end's own work and the transfer included), for comparison.
// - The memory of the whole list for `large` and for `doctors` matches, through the
//   sample back end: from before the request to the list shown with every match read,
//   as the heap in use (small and large blocks) and the resident size; goal at most
//   2 times the reply's size for `large` matches.
// - Scrolling the `large` list: each frame from the scroll to the viewport painted
//   (wheel steps, page steps, jumps of the scroll bar); goal no frame over 50 ms.
// - The cards that exist: after the reply is shown, after scrolling through the whole
//   list, and the heap the cards take next to a reply of 100 doctors, so that the
//   cards' memory is seen to follow the screen, not the matches.
// - Typing "cardiology" at 150 ms a key, then a pause: the type-ahead requests sent.
//
// The goals are set for the default sizes: only there are they judged (and a missed
// arrival goal ends the run with status 2); a run at other sizes prints the figures alone.

#include "bench-app.h"

#include "directory-data.h"
#include "directory-routes.h"
#include "models/search-base-model.h"
#include "models/search-response-model.h"
#include "net/http-client.h"
#include "sample-server.h"
#include "screens/search/match-list.h"
#include "screens/search/provider-search.h"
#include "services/search-doctors-service.h"
#include "services/search-options-service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPixmapCache>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// Small and large blocks in use.
size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// One key as a person types it.
void typeKey(QWidget* field, char c) {
  const QString text(QLatin1Char{c});
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
  QCoreApplication::sendEvent(field, &press);
  QCoreApplication::sendEvent(field, &release);
}

// Sends events until `widget` has been painted; false after 5 s.
bool waitForPaint(QWidget* widget) {
  PaintWatch watch([widget](QWidget* w) { return w == widget; });
  return runUntil([&] { return watch.painted(); }, 5000);
}

struct Stats {
  double median = 0;
  double fastest = 0;
};

Stats stats(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front()};
}

// A doctors' reply of `count` records: the generated directory's records with the
// criteria and facets of a real search.
QByteArray bigReply(const sample::Directory& directory, const Json& template_, int count) {
  Json body = template_;
  Json matches = Json::array();
  const int available = static_cast<int>(directory.doctors().size());
  for (int i = 0; i < count; ++i) {
    Json record = directory.doctorListRecord(i % available, 0.5 + i * 0.01, 0, i % 17 == 0);
    record["provider_id"] = "B" + std::to_string(i);
    matches.push_back(std::move(record));
  }
  body["matches"] = std::move(matches);
  return QByteArray::fromStdString(body.dump());
}

struct Window {
  explicit Window(ProviderSearchEnvironment env) {
    widget = std::make_unique<QWidget>();
    widget->resize(430, 800);
    auto* layout = new QVBoxLayout(widget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    tab = new ProviderSearchWidget(ProviderSearchType::doctors, std::move(env));
    layout->addWidget(tab);
    widget->show();
    QCoreApplication::processEvents();
  }
  std::unique_ptr<QWidget> widget;
  ProviderSearchWidget* tab;
};

}  // namespace

int main(int argc, char** argv) {
  BenchApplication app(argc, argv);
  silenceLogs();
  // The offscreen platform's notes about window hints say nothing about the list.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains("propagateSizeHints") || message.contains("XDG_RUNTIME_DIR")) return;
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  const int doctors = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int runs = argc > 2 ? std::max(2, std::atoi(argv[2])) : 7;
  const int large = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20000;
  const bool goalSizes = doctors == 2000 && large == 20000;
  // "  goal ...: met" or "MISSED" at the sizes the goals are set for, nothing at others.
  const auto verdict = [goalSizes](const char* goal, bool met) {
    return goalSizes ? std::string("  ") + goal + ": " + (met ? "met" : "MISSED") : std::string();
  };

  await(defaultProfileImages().loadDefaultProfileImages());
  auto directory = sample::Directory::shared(std::max(500, std::max(doctors, large) / 4));
  sample::SampleServer server;
  sample::registerDirectoryRoutes(server, sample::SampleSettings{});
  if (!server.listen(0)) {
    std::fprintf(stderr, "cannot listen\n");
    return 1;
  }
  const QString base = server.baseUrl();
  // A network of its own, as the app's services are given theirs.
  const std::shared_ptr<Network> network = Network::open();
  auto options =
      std::make_shared<SearchOptions>(await(SearchOptionsService([base] { return base; }, network).getSearchOptions()));

  ProviderSearchEnvironment env;
  env.apiBaseUrl = [base] { return base; };
  env.network = network;
  env.searchOptions = [options]() -> const SearchOptions& { return *options; };
  env.careTeamProviderIds = [] { return QStringList{}; };
  env.openDetail = [](QWidget*, const SearchBase&, const QString&) {};

  // The criteria and facets of a real search, then the big reply.
  HttpClient client(network);
  const HttpResponse small = await(client.get(base + "/api/v1/provider-search/doctors?keyword=medicine&max_rows=5"));
  const Json template_ = small.json();
  const QByteArray bytes = bigReply(*directory, template_, doctors);
  const QByteArray hundred = bigReply(*directory, template_, 100);
  const QByteArray largeBytes = bigReply(*directory, template_, large);
  std::printf("reply: %d doctors, %.2f MB; %d runs; large reply: %d doctors, %.2f MB\n", doctors,
              bytes.size() / 1048576.0, runs, large, largeBytes.size() / 1048576.0);

  // The floor: the same reply's bytes parsed, nothing read or shown.
  const RunTimes floor = bareParse(bytes, runs);
  std::printf("floor: a bare JSON parse of the reply: %s\n", floor.text().c_str());

  // From the reply's arrival to the first card painted, as the doctors' service and the
  // tab take a long reply: the first records read and shown; the whole text is read on
  // a worker thread (timed apart).
  RunTimes arrival;
  std::vector<double> previewRead;
  std::vector<double> rest;
  int builtAfterShow = 0;
  for (int run = 0; run < runs; ++run) {
    Window window(env);
    QElapsedTimer timer;
    timer.start();
    std::optional<SearchResponse> firstRecords =
        SearchResponse::preview(QStringLiteral("medicine"), SearchResponseType::doctors, bytes, searchPreviewRecords);
    previewRead.push_back(timer.nsecsElapsed() / 1e6);
    if (!firstRecords) {
      std::fprintf(stderr, "the reply gave no first records\n");
      return 1;
    }
    auto preview = std::make_shared<const SearchResponse>(std::move(*firstRecords));
    window.tab->setSearchResponse(preview);
    window.tab->setLoading(false);
    QWidget* first = window.tab->matchList()->cardAt(0);
    if (!first || !waitForPaint(first)) {
      std::fprintf(stderr, "the first card was not painted\n");
      return 1;
    }
    arrival.add(timer.nsecsElapsed() / 1e6);
    builtAfterShow = window.tab->matchList()->builtCount();
    QElapsedTimer restTimer;
    restTimer.start();
    const SearchResponse whole =
        SearchResponse::fromText(QStringLiteral("medicine"), SearchResponseType::doctors, bytes);
    rest.push_back(restTimer.nsecsElapsed() / 1e6);
    if (whole.recordCount() != doctors) {
      std::fprintf(stderr, "the reply was not read completely\n");
      return 1;
    }
  }
  const bool arrivalMet = arrival.cold() <= 100 && arrival.warmMedian() <= 100;
  std::printf("arrival -> first card painted:   %s%s\n", arrival.text().c_str(),
              verdict("goal <= 100 ms", arrivalMet).c_str());
  std::printf("  = %.2fx (cold) and %.2fx (warm) the floor's warm median\n", arrival.cold() / floor.warmMedian(),
              arrival.warmMedian() / floor.warmMedian());
  std::printf("  of which reading the first %d records: median %7.2f ms\n", searchPreviewRecords,
              stats(previewRead).median);
  std::printf("  the rest (all %d matches checked) on a worker thread: median %7.2f ms\n", doctors, stats(rest).median);

  // Request to first card through the back end.
  RunTimes full;
  for (int run = 0; run < runs; ++run) {
    Window window(env);
    server.script("GET", "/api/v1/provider-search/doctors",
                  sample::Reply{200, bytes, {{"Content-Type", "application/json"}}}, 1);
    QElapsedTimer timer;
    timer.start();
    MatchList* list = window.tab->matchList();
    PaintWatch firstCard(
        [list](QWidget* w) { return w->objectName() == QLatin1String("DoctorCard") && list->isAncestorOf(w); }, &timer);
    await(window.tab->typeaheadOptionSelected(QStringLiteral("medicine")));
    runUntil([&] { return firstCard.painted(); }, 5000);
    if (!firstCard.painted() || window.tab->searchResponse()->recordCount() != doctors) {
      std::fprintf(stderr, "the first card was not painted (full path)\n");
      return 1;
    }
    full.add(firstCard.paintedAt);
  }
  std::printf("request -> first card painted:   %s  (loopback, with the back end's work)\n", full.text().c_str());

  // The memory of the whole list, through the back end as the app searches: the reply
  // read, its matches checked, the first screen of cards built. Then scrolling it.
  const auto listMemory = [&](const QByteArray& body, int count, bool scroll) -> std::optional<MemoryUse> {
    Window window(env);
    MatchList* list = window.tab->matchList();
    PaintWatch firstCard(
        [list](QWidget* w) { return w->objectName() == QLatin1String("DoctorCard") && list->isAncestorOf(w); });
    server.script("GET", "/api/v1/provider-search/doctors",
                  sample::Reply{200, body, {{"Content-Type", "application/json"}}}, 1);
    const MemoryUse before = MemoryUse::now();
    await(window.tab->typeaheadOptionSelected(QStringLiteral("medicine")));
    runUntil([&] { return firstCard.painted(); }, 5000);
    if (!window.tab->searchResponse() || window.tab->searchResponse()->recordCount() != count) {
      std::fprintf(stderr, "the list of %d matches was not shown%s\n", count,
                   window.tab->failure() ? qPrintable(": " + *window.tab->failure()) : "");
      return std::nullopt;
    }
    // Pictures asked for by the cards arrive (or fail) meanwhile.
    wait(500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const MemoryUse use = MemoryUse::now() - before;
    if (!scroll) return use;

    // Each frame: the scroll, the cards it brings built and placed, the viewport painted,
    // and the events these posted handled. Between frames the event loop runs, as it
    // does between a person's scrolls (cards that went are deleted then).
    QScrollBar* bar = list->verticalScrollBar();
    const auto frame = [&](int value, std::vector<double>& into) {
      QElapsedTimer timer;
      timer.start();
      bar->setValue(value);
      list->viewport()->repaint();
      QCoreApplication::processEvents();
      into.push_back(timer.nsecsElapsed() / 1e6);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    };
    std::vector<double> wheel, pages, jumps;
    for (int i = 1; i <= 400; ++i) frame(i * 3 * bar->singleStep(), wheel);
    for (int i = 1; i <= 300; ++i) frame(bar->value() + bar->pageStep(), pages);
    QRandomGenerator random(28);
    for (int i = 0; i < 100; ++i) frame(random.bounded(bar->maximum() + 1), jumps);
    frame(bar->maximum(), jumps);
    frame(0, jumps);
    frame(bar->maximum() / 2, jumps);
    const auto report = [](const char* what, std::vector<double> ms) {
      std::sort(ms.begin(), ms.end());
      const long over = std::count_if(ms.begin(), ms.end(), [](double m) { return m > 50; });
      std::printf("  %-34s median %6.2f ms, worst %6.2f ms, %ld of %zu over 50 ms\n", what, ms[ms.size() / 2],
                  ms.back(), over, ms.size());
      return ms.back();
    };
    std::printf("scrolling %d matches, each frame scrolled, built and painted:\n", count);
    const double worst = std::max({report("wheel steps (120 px):", wheel), report("page steps:", pages),
                                   report("scroll-bar jumps (random, ends):", jumps)});
    std::printf("  worst frame %.2f ms (%d cards alive)%s\n", worst, list->builtCount(),
                verdict("goal no frame over 50 ms", worst <= 50).c_str());

    // The inspector's data (Control+T on the list): the reply parsed when it asks.
    const MemoryUse beforeData = MemoryUse::now();
    QElapsedTimer parse;
    parse.start();
    const std::shared_ptr<const Json> data = window.tab->searchResponse()->responseData();
    const double parsedMs = parse.nsecsElapsed() / 1e6;
    const MemoryUse held = MemoryUse::now() - beforeData;
    std::printf("inspector's data of the %d-match list: parsed when asked in %.1f ms, %+.1f MB (resident) while held\n",
                count, parsedMs, held.residentMb);
    return use;
  };
  const std::optional<MemoryUse> largeUse = listMemory(largeBytes, large, true);
  const std::optional<MemoryUse> smallUse = listMemory(bytes, doctors, false);
  if (!largeUse || !smallUse) return 1;
  const double largeMb = largeBytes.size() / 1048576.0;
  const double smallMb = bytes.size() / 1048576.0;
  std::printf("memory of the list, %d matches (reply %.2f MB): heap %+.1f MB = %.2fx, resident %+.1f MB = %.2fx%s\n",
              large, largeMb, largeUse->heapMb, largeUse->heapMb / largeMb, largeUse->residentMb,
              largeUse->residentMb / largeMb,
              verdict("goal <= 2x", std::max(largeUse->heapMb, largeUse->residentMb) <= 2 * largeMb).c_str());
  std::printf("memory of the list, %d matches (reply %.2f MB): heap %+.1f MB = %.2fx, resident %+.1f MB = %.2fx\n",
              doctors, smallMb, smallUse->heapMb, smallUse->heapMb / smallMb, smallUse->residentMb,
              smallUse->residentMb / smallMb);

  // Cards and their memory.
  const auto cardsHeap = [&](const QByteArray& body, int* built, int* afterScroll, size_t* scrolledHeap,
                             size_t* clearedHeap) {
    Window window(env);
    auto reply = std::make_shared<const Json>(Json::parse(body.constData(), body.constData() + body.size()));
    auto response = std::make_shared<const SearchResponse>(
        SearchResponse::fromJson(std::nullopt, SearchResponseType::doctors, std::move(reply)));
    QCoreApplication::processEvents();
    const size_t before = heapInUse();
    window.tab->setSearchResponse(response);
    window.tab->setLoading(false);
    waitForPaint(window.tab->matchList()->cardAt(0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const size_t shown = heapInUse() - before;
    *built = window.tab->matchList()->builtCount();
    MatchList* list = window.tab->matchList();
    for (int row = 0; row < list->rowCount(); row += 3) {
      list->scrollToRow(row);
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    *afterScroll = list->builtCount();
    // Pictures asked for by cards that are gone finish (fail or arrive) meanwhile.
    wait(3000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    *scrolledHeap = heapInUse() - before;
    QPixmapCache::clear();
    *clearedHeap = heapInUse() - before;
    return shown;
  };
  int builtBig = 0, scrolledBig = 0, builtSmall = 0, scrolledSmall = 0;
  size_t scrolledHeapBig = 0, scrolledHeapSmall = 0, clearedBig = 0, clearedSmall = 0;
  const size_t heapBig = cardsHeap(bytes, &builtBig, &scrolledBig, &scrolledHeapBig, &clearedBig);
  const size_t heapSmall = cardsHeap(hundred, &builtSmall, &scrolledSmall, &scrolledHeapSmall, &clearedSmall);
  std::printf("cards built when shown:          %d of %d (a screenful and a margin; %d of 100)\n", builtAfterShow,
              doctors, builtSmall);
  std::printf("cards alive after scrolling all: %d of %d (%d of 100; at most %d kept out of view)\n", scrolledBig,
              doctors, scrolledSmall, MatchList::keptCards);
  std::printf("heap of the shown list:          %zu KB for %d matches, %zu KB for 100 matches\n", heapBig / 1024,
              doctors, heapSmall / 1024);
  std::printf("heap after scrolling all:        %zu KB for %d matches, %zu KB for 100 matches\n",
              scrolledHeapBig / 1024, doctors, scrolledHeapSmall / 1024);
  std::printf("  the same without Qt's picture cache: %zu KB for %d matches, %zu KB for 100 matches\n",
              clearedBig / 1024, doctors, clearedSmall / 1024);
  std::printf("  (the address pin of every card built leaves a picture in that cache)\n");

  // Typing at a person's speed.
  {
    server.clearJournal();
    Window window(env);
    QLineEdit* field = window.tab->typeahead()->field();
    field->setFocus();
    for (const char* c = "cardiology"; *c; ++c) {
      typeKey(field, *c);
      wait(150);
    }
    wait(700);
    int requests = 0;
    for (const auto& entry : server.journal())
      if (entry.path == "/api/v1/provider-search/typeahead") ++requests;
    std::printf("typing \"cardiology\" at 150 ms a key, then a pause: %d type-ahead request(s) for 10 keys\n",
                requests);

    server.clearJournal();
    field->clear();
    for (const char* word : {"car", "dio"}) {
      for (const char* c = word; *c; ++c) {
        typeKey(field, *c);
        wait(120);
      }
      wait(600);
    }
    requests = 0;
    for (const auto& entry : server.journal())
      if (entry.path == "/api/v1/provider-search/typeahead") ++requests;
    std::printf("typing \"car\", a pause, \"dio\", a pause:              %d type-ahead request(s)\n", requests);
  }
  return arrivalMet || !goalSizes ? 0 : 2;
}
