/*
 * Converts little-endian two's complement byte strings to and from int64, uint64, double, float
 * and decimal text. Arithmetic works on the magnitude as base 2^32 limbs: magnitude negates a
 * negative input before packing, and the decimal converters repeatedly divide by, or multiply-add
 * with, 10^9, nine digits per step.
 */
#include "persistence/big_integer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace tarnwick::persistence {
namespace {

using Limbs = std::vector<std::uint32_t>;  // little-endian base 2^32 magnitude

bool is_negative(std::string_view le) {
  return !le.empty() && (static_cast<unsigned char>(le.back()) & 0x80) != 0;
}

unsigned char byte_at(std::string_view le, std::size_t i) { return static_cast<unsigned char>(le[i]); }

// Two's complement negation in place: invert and add one.
void negate(std::string& le) {
  unsigned carry = 1;
  for (char& c : le) {
    // Example: 256 as {0x00, 0x01} inverts to {0xFF, 0xFE}, and the carry gives {0x00, 0xFF},
    // which is -256.
    const unsigned v = static_cast<unsigned char>(~static_cast<unsigned char>(c)) + carry;
    c = static_cast<char>(v & 0xFF);
    carry = v >> 8;
  }
}

Limbs magnitude(std::string_view le) {
  std::string bytes(le);
  // Negating a copy yields the magnitude; -128 as {0x80} stays {0x80}, which reads as 128 once
  // taken unsigned.
  if (is_negative(le)) negate(bytes);
  Limbs limbs((bytes.size() + 3) / 4, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    limbs[i / 4] |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
  }
  while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  return limbs;
}

// limbs = limbs * factor + addend
void multiply_add(Limbs& limbs, std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (std::uint32_t& limb : limbs) {
    const std::uint64_t v = static_cast<std::uint64_t>(limb) * factor + carry;
    limb = static_cast<std::uint32_t>(v);
    carry = v >> 32;
  }
  if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
}

// limbs /= divisor, returning the remainder.
std::uint32_t divide(Limbs& limbs, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (std::size_t i = limbs.size(); i-- > 0;) {
    // remainder is below divisor, so the shifted value fits 64 bits and each quotient fits a limb.
    const std::uint64_t v = (remainder << 32) | limbs[i];
    limbs[i] = static_cast<std::uint32_t>(v / divisor);
    remainder = v % divisor;
  }
  while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  return static_cast<std::uint32_t>(remainder);
}

}  // namespace

std::string_view trim_twos_complement(std::string_view le) {
  while (le.size() >= 2) {
    const unsigned char last = byte_at(le, le.size() - 1);
    const bool sign_below = (byte_at(le, le.size() - 2) & 0x80) != 0;
    // A top byte is dropped only when it merely repeats the sign of the byte below: {0x05, 0x00}
    // trims to {0x05}, but {0x80, 0x00} (128) stays.
    if (!((last == 0x00 && !sign_below) || (last == 0xFF && sign_below))) break;
    le.remove_suffix(1);
  }
  return le;
}

std::optional<std::int64_t> twos_complement_to_int64(std::string_view le) {
  le = trim_twos_complement(le);
  if (le.size() > 8) return std::nullopt;
  // Starts from all ones for negatives so the bytes above the input sign-extend; {0xFE} gives -2.
  std::uint64_t bits = is_negative(le) ? ~std::uint64_t{0} : 0;
  for (std::size_t i = 0; i < le.size(); ++i) {
    bits &= ~(std::uint64_t{0xFF} << (8 * i));
    bits |= std::uint64_t{byte_at(le, i)} << (8 * i);
  }
  return static_cast<std::int64_t>(bits);
}

std::optional<std::uint64_t> twos_complement_to_uint64(std::string_view le) {
  le = trim_twos_complement(le);
  if (is_negative(le)) return std::nullopt;
  // Values with the top bit of the eighth byte set need a ninth zero byte as their sign; 2^64-1
  // arrives as eight 0xFF bytes, then 0x00.
  if (le.size() == 9 && byte_at(le, 8) == 0) le.remove_suffix(1);
  if (le.size() > 8) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < le.size(); ++i) value |= std::uint64_t{byte_at(le, i)} << (8 * i);
  return value;
}

namespace {

// Rounds the magnitude once to T: the leading 64 bits, with every lower bit folded into the last one,
// leave room below either mantissa, so one rounding of that head rounds the whole magnitude.
template <class T>
T round_twos_complement(std::string_view le) {
  const Limbs limbs = magnitude(le);
  if (limbs.empty()) return T(0);
  const int top_bits = 32 - std::countl_zero(limbs.back());
  const std::size_t bit_length = (limbs.size() - 1) * 32 + static_cast<std::size_t>(top_bits);
  auto bit = [&](std::size_t i) { return (limbs[i / 32] >> (i % 32)) & 1u; };
  const std::size_t shift = bit_length > 64 ? bit_length - 64 : 0;
  std::uint64_t head = 0;
  for (std::size_t i = bit_length; i-- > shift;) head = (head << 1) | bit(i);
  // Sticky bit: lower bits are ORed into the head's last bit, stopping once it is set, so a value
  // just above a tie rounds up. With bit_length 70, shift is 6, and bits 5..0 fold into bit 0.
  for (std::size_t i = 0; i < shift && (head & 1) == 0; ++i) head |= bit(i);
  // Any shift past 4096 overflows to infinity anyway; the clamp keeps it a valid int.
  const T value = std::ldexp(static_cast<T>(head), static_cast<int>(std::min<std::size_t>(shift, 4096)));
  return is_negative(le) ? -value : value;
}

}  // namespace

double twos_complement_to_double(std::string_view le) { return round_twos_complement<double>(le); }

// Not through double: rounding twice can land on a single-precision tie the integer is not on.
float twos_complement_to_float(std::string_view le) { return round_twos_complement<float>(le); }

std::string twos_complement_to_decimal(std::string_view le) {
  Limbs limbs = magnitude(le);
  std::string reversed;
  while (!limbs.empty()) {
    std::uint32_t chunk = divide(limbs, 1'000'000'000);
    // Lower chunks keep all nine digits, zeros included; only the last, most significant chunk
    // stops early. 10^9 becomes chunk 0 (nine zeros), then chunk 1.
    for (int i = 0; i < 9 && (chunk != 0 || !limbs.empty()); ++i) {
      reversed += static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  }
  if (reversed.empty()) reversed.push_back('0');
  if (is_negative(le)) reversed += '-';
  return std::string(reversed.rbegin(), reversed.rend());
}

std::string decimal_to_twos_complement(std::string_view digits, bool negative) {
  Limbs limbs;
  // The first chunk takes the leftover digits so the rest are whole nine-digit groups: 13 digits
  // split into 4, then 9.
  std::size_t chunk = digits.size() % 9 == 0 ? 9 : digits.size() % 9;
  for (std::size_t pos = 0; pos < digits.size(); pos += chunk, chunk = 9) {
    std::uint32_t factor = 1;
    std::uint32_t value = 0;
    for (char c : digits.substr(pos, chunk)) {
      factor *= 10;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    multiply_add(limbs, factor, value);
  }
  std::string le;
  le.reserve(limbs.size() * 4 + 1);
  for (std::uint32_t limb : limbs) {
    for (int i = 0; i < 4; ++i) le += static_cast<char>((limb >> (8 * i)) & 0xFF);
  }
  // Without it, 128 would end in 0x80 and read as negative; after negation the extra byte becomes
  // sign extension that trimming removes.
  le += '\0';  // room for the sign bit
  if (negative) negate(le);
  le.resize(trim_twos_complement(le).size());
  return le;
}

}  // namespace tarnwick::persistence
