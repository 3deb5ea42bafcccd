// Work run on the thread pool and awaited on the thread that started it.
#include "test-helpers.h"

#include "utilities/worker.h"

#include <gtest/gtest.h>

#include <QThread>

#include <stdexcept>
#include <string>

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

}  // namespace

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
