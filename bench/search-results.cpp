// The provider search with a large reply, and the type-ahead field at typing speed.
//
//   bench-search-results [doctors] [runs]          (default 2000 7)
//
// - One doctors' reply of `doctors` list-form records (the sample back end's generated
//   directory). From the reply's arrival (its bytes in hand) to the first result card
//   painted: parsing, reading the records and building the visible cards. Median and
//   fastest of `runs`; goal at most 100 ms.
// - The same from the request to the first card, through the sample back end on
//   loopback (the back end's own work and the transfer included), for comparison.
// - The cards that exist: after the reply is shown, after scrolling through the whole
//   list, and the heap the cards take (mallinfo2) next to a reply of 100 doctors, so
//   that the cards' memory is seen to follow the screen, not the matches.
// - Typing "cardiology" at 150 ms a key, then a pause: the type-ahead requests sent.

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
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace corvane;

namespace {

size_t heapInUse() { return mallinfo2().uordblks; }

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
  const int doctors = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

  await(defaultProfileImages().loadDefaultProfileImages());
  auto directory = sample::Directory::shared(std::max(500, doctors / 4));
  sample::SampleServer server;
  sample::registerDirectoryRoutes(server, sample::SampleSettings{});
  if (!server.listen(0)) {
    std::fprintf(stderr, "cannot listen\n");
    return 1;
  }
  const QString base = server.baseUrl();
  auto options = std::make_shared<SearchOptions>(await(SearchOptionsService([base] { return base; }).getSearchOptions()));

  ProviderSearchEnvironment env;
  env.apiBaseUrl = [base] { return base; };
  env.searchOptions = [options]() -> const SearchOptions& { return *options; };
  env.careTeamProviderIds = [] { return QStringList{}; };
  env.openDetail = [](QWidget*, const SearchBase&, const QString&) {};

  // The criteria and facets of a real search, then the big reply.
  HttpClient client;
  const HttpResponse small = await(client.get(base + "/api/v1/provider-search/doctors?keyword=medicine&max_rows=5"));
  const Json template_ = small.json();
  const QByteArray bytes = bigReply(*directory, template_, doctors);
  const QByteArray hundred = bigReply(*directory, template_, 100);
  std::printf("reply: %d doctors, %.2f MB; %d runs\n", doctors, bytes.size() / 1048576.0, runs);

  // From the reply's arrival to the first card painted, as the doctors' service and the
  // tab take a long reply: the text checked, the first records read and shown; the rest
  // is read on a worker thread (timed apart).
  std::vector<double> arrival;
  std::vector<double> previewRead;
  std::vector<double> rest;
  int builtAfterShow = 0;
  for (int run = 0; run < runs; ++run) {
    Window window(env);
    QElapsedTimer timer;
    timer.start();
    auto preview = std::make_shared<const SearchResponse>(
        SearchResponse::preview(QStringLiteral("medicine"), SearchResponseType::doctors, bytes, searchPreviewRecords));
    previewRead.push_back(timer.nsecsElapsed() / 1e6);
    window.tab->setSearchResponse(preview);
    window.tab->setLoading(false);
    QWidget* first = window.tab->matchList()->cardAt(0);
    if (!first || !waitForPaint(first)) {
      std::fprintf(stderr, "the first card was not painted\n");
      return 1;
    }
    arrival.push_back(timer.nsecsElapsed() / 1e6);
    builtAfterShow = window.tab->matchList()->builtCount();
    QElapsedTimer restTimer;
    restTimer.start();
    const SearchResponse whole = SearchResponse::completed(*preview, QStringLiteral("medicine"), bytes);
    rest.push_back(restTimer.nsecsElapsed() / 1e6);
    if (whole.recordCount() != doctors) {
      std::fprintf(stderr, "the reply was not read completely\n");
      return 1;
    }
  }
  const Stats a = stats(arrival);
  std::printf("arrival -> first card painted:   median %7.2f ms  (fastest %7.2f ms)  goal <= 100 ms: %s\n", a.median,
              a.fastest, a.median <= 100 ? "met" : "MISSED");
  std::printf("  of which checking the text and reading %d records: median %7.2f ms\n", searchPreviewRecords,
              stats(previewRead).median);
  std::printf("  the rest (parse, %d records) on a worker thread:  median %7.2f ms\n", doctors, stats(rest).median);

  // Request to first card through the back end.
  std::vector<double> full;
  for (int run = 0; run < runs; ++run) {
    Window window(env);
    server.script("GET", "/api/v1/provider-search/doctors",
                  sample::Reply{200, bytes, {{"Content-Type", "application/json"}}}, 1);
    QElapsedTimer timer;
    timer.start();
    MatchList* list = window.tab->matchList();
    PaintWatch firstCard(
        [list](QWidget* w) { return w->objectName() == QLatin1String("DoctorCard") && list->isAncestorOf(w); },
        &timer);
    await(window.tab->typeaheadOptionSelected(QStringLiteral("medicine")));
    runUntil([&] { return firstCard.painted(); }, 5000);
    if (!firstCard.painted() || window.tab->searchResponse()->recordCount() != doctors) {
      std::fprintf(stderr, "the first card was not painted (full path)\n");
      return 1;
    }
    full.push_back(firstCard.paintedAt);
  }
  const Stats f = stats(full);
  std::printf("request -> first card painted:   median %7.2f ms  (fastest %7.2f ms)  (loopback, with the back end's work)\n",
              f.median, f.fastest);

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
  std::printf("heap of the shown list:          %zu KB for %d matches, %zu KB for 100 matches\n", heapBig / 1024, doctors,
              heapSmall / 1024);
  std::printf("heap after scrolling all:        %zu KB for %d matches, %zu KB for 100 matches\n", scrolledHeapBig / 1024,
              doctors, scrolledHeapSmall / 1024);
  std::printf("  the same without Qt's picture cache: %zu KB for %d matches, %zu KB for 100 matches\n", clearedBig / 1024,
              doctors, clearedSmall / 1024);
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
    std::printf("typing \"cardiology\" at 150 ms a key, then a pause: %d type-ahead request(s) for 10 keys\n", requests);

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
  return a.median <= 100 ? 0 : 2;
}
