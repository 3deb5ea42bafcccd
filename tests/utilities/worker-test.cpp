// Work run on the thread pool and awaited on the thread that started it.
#include "test-helpers.h"

#include "utilities/worker.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvane;
using namespace corvane::testing;

namespace {

struct Seen {
  QThread* worker = nullptr;
  QThread* resumedOn = nullptr;
};

QCoro::Task<int> sumOnWorker(Seen* seen, int count) {
  auto task = runOnWorker([seen, count] {
    seen->worker = QThread::currentThread();
    int sum = 0;
    for (int i = 1; i <= count; ++i) sum += i;
    return sum;
  });
  const int sum = co_await std::move(task);
  seen->resumedOn = QThread::currentThread();
  co_return sum;
}

QCoro::Task<void> failOnWorker(Seen* seen) {
  auto task = runOnWorker([]() -> std::string { throw std::range_error("out of range on the worker"); });
  try {
    co_await std::move(task);
  } catch (...) {
    seen->resumedOn = QThread::currentThread();
    throw;
  }
}

// Work whose copies left behind on the caller wait, when they are destroyed, until the
// copy that ran has ended on the worker: the helper destroys such a copy between
// starting the work and awaiting it, so the work has finished before it is awaited.
struct FinishedBeforeAwaited {
  struct Shared {
    QSemaphore ended;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  bool ran = false;

  FinishedBeforeAwaited() = default;
  FinishedBeforeAwaited(const FinishedBeforeAwaited& other) : shared(other.shared) {}
  FinishedBeforeAwaited& operator=(const FinishedBeforeAwaited&) = delete;
  ~FinishedBeforeAwaited() {
    if (ran) {
      shared->ended.release(1000);  // enough for every copy left behind
    } else if (shared && shared->ended.tryAcquire(1, 10000)) {
      shared->ended.release();
    }
  }
  int operator()() {
    ran = true;
    return 42;
  }
};

QCoro::Task<void> awaitFinishedWork(QThreadPool* pool, int* result) {
  auto task = pool ? runOnWorker(*pool, FinishedBeforeAwaited()) : runOnWorker(FinishedBeforeAwaited());
  *result = co_await std::move(task);
}

}  // namespace

// A caller that starts work and then, before its event loop runs again, sets up what
// the result is for (a loading page, a pointer the result is checked against) must
// never get the result inside its own call: the result always comes through the
// event loop, on the global pool and on a pool of the caller's.
TEST(RunOnWorker, AResultFinishedBeforeItIsAwaitedStillComesThroughTheEventLoop) {
  QThreadPool own;
  own.setMaxThreadCount(1);
  for (QThreadPool* pool : {static_cast<QThreadPool*>(nullptr), &own}) {
    SCOPED_TRACE(pool ? "own pool" : "global pool");
    int result = 0;
    auto caller = awaitFinishedWork(pool, &result);
    EXPECT_EQ(result, 0) << "resumed inside the call that started the work";
    ASSERT_TRUE(waitUntil([&] { return result != 0; }, 10000));
    EXPECT_EQ(result, 42);
  }
}

// Work given a pool of its own runs there, and the global pool stays free for other
// jobs however long it takes.
TEST(RunOnWorker, WorkOnAPoolOfItsOwnLeavesTheGlobalPoolFree) {
  QThreadPool own;
  own.setMaxThreadCount(2);
  auto release = std::make_shared<QSemaphore>();
  const int busy = QThreadPool::globalInstance()->maxThreadCount() + 2;
  int finished = 0;
  std::vector<QCoro::Task<void>> held;
  for (int i = 0; i < busy; ++i) {
    held.push_back([](QThreadPool* pool, std::shared_ptr<QSemaphore> gate, int* done) -> QCoro::Task<void> {
      auto wait = runOnWorker(*pool, [gate] { gate->acquire(); });
      co_await std::move(wait);
      ++*done;
    }(&own, release, &finished));
  }
  // Every thread of the own pool is held; a job on the global pool still runs at once.
  Seen seen;
  EXPECT_EQ(run(sumOnWorker(&seen, 10)), 55);
  EXPECT_EQ(finished, 0);
  release->release(busy);
  ASSERT_TRUE(waitUntil([&] { return finished == busy; }, 10000));
}

TEST(RunOnWorker, RunsOnAPoolThreadAndResumesOnTheCaller) {
  Seen seen;
  EXPECT_EQ(run(sumOnWorker(&seen, 100)), 5050);
  EXPECT_NE(seen.worker, nullptr);
  EXPECT_NE(seen.worker, QThread::currentThread());
  EXPECT_EQ(seen.resumedOn, QThread::currentThread());

  // Nothing to give back: the task ends when the work has.
  bool done = false;
  run(runOnWorker([&done] { done = true; }));
  EXPECT_TRUE(done);
}

TEST(RunOnWorker, AFailureIsThrownOnTheCallerAsItWasThrown) {
  Seen seen;
  try {
    run(failOnWorker(&seen));
    ADD_FAILURE() << "no failure";
  } catch (const std::range_error& e) {
    EXPECT_STREQ(e.what(), "out of range on the worker");
  }
  EXPECT_EQ(seen.resumedOn, QThread::currentThread());
  EXPECT_THROW(run(runOnWorker([] { throw std::invalid_argument("void work"); })), std::invalid_argument);
}
