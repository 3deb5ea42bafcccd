#pragma once

#include <atomic>

namespace corvane {

// Counts the live instances of the class that holds it as a member: each copy, move
// and construction adds one, each destruction takes one away. The app's memory checks
// read it to see that what a session made has gone once it ends.
template <typename Owner>
class LiveCount {
 public:
  LiveCount() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
  LiveCount(const LiveCount&) noexcept : LiveCount() {}
  LiveCount(LiveCount&&) noexcept : LiveCount() {}
  LiveCount& operator=(const LiveCount&) noexcept { return *this; }
  LiveCount& operator=(LiveCount&&) noexcept { return *this; }
  ~LiveCount() { count_.fetch_sub(1, std::memory_order_relaxed); }

  static int live() noexcept { return count_.load(std::memory_order_relaxed); }

 private:
  static inline std::atomic<int> count_{0};
};

}  // namespace corvane
