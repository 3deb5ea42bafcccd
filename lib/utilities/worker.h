#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace corvane {

namespace detail {

// Awaits a future and resumes the awaiting coroutine from its thread's event loop,
// also when the future has finished before it is awaited (QCoro's own awaiter goes on
// at once then, inside the call that started the work). A watcher delivers its
// `finished` as a posted event, so the resumption always waits for the event loop.
class ResumeFromEventLoop {
 public:
  explicit ResumeFromEventLoop(QFuture<void> future) : future_(std::move(future)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> awaiting) {
    auto* watcher = new QFutureWatcher<void>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, awaiting] {
      watcher->deleteLater();
      awaiting.resume();
    });
    watcher->setFuture(future_);
  }
  void await_resume() { future_.waitForFinished(); }  // throws what the work threw

 private:
  QFuture<void> future_;
};

}  // namespace detail

// Runs `work` on a thread of `pool` and gives its result to the awaiting coroutine
// back on the thread that awaits, through that thread's event loop: never inside this
// call, even when the work has finished before it is awaited. An exception that
// `work` throws is thrown there again, as it was thrown. `work` is moved to the
// worker: it must own what it reads (copies, or shared pointers to data nobody
// changes meanwhile), and it runs to its end even when nobody awaits it any more.
// `work` and what it holds are destroyed on the worker, and the result is moved to
// the awaiting thread, never copied (a JSON record is not implicitly shared: a copy of
// a large one would cost the awaiting thread what the worker saved it). `pool` must
// outlive the work.
//
// Await it through a named task (`auto read = runOnWorker(...); co_await
// std::move(read);`): GCC 12 destroys the captures of a lambda made inside a co_await
// expression twice.
template <typename Work>
auto runOnWorker(QThreadPool& pool, Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
  using Result = std::invoke_result_t<Work&>;
  using Slot = std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>>;
  auto promise = std::make_shared<QPromise<void>>();
  auto slot = std::make_shared<Slot>();  // written by the worker before it finishes the promise
  QFuture<void> future = promise->future();
  promise->start();
  pool.start([promise, slot, work = std::move(work)]() mutable {
    try {
      if constexpr (std::is_void_v<Result>) {
        work();
      } else {
        slot->emplace(work());
      }
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  co_await detail::ResumeFromEventLoop(std::move(future));  // throws what `work` threw
  if constexpr (!std::is_void_v<Result>) co_return std::move(**slot);
}

// The same on the global pool, where the app's short jobs run (reading replies,
// laying out text).
template <typename Work>
auto runOnWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
  return runOnWorker(*QThreadPool::globalInstance(), std::move(work));
}

}  // namespace corvane
