/*
 * Formats doubles as text: python_float_repr rebuilds Python's repr from the shortest round-trip
 * digits that std::to_chars gives, and display_float prints fixed notation. Both return fixed
 * words for NaN and the infinities.
 */
#include "persistence/float_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tarnwick::persistence {
namespace {

// Shortest digits and decimal point position: v = 0.DIGITS * 10^point.
struct Digits {
  std::string digits;
  int point;
};

Digits shortest_digits(double magnitude) {
  char buffer[32];
  // Scientific form without a precision gives the shortest digits that read back to the same
  // double: 1234.5 becomes 1.2345e+03, so digits 12345 and point 4.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  Digits out;
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits += c;
  }
  std::string_view exponent = text.substr(e + 1);
  if (exponent[0] == '+') exponent.remove_prefix(1);  // from_chars takes no plus sign
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), out.point);
  // The exponent counts from after the first digit; point counts from before it.
  ++out.point;
  return out;
}

const char* special_text(double v, const char* nan_text) {
  if (std::isnan(v)) return nan_text;
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  return nullptr;
}

}  // namespace

std::string python_float_repr(double v) {
  if (const char* special = special_text(v, "nan")) return special;
  const Digits d = shortest_digits(std::fabs(v));
  std::string out = std::signbit(v) ? "-" : "";
  // Exponent form is used when the exponent d.point - 1 is below -4 or at least 16: 1e16 has point
  // 17 and prints 1e+16.
  if (d.point <= -4 || d.point > 16) {
    out += d.digits[0];
    if (d.digits.size() > 1) out.append(1, '.').append(d.digits, 1);
    const int exponent = d.point - 1;
    out += exponent < 0 ? "e-" : "e+";
    const std::string exponent_digits = std::to_string(std::abs(exponent));
    // Exponents are padded to two digits, giving 1e-05.
    if (exponent_digits.size() < 2) out += '0';
    return out + exponent_digits;
  }
  if (d.point <= 0) return out + "0." + std::string(static_cast<std::size_t>(-d.point), '0') + d.digits;
  const auto point = static_cast<std::size_t>(d.point);
  // Integral values keep .0: 100.0 has digits 1 and point 3, and prints 100.0; 0.0 and -0.0 come
  // out as 0.0 and -0.0.
  if (point >= d.digits.size()) return out + d.digits + std::string(point - d.digits.size(), '0') + ".0";
  return out + d.digits.substr(0, point) + "." + d.digits.substr(point);
}

std::string display_float(double v) {
  if (const char* special = special_text(v, "NaN")) return special;
  char buffer[400];  // fixed notation of the smallest subnormal needs about 330 characters
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  std::string out(buffer, result.ptr);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

}  // namespace tarnwick::persistence
