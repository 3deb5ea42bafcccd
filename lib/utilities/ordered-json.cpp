/*
 * Turns an object key into the 64-bit number that picks its slot in IndexedOrderedMap: jsonKeyHash
 * feeds the key's bytes, eight at a time, through a SipState seeded from hashKey. Results differ
 * between runs, so they must not be stored.
 */
#include "ordered-json.h"

#include <cstring>
#include <random>

namespace corvane {

namespace {

struct HashKey {
  std::uint64_t k0;
  std::uint64_t k1;
};

const HashKey& hashKey() {
  // Drawn once, on first use: a changed key would make entries already placed unfindable.
  static const HashKey key = [] {
    std::random_device device;
    auto word = [&device] { return (std::uint64_t(device()) << 32) ^ std::uint64_t(device()); };
    return HashKey{word(), word()};
  }();
  return key;
}

// b must stay within 1 to 63; shifting by 64 is undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

std::uint64_t littleEndianWord(const unsigned char* p) {
  std::uint64_t m = 0;
  // Gives the same word on any byte order: p[0] ends lowest.
  for (int i = 7; i >= 0; --i) m = (m << 8) | p[i];
  return m;
}

}  // namespace

std::uint64_t jsonKeyHash(std::string_view key) noexcept {
  const HashKey& k = hashKey();
  SipState s{0x736f6d6570736575ULL ^ k.k0, 0x646f72616e646f6dULL ^ k.k1, 0x6c7967656e657261ULL ^ k.k0,
             0x7465646279746573ULL ^ k.k1};
  const auto* p = reinterpret_cast<const unsigned char*>(key.data());
  const std::size_t n = key.size();
  const std::size_t whole = n - n % 8;
  for (std::size_t i = 0; i < whole; i += 8) s.compress(littleEndianWord(p + i));
  // The length fills the top byte above up to seven leftover bytes: "abc" gives
  // 0x0300000000636261.
  std::uint64_t last = std::uint64_t(n & 0xff) << 56;
  for (std::size_t i = whole; i < n; ++i) last |= std::uint64_t(p[i]) << (8 * (i - whole));
  s.compress(last);
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace corvane
