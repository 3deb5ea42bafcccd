#include "picture-cache.h"

#include "net/http-client.h"
#include "net/picture-loader.h"

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <deque>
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
  // The download and its decoding belong to it: deleting it aborts the download and
  // drops the decoding if it has not started.
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();
  int askers = 0;                                // askers alive that wait for it
  bool kept = false;                             // asked for by a caller that named no asker: never dropped
  std::vector<QMetaObject::Connection> watches;  // on the askers' going
};

// The addresses whose download failed lately, as a hash of the address (salted for the
// process) and when it failed, oldest first: 16 bytes an address however long it is.
class Failures {
 public:
  bool recent(const QString& url, qint64 now) {
    expire(now);
    return at_.contains(key(url));
  }
  void add(const QString& url, qint64 now) {
    expire(now);
    while (order_.size() >= static_cast<size_t>(PictureCache::maxRememberedFailures)) popOldest();
    at_.insert(key(url), now);
    order_.emplace_back(key(url), now);
  }
  void forget(const QString& url) { at_.remove(key(url)); }
  void clear() {
    at_.clear();
    order_.clear();
  }

 private:
  quint64 key(const QString& url) const { return qHash(url, seed_); }
  void expire(qint64 now) {
    while (!order_.empty() && now - order_.front().second >= PictureCache::failureRetryMs) popOldest();
  }
  void popOldest() {
    const auto [key, at] = order_.front();
    order_.pop_front();
    // Unless the address failed again since (a later entry stands for it).
    const auto found = at_.constFind(key);
    if (found != at_.cend() && *found == at) at_.erase(found);
  }

  const size_t seed_ = static_cast<size_t>(QRandomGenerator::system()->generate64());
  QHash<quint64, qint64> at_;
  std::deque<std::pair<quint64, qint64>> order_;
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
  // When each recent failure happened, on `clock`.
  Failures failures;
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

// The size a new download of a picture shown at `shownSize` is decoded to cover: that
// size, and no less than what is held already.
QSize decodeSizeFor(QSize shownSize, QSize heldFor) {
  if (shownSize.isEmpty()) return {};
  return heldFor.isEmpty() ? shownSize : shownSize.expandedTo(heldFor);
}

bool failedRecently(const QString& url) {
  State& s = state();
  return s.failures.recent(url, s.clock.elapsed());
}

void stopWatching(Flight& flight) {
  for (const QMetaObject::Connection& watch : flight.watches) QObject::disconnect(watch);
  flight.watches.clear();
}

// Nobody waits for the download any more: it is aborted, or its decoding dropped, and
// a later asker starts a new one.
void drop(const QString& url, const std::shared_ptr<Flight>& flight) {
  State& s = state();
  if (s.flights.value(url) == flight) s.flights.remove(url);
  stopWatching(*flight);
  flight->owner.reset();
}

// `asker` waits for the flight (none: a caller that always waits); when every asker
// has gone, the flight is dropped.
void join(const QString& url, const std::shared_ptr<Flight>& flight, QObject* asker) {
  if (!asker) {
    flight->kept = true;
    return;
  }
  ++flight->askers;
  flight->watches.push_back(QObject::connect(asker, &QObject::destroyed, [url, weak = std::weak_ptr(flight)] {
    const std::shared_ptr<Flight> gone = weak.lock();
    if (!gone || gone->done || --gone->askers > 0 || gone->kept) return;
    drop(url, gone);
  }));
}

// Whether the download was aborted or dropped because nobody waited for it any more.
bool wasDropped(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const HttpException& e) {
    return e.kind() == HttpException::Kind::cancelled;
  } catch (...) {
    return false;
  }
}

// The download has ended: what it brought is held (unless the cache was cleared
// meanwhile) and those waiting for it go on.
void land(const QString& url, const std::shared_ptr<Flight>& flight, quint64 generation) {
  State& s = state();
  flight->done = true;
  if (s.flights.value(url) == flight) s.flights.remove(url);
  stopWatching(*flight);
  flight->owner.reset();
  if (generation == s.generation) {
    if (flight->error) {
      // A download dropped for want of askers did not fail: it may be asked again.
      if (!wasDropped(flight->error)) s.failures.add(url, s.clock.elapsed());
    } else {
      s.failures.forget(url);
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

QCoro::Task<QImage> PictureCache::picture(QString url, QSize shownSize, QObject* asker) {
  for (;;) {
    if (auto image = cached(url, shownSize)) co_return std::move(*image);
    if (failedRecently(url)) {
      throw std::runtime_error(
          ("Picture failed lately, not asked again yet: " + PictureLoader::displayUrl(url)).toStdString());
    }
    State& s = state();
    if (std::shared_ptr<Flight> flight = s.flights.value(url)) {
      join(url, flight, asker);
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
    join(url, flight, asker);
    const quint64 generation = s.generation;
    try {
      auto load = PictureLoader::load(url, flight->decodedFor, flight->owner.get());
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
  s.failures.clear();
  ++s.generation;
  // The downloads on their way are aborted: what they bring would not be held.
  const QHash<QString, std::shared_ptr<Flight>> flights = std::exchange(s.flights, {});
  for (auto it = flights.begin(); it != flights.end(); ++it) drop(it.key(), it.value());
}

qint64 PictureCache::heldBytes() { return state().held.totalCost(); }

}  // namespace corvane
