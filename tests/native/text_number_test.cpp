// Number texts: the representation format (double and single precision), the JSON format and the debug
// format. Expected representation texts come from Python: repr(float) digits laid out positionally, and
// numpy.format_float_positional(numpy.float32(x), unique=True, trim='-') for single precision.
#include "common/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "check.hpp"

using namespace tarnwick::text;

namespace {

// Templated so one helper checks both double and float digits. The string starts with one marker
// character and substr(1) strips it, so a writer that replaced the string instead of appending
// would lose its first character and fail every case.
template <class T>
std::string repr(T v) {
  std::string s = "<";  // appending must keep what is already there
  append_repr_number(s, v);
  return s.substr(1);
}
std::string json(double v) {
  std::string s;
  append_json_number(s, v);
  return s;
}
std::string debug(double v) {
  std::string s;
  append_debug_number(s, v);
  return s;
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

void repr_double() {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {0.3333333333333333, "0.3333333333333333"},
      {0.30000000000000004, "0.30000000000000004"},
      {2.5, "2.5"},
      {-3.0, "-3"},
      {100.0, "100"},
      {1e20, "100000000000000000000"},
      {1e23, "100000000000000000000000"},
      {9007199254740993.0, "9007199254740992"},
      {1000000000000000.2, "1000000000000000.2"},
      {1.7976931348623155e+18, "1797693134862315500"},
      {123456.789, "123456.789"},
      {1e-5, "0.00001"},
      {1e-7, "0.0000001"},
      {-1.5e-10, "-0.00000000015"},
      {9.313225746154785e-10, "0.0000000009313225746154785"},
      {2.2250738585072015e-08, "0.000000022250738585072015"},
      {0.0, "0"},
      {-0.0, "-0"},
      {nan, "NaN"},
      {-nan, "NaN"},
      {inf, "inf"},
      {-inf, "-inf"},
  };
  for (const Case& c : cases) CHECK_STR(repr(c.v), c.text);

  // The extremes: every digit of the largest double and of the smallest subnormal is written out.
  CHECK_STR(repr(1.7976931348623157e308), "17976931348623157" + std::string(292, '0'));
  // The smallest subnormal's shortest digit is the single 5, placed at the 324th decimal place,
  // which is 323 zeros after the point.
  CHECK_STR(repr(-5e-324), "-0." + std::string(323, '0') + "5");
}

// Single precision uses the shortest digits for the float itself, so 0.1f prints "0.1" rather than
// its longer double expansion. 16777217.0f is 2^24 + 1, which is not representable, so it is
// stored and printed as 16777216.
void repr_float() {
  struct Case {
    float v;
    const char* text;
  };
  const Case cases[] = {
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {0.33333334f, "0.33333334"},
      {123.456f, "123.456"},
      {0.007f, "0.007"},
      {-2.75f, "-2.75"},
      {1e-7f, "0.0000001"},
      {16777217.0f, "16777216"},
      {1e10f, "10000000000"},
      {3.4028235e38f, "340282350000000000000000000000000000000"},
      {1.1754944e-38f, "0.000000000000000000000000000000000000011754944"},
      {1e-45f, "0.000000000000000000000000000000000000000000001"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const Case& c : cases) CHECK_STR(repr(c.v), c.text);
}

// Integral values gain ".0". Positional form holds from 0.00001 up to just below 1e16; outside
// that range an exponent appears with no "+" sign and no leading zeros, as in "1e-6" and "1e16".
void json_format() {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "1.0"},
      {-3.0, "-3.0"},
      {100.0, "100.0"},
      {0.5, "0.5"},
      {0.00001, "0.00001"},
      {0.000012, "0.000012"},
      {0.000009999, "9.999e-6"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {123456789012345.0, "123456789012345.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {1.2345678901234568e16, "1.2345678901234568e16"},
      {1e20, "1e20"},
      {-1.5e300, "-1.5e300"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
  };
  for (const Case& c : cases) CHECK_STR(json(c.v), c.text);
}

// Like the JSON format, but the lower switch to an exponent comes earlier: 0.0001 stays positional
// while 0.00009999 becomes "9.999e-5". It also accepts NaN and infinities.
void debug_format() {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "1.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00009999, "9.999e-5"},
      {1e-5, "1e-5"},
      {-2.5e-7, "-2.5e-7"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e100, "1e100"},
      {nan, "NaN"},
      {inf, "inf"},
      {-inf, "-inf"},
  };
  for (const Case& c : cases) CHECK_STR(debug(c.v), c.text);
}

// Requires from_chars to consume the whole text and give identical bits, so the memcmp also tells
// -0 from 0.
template <class T>
bool reads_back(const std::string& text, T v) {
  T parsed{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), parsed);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() &&
         std::memcmp(&parsed, &v, sizeof v) == 0;
}

// Random bit patterns cover every exponent; each text must read back to the same bits. The representation
// must also stay positional and write integral values without a decimal point.
void random_values_read_back() {
  // Fixed seed, so each run tests the same values. Non-finite bit patterns are skipped without
  // counting, which makes each loop test exactly 3000 finite values.
  std::mt19937_64 rng(12345);
  int tested = 0;
  while (tested < 3000) {
    const std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, 8);
    if (!std::isfinite(v)) continue;
    ++tested;
    const std::string r = repr(v);
    if (!reads_back(r, v)) ::check::fail(__FILE__, __LINE__, "repr reads back: " + r);
    CHECK(r.find('e') == std::string::npos);
    // A decimal point appears exactly when v has a fractional part.
    CHECK_EQ(r.find('.') == std::string::npos, v == std::trunc(v));
    if (!reads_back(json(v), v)) ::check::fail(__FILE__, __LINE__, "json reads back: " + json(v));
    if (!reads_back(debug(v), v)) ::check::fail(__FILE__, __LINE__, "debug reads back: " + debug(v));
  }
  tested = 0;
  while (tested < 3000) {
    // Takes the low 32 bits of the 64-bit draw as a float pattern.
    const auto bits = static_cast<std::uint32_t>(rng());
    float v;
    std::memcpy(&v, &bits, 4);
    if (!std::isfinite(v)) continue;
    ++tested;
    const std::string r = repr(v);
    if (!reads_back(r, v)) ::check::fail(__FILE__, __LINE__, "float repr reads back: " + r);
    // Single-precision digits are never longer than 9 significant digits.
    std::size_t significant = 0;
    // Signs, points and leading zeros are skipped, so "0.0012" counts 2. Integral floats are
    // exempt because they are written with trailing zeros, and the largest float prints 39 digits.
    bool leading = true;
    for (char c : r) {
      if (c < '0' || c > '9') continue;
      if (c != '0') leading = false;
      if (!leading) ++significant;
    }
    if (v != std::trunc(v)) CHECK(significant <= 9);
  }
}

}  // namespace

int main() {
  repr_double();
  repr_float();
  json_format();
  debug_format();
  random_values_read_back();
  CHECK_MAIN_RETURN();
}
