#include "common/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tarnwick::text {
namespace {

// A finite number as sign, significant digits d1 d2 ... dn and exponent e, meaning d1.d2...dn * 10^e.
struct Decimal {
  bool negative = false;
  int ndigits = 0;
  int exponent = 0;
  char digits[24];
};

template <class T>
Decimal shortest_decimal(T v) {
  // Scientific shortest output is "[-]d[.ddd]e(+|-)xx"; at most 24 characters for a double.
  char buf[32];
  const char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  const char* p = buf;
  Decimal d;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; *p != 'e'; ++p)
    if (*p != '.') d.digits[d.ndigits++] = *p;
  ++p;
  const bool negative_exponent = *p++ == '-';
  int e = 0;
  for (; p < end; ++p) e = e * 10 + (*p - '0');
  d.exponent = negative_exponent ? -e : e;
  while (d.ndigits > 1 && d.digits[d.ndigits - 1] == '0') --d.ndigits;
  return d;
}

// Longest plain text: "-0." + 323 zeros + 17 digits for the smallest subnormal, or 309 integer digits + ".0".
constexpr std::size_t plain_capacity = 352;

char* write_plain(char* o, const Decimal& d, bool keep_point_zero) {
  if (d.negative) *o++ = '-';
  const int point = d.exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    *o++ = '0';
    *o++ = '.';
    std::memset(o, '0', static_cast<std::size_t>(-point));
    o += -point;
    std::memcpy(o, d.digits, static_cast<std::size_t>(d.ndigits));
    return o + d.ndigits;
  }
  if (point >= d.ndigits) {
    std::memcpy(o, d.digits, static_cast<std::size_t>(d.ndigits));
    o += d.ndigits;
    std::memset(o, '0', static_cast<std::size_t>(point - d.ndigits));
    o += point - d.ndigits;
    if (keep_point_zero) {
      *o++ = '.';
      *o++ = '0';
    }
    return o;
  }
  std::memcpy(o, d.digits, static_cast<std::size_t>(point));
  o += point;
  *o++ = '.';
  std::memcpy(o, d.digits + point, static_cast<std::size_t>(d.ndigits - point));
  return o + (d.ndigits - point);
}

char* write_exponent(char* o, const Decimal& d) {
  if (d.negative) *o++ = '-';
  *o++ = d.digits[0];
  if (d.ndigits > 1) {
    *o++ = '.';
    std::memcpy(o, d.digits + 1, static_cast<std::size_t>(d.ndigits - 1));
    o += d.ndigits - 1;
  }
  *o++ = 'e';
  return std::to_chars(o, o + 8, d.exponent).ptr;
}

// Returns true (and appends) when `v` is NaN or infinite.
bool append_non_finite(std::string& out, double v) {
  if (std::isnan(v)) {
    out.append("NaN");
    return true;
  }
  if (std::isinf(v)) {
    out.append(v < 0 ? "-inf" : "inf");
    return true;
  }
  return false;
}

template <class T>
void append_repr(std::string& out, T v) {
  if (append_non_finite(out, static_cast<double>(v))) return;
  char buf[plain_capacity];
  const char* end = write_plain(buf, shortest_decimal(v), false);
  out.append(buf, static_cast<std::size_t>(end - buf));
}

}  // namespace

void append_repr_number(std::string& out, double v) { append_repr(out, v); }
void append_repr_number(std::string& out, float v) { append_repr(out, v); }

void append_json_number(std::string& out, double v) {
  // JSON has no spelling for these; writing null keeps the text valid should a caller forget to check.
  if (!std::isfinite(v)) {
    out.append("null");
    return;
  }
  const Decimal d = shortest_decimal(v);
  const int kk = d.exponent + 1;
  char buf[plain_capacity];
  // Zero has exponent 0 and so takes the plain branch.
  const char* end = (kk > -5 && kk <= 16) ? write_plain(buf, d, true) : write_exponent(buf, d);
  out.append(buf, static_cast<std::size_t>(end - buf));
}

void append_debug_number(std::string& out, double v) {
  if (append_non_finite(out, v)) return;
  const Decimal d = shortest_decimal(v);
  // |v| < 1e-4 exactly when the leading digit sits at 10^-5 or below; zero has exponent 0.
  const bool exponent_form = d.exponent <= -5 || d.exponent >= 16;
  char buf[plain_capacity];
  const char* end = exponent_form ? write_exponent(buf, d) : write_plain(buf, d, true);
  out.append(buf, static_cast<std::size_t>(end - buf));
}

}  // namespace tarnwick::text
