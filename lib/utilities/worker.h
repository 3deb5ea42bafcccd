#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace corvane {

// Runs `work` on a thread of the global pool and gives its result to the awaiting
// coroutine back on the thread that awaits, through that thread's event loop; an
// exception that `work` throws is thrown there again, as it was thrown. `work` is
// moved to the worker: it must own what it reads (copies, or shared pointers to
// data nobody changes meanwhile), and it runs to its end even when nobody awaits it
// any more. `work` and what it holds are destroyed on the worker, and the result is
// moved to the awaiting thread, never copied (a JSON record is not implicitly shared:
// a copy of a large one would cost the awaiting thread what the worker saved it).
//
// Await it through a named task (`auto read = runOnWorker(...); co_await
// std::move(read);`): GCC 12 destroys the captures of a lambda made inside a co_await
// expression twice.
template <typename Work>
auto runOnWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
  using Result = std::invoke_result_t<Work&>;
  using Slot = std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>>;
  auto promise = std::make_shared<QPromise<void>>();
  auto slot = std::make_shared<Slot>();  // written by the worker before it finishes the promise
  QFuture<void> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, slot, work = std::move(work)]() mutable {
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
  co_await std::move(future);  // throws what `work` threw
  if constexpr (!std::is_void_v<Result>) co_return std::move(**slot);
}

}  // namespace corvane
