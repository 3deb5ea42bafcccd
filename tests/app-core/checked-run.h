#pragma once

#include "test-helpers.h"

#include <QCoroTask>

#include <exception>

namespace corvane::testing {

// Runs a task to its end and rethrows its failure here. QCoro::waitFor alone never
// returns when the awaited task fails, so the failure is caught inside a coroutine.
struct TaskOutcome {
  std::exception_ptr failure;
};

inline QCoro::Task<TaskOutcome> captureFailure(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    co_return TaskOutcome{std::current_exception()};
  }
  co_return TaskOutcome{};
}

inline void runChecked(QCoro::Task<void>&& task) {
  if (std::exception_ptr failure = run(captureFailure(std::move(task))).failure) std::rethrow_exception(failure);
}

}  // namespace corvane::testing
