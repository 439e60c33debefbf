// Pickle writes BINFLOAT big-endian: conversions between that and the machine's order.
#pragma once
#include <bit>
#include <cstdint>

namespace tarnwick::persistence {

constexpr std::uint64_t reverse_bytes64(std::uint64_t v) {
  v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
  v = ((v & 0x0000FFFF0000FFFFull) << 16) | ((v >> 16) & 0x0000FFFF0000FFFFull);
  return (v << 32) | (v >> 32);
}

// Big-endian bytes <-> native: the same reversal both ways.
constexpr std::uint64_t big_endian64(std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) return reverse_bytes64(v);
  return v;
}

}  // namespace tarnwick::persistence
