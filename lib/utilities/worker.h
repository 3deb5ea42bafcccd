#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace corvane {

// Runs `work` on a thread of the global pool and gives its result to the awaiting
// coroutine back on the thread that awaits, through that thread's event loop; an
// exception that `work` throws is thrown there again, as it was thrown. `work` is
// moved to the worker: it must own what it reads (copies, or shared pointers to
// data nobody changes meanwhile), and it runs to its end even when nobody awaits it
// any more.
template <typename Work>
auto runOnWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
  using Result = std::invoke_result_t<Work&>;
  auto promise = std::make_shared<QPromise<Result>>();
  QFuture<Result> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
    try {
      if constexpr (std::is_void_v<Result>) {
        work();
      } else {
        promise->addResult(work());
      }
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  if constexpr (std::is_void_v<Result>) {
    co_await std::move(future);
  } else {
    co_return co_await std::move(future);
  }
}

}  // namespace corvane
