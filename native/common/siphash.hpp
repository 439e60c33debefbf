// SipHash-1-3 under the all-zero 128-bit key: the hash of the value classes, stable across processes.
// Header-only so the fixed-size calls in __hash__ inline into a straight run of rounds.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnwick::hashing {

namespace detail {

struct SipState {
  // The initialisation constants XORed with a zero key are the constants themselves.
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
  // The last block holds the remaining 0..7 bytes and the total length modulo 256 in its top byte.
  std::uint64_t finish(std::uint64_t tail, std::size_t len) {
    compress(tail | (static_cast<std::uint64_t>(len) << 56));
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

inline std::uint64_t load_le64(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

}  // namespace detail

inline std::uint64_t siphash13(const void* data, std::size_t len) {
  const auto* p = static_cast<const unsigned char*>(data);
  detail::SipState s;
  const std::size_t whole = len & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) s.compress(detail::load_le64(p + i));
  std::uint64_t tail = 0;
  for (std::size_t i = whole; i < len; ++i) tail |= static_cast<std::uint64_t>(p[i]) << (8 * (i - whole));
  return s.finish(tail, len);
}

// The hash of a run of doubles: their IEEE bit patterns as little-endian 8-byte words, in order, read as a
// signed value. -1 is the interpreter's error marker, so it becomes -2.
inline std::int64_t hash_doubles(const double* v, std::size_t n) {
  detail::SipState s;
  for (std::size_t i = 0; i < n; ++i) s.compress(std::bit_cast<std::uint64_t>(v[i]));
  const auto h = static_cast<std::int64_t>(s.finish(0, 8 * n));
  return h == -1 ? -2 : h;
}

}  // namespace tarnwick::hashing
