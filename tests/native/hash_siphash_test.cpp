// SipHash-1-3 with the zero key, checked against a byte-at-a-time reference and against values pinned from
// an independent Python implementation. That implementation agrees with CPython's own hash(bytes) under
// PYTHONHASHSEED=0 (which selects the zero key) for every length from 1 to 79:
//
//   M = (1 << 64) - 1
//   def rotl(x, b): return ((x << b) | (x >> (64 - b))) & M
//   def siphash13(data):
//       v0, v1, v2, v3 = 0x736f6d6570736575, 0x646f72616e646f6d, 0x6c7967656e657261, 0x7465646279746573
//       def rnd():
//           nonlocal v0, v1, v2, v3
//           v0 = (v0 + v1) & M; v1 = rotl(v1, 13) ^ v0; v0 = rotl(v0, 32)
//           v2 = (v2 + v3) & M; v3 = rotl(v3, 16) ^ v2
//           v0 = (v0 + v3) & M; v3 = rotl(v3, 21) ^ v0
//           v2 = (v2 + v1) & M; v1 = rotl(v1, 17) ^ v2; v2 = rotl(v2, 32)
//       n = len(data) // 8 * 8
//       blocks = [int.from_bytes(data[i:i + 8], 'little') for i in range(0, n, 8)]
//       blocks.append(int.from_bytes(data[n:], 'little') | ((len(data) & 0xff) << 56))
//       for m in blocks:
//           v3 ^= m; rnd(); v0 ^= m
//       v2 ^= 0xff
//       rnd(); rnd(); rnd()
//       return v0 ^ v1 ^ v2 ^ v3
#include "common/siphash.hpp"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "check.hpp"

using tarnwick::hashing::hash_doubles;
using tarnwick::hashing::siphash13;

namespace {

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Feeds the message one byte at a time into a 64-bit accumulator, the way the algorithm is usually
// described, so it shares no block or tail handling with the implementation under test.
std::uint64_t reference_siphash13(const std::vector<unsigned char>& bytes) {
  std::uint64_t v[4] = {0x736f6d6570736575ULL, 0x646f72616e646f6dULL, 0x6c7967656e657261ULL,
                        0x7465646279746573ULL};
  auto sip_round = [&v] {
    v[0] += v[1]; v[1] = rotl(v[1], 13); v[1] ^= v[0]; v[0] = rotl(v[0], 32);
    v[2] += v[3]; v[3] = rotl(v[3], 16); v[3] ^= v[2];
    v[0] += v[3]; v[3] = rotl(v[3], 21); v[3] ^= v[0];
    v[2] += v[1]; v[1] = rotl(v[1], 17); v[1] ^= v[2]; v[2] = rotl(v[2], 32);
  };
  auto absorb = [&](std::uint64_t m) {
    v[3] ^= m;
    sip_round();
    v[0] ^= m;
  };
  std::uint64_t m = 0;
  std::size_t filled = 0;
  for (unsigned char b : bytes) {
    m |= std::uint64_t{b} << (8 * filled);
    if (++filled == 8) {
      absorb(m);
      m = 0;
      filled = 0;
    }
  }
  absorb(m | (std::uint64_t{bytes.size() & 0xff} << 56));
  v[2] ^= 0xff;
  sip_round();
  sip_round();
  sip_round();
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

std::vector<unsigned char> bytes_of(const double* v, std::size_t n) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, &v[i], 8);
    for (int k = 0; k < 8; ++k) out.push_back(static_cast<unsigned char>(bits >> (8 * k)));
  }
  return out;
}

void pinned_values() {
  struct Case {
    const char* bytes;
    std::size_t len;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"", 0, 0xd1fba762150c532cULL},
      {"a", 1, 0x407448d2b89b1813ULL},
      {"abcdefgh", 8, 0x3f7b849c0b8e35eaULL},
      {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e", 15, 0xf30eb725bb91c9eaULL},
  };
  for (const Case& c : cases) CHECK_EQ(siphash13(c.bytes, c.len), c.hash);

  // The hash of the vectors (1, 2, 3), (0, 0, 0) and (-0, 0, 0): equal values, different bit patterns.
  const double v123[] = {1.0, 2.0, 3.0};
  const double zero[] = {0.0, 0.0, 0.0};
  const double negative_zero[] = {-0.0, 0.0, 0.0};
  CHECK_EQ(hash_doubles(v123, 3), std::int64_t{3511550596308926913});
  CHECK_EQ(hash_doubles(zero, 3), std::int64_t{-504348149136077492});
  CHECK_EQ(hash_doubles(negative_zero, 3), std::int64_t{5134889798762254859});
}

void random_messages_match_reference() {
  std::mt19937_64 rng(20240611);
  for (int trial = 0; trial < 4; ++trial) {
    for (std::size_t len = 0; len <= 64; ++len) {
      std::vector<unsigned char> bytes(len);
      for (auto& b : bytes) b = static_cast<unsigned char>(rng());
      CHECK_EQ(siphash13(bytes.data(), len), reference_siphash13(bytes));
    }
  }
  // The length byte wraps: 256 bytes carry 0 in the top byte of the final block, 300 carry 44.
  for (std::size_t len : {255u, 256u, 300u}) {
    std::vector<unsigned char> bytes(len);
    for (auto& b : bytes) b = static_cast<unsigned char>(rng());
    CHECK_EQ(siphash13(bytes.data(), len), reference_siphash13(bytes));
  }
}

void doubles_hash_their_little_endian_bits() {
  std::mt19937_64 rng(7);
  for (std::size_t n = 0; n <= 16; ++n) {
    std::vector<double> v(n);
    for (auto& x : v) {
      const std::uint64_t bits = rng();
      std::memcpy(&x, &bits, 8);  // any pattern, NaN payloads included
    }
    const auto expected = static_cast<std::int64_t>(reference_siphash13(bytes_of(v.data(), n)));
    CHECK_EQ(hash_doubles(v.data(), n), expected == -1 ? -2 : expected);
  }
}

}  // namespace

int main() {
  pinned_values();
  random_messages_match_reference();
  doubles_hash_their_little_endian_bits();
  CHECK_MAIN_RETURN();
}
