#include "picture-cache.h"

#include "net/picture-loader.h"

#include <QCache>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// A picture held, and the size it was decoded to cover (empty: its full size).
struct Held {
  QImage image;
  QSize decodedFor;
};

// One download on its way, and the coroutines waiting for it.
struct Flight {
  QSize decodedFor;
  bool done = false;
  QImage image;
  std::exception_ptr error;
  std::vector<std::coroutine_handle<>> waiting;
};

// Waits for a flight to land (at once when it has).
struct FlightAwaiter {
  std::shared_ptr<Flight> flight;
  bool await_ready() const noexcept { return flight->done; }
  void await_suspend(std::coroutine_handle<> handle) { flight->waiting.push_back(handle); }
  void await_resume() const noexcept {}
};

// Used from the window's thread only.
struct State {
  QCache<QString, Held> held{PictureCache::budgetBytes};
  // When each recent failure happened, on `clock`; the last few hundred addresses.
  QCache<QString, qint64> failedAt{256};
  QHash<QString, std::shared_ptr<Flight>> flights;
  // Counts clear()s: a download started before one is not held.
  quint64 generation = 0;
  QElapsedTimer clock;
  State() { clock.start(); }
};

State& state() {
  static State s;
  return s;
}

// Whether a picture decoded to cover `decodedFor` can be shown to cover `shownSize`.
bool covers(QSize decodedFor, QSize shownSize) {
  if (decodedFor.isEmpty()) return true;  // full size
  if (shownSize.isEmpty()) return false;
  return decodedFor.width() >= shownSize.width() && decodedFor.height() >= shownSize.height();
}

// `image` scaled down just enough to cover `shownSize`; as it is when it is no larger
// or no size is given.
QImage scaledToCover(const QImage& image, QSize shownSize) {
  if (shownSize.isEmpty() || image.isNull()) return image;
  const double scale = std::max(static_cast<double>(shownSize.width()) / image.width(),
                                static_cast<double>(shownSize.height()) / image.height());
  if (scale >= 1.0) return image;
  const QSize target(std::max(1, static_cast<int>(std::ceil(image.width() * scale))),
                     std::max(1, static_cast<int>(std::ceil(image.height() * scale))));
  return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The size a new download of a picture shown at `shownSize` is decoded to cover:
// never less than the floor, nor less than what is held already.
QSize decodeSizeFor(QSize shownSize, QSize heldFor) {
  if (shownSize.isEmpty()) return {};
  QSize size(std::max(shownSize.width(), PictureCache::minimumDecodedSide),
             std::max(shownSize.height(), PictureCache::minimumDecodedSide));
  if (!heldFor.isEmpty()) size = size.expandedTo(heldFor);
  return size;
}

bool failedRecently(const QString& url) {
  State& s = state();
  const qint64* at = s.failedAt.object(url);
  if (!at) return false;
  if (s.clock.elapsed() - *at < PictureCache::failureRetryMs) return true;
  s.failedAt.remove(url);
  return false;
}

// The download has ended: what it brought is held (unless the cache was cleared
// meanwhile) and those waiting for it go on.
void land(const QString& url, const std::shared_ptr<Flight>& flight, quint64 generation) {
  State& s = state();
  flight->done = true;
  if (s.flights.value(url) == flight) s.flights.remove(url);
  if (generation == s.generation) {
    if (flight->error) {
      s.failedAt.insert(url, new qint64(s.clock.elapsed()));
    } else {
      s.failedAt.remove(url);
      // A picture larger than the whole budget is not held (QCache lets it go).
      s.held.insert(url, new Held{flight->image, flight->decodedFor},
                    std::max<qsizetype>(1, flight->image.sizeInBytes()));
    }
  }
  std::vector<std::coroutine_handle<>> waiting;
  waiting.swap(flight->waiting);
  for (std::coroutine_handle<> handle : waiting) handle.resume();
}

}  // namespace

std::optional<QImage> PictureCache::cached(const QString& url, QSize shownSize) {
  const Held* held = state().held.object(url);
  if (!held || !covers(held->decodedFor, shownSize)) return std::nullopt;
  return scaledToCover(held->image, shownSize);
}

QCoro::Task<QImage> PictureCache::picture(QString url, QSize shownSize) {
  for (;;) {
    if (auto image = cached(url, shownSize)) co_return std::move(*image);
    if (failedRecently(url)) {
      throw std::runtime_error(
          ("Picture failed lately, not asked again yet: " + PictureLoader::displayUrl(url)).toStdString());
    }
    State& s = state();
    if (std::shared_ptr<Flight> flight = s.flights.value(url)) {
      FlightAwaiter wait{flight};
      co_await wait;
      if (flight->error) std::rethrow_exception(flight->error);
      if (covers(flight->decodedFor, shownSize)) co_return scaledToCover(flight->image, shownSize);
      continue;  // decoded for a smaller size than this one: look again
    }
    auto flight = std::make_shared<Flight>();
    const Held* held = s.held.object(url);
    flight->decodedFor = decodeSizeFor(shownSize, held ? held->decodedFor : QSize());
    s.flights.insert(url, flight);
    const quint64 generation = s.generation;
    try {
      auto load = PictureLoader::load(url, flight->decodedFor);
      flight->image = co_await std::move(load);
    } catch (...) {
      flight->error = std::current_exception();
    }
    land(url, flight, generation);
    if (flight->error) std::rethrow_exception(flight->error);
    co_return scaledToCover(flight->image, shownSize);
  }
}

void PictureCache::clear() {
  State& s = state();
  s.held.clear();
  s.failedAt.clear();
  s.flights.clear();
  ++s.generation;
}

qint64 PictureCache::heldBytes() { return state().held.totalCost(); }

}  // namespace corvane
