// Curve scalar helpers the Python surface reaches only through rounding: the instruction-level clamp must
// agree to the bit with its plain definition (NaN passes through, a tie keeps the argument, signed zeros
// survive), and the segment selection must keep NaN and out-of-range parameters inside the point list.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "check.hpp"
#include "common/internal_error.hpp"
#include "curves/curve.hpp"

using namespace tarnwick;

namespace {

// Every comparison with NaN is false, so a NaN t falls through and is returned; a t equal to a
// bound is returned itself, so clamp(-0.0, 0.0, 1.0) gives -0.0.
float reference_clamp(float t, float lo, float hi) { return t < lo ? lo : (t > hi ? hi : t); }
// Compares raw bits so that 0.0 and -0.0 differ and NaN matches NaN with the same payload, which
// == cannot express.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

void clamp_matches_its_definition() {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float denorm = std::numeric_limits<float>::denorm_min();
  const float values[] = {nan, -nan, inf, -inf, 0.0f, -0.0f, denorm, -denorm, 1.0f, -1.0f, 0.5f, 2.0f, 1e30f};
  // Ranges include signed-zero bounds, a single point and infinite bounds, where a tie decides
  // which zero comes back.
  const float ranges[][2] = {{0.0f, 1.0f}, {-0.0f, 0.0f}, {0.0f, 0.0f}, {-inf, inf}, {-1.0f, 2.0f}, {1.0f, 1.0f}};
  for (const auto& r : ranges)
    for (float t : values) CHECK(same_bits(curves::clamp(t, r[0], r[1]), reference_clamp(t, r[0], r[1])));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  for (int i = 0; i < 100000; ++i) {
    const float t = u(rng), a = u(rng), b = u(rng);
    // fmin and fmax order the bounds, so every random range is non-empty.
    const float lo = std::fmin(a, b), hi = std::fmax(a, b);
    CHECK(same_bits(curves::clamp(t, lo, hi), reference_clamp(t, lo, hi)));
  }
}

void checked_clamp_refuses_empty_ranges() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A reversed range and a NaN at either bound make empty ranges; each must throw InternalError,
  // while lo == hi is accepted.
  const float empty[][2] = {{1.0f, 0.0f}, {nan, 1.0f}, {0.0f, nan}};
  for (const auto& r : empty) {
    bool threw = false;
    try {
      curves::clamp_checked(0.5f, r[0], r[1]);
    } catch (const InternalError&) {
      threw = true;
    }
    CHECK(threw);
  }
  CHECK(curves::clamp_checked(7.0f, 2.0f, 2.0f) == 2.0f);
}

// With n points there are n - 1 segments: t = 7 with 5 points clamps to segment 3 at s = 1, and t
// = 0.5 with 3 points lands on the middle vertex, reported as the start of segment 1.
void segment_selection_stays_in_range() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto nan_seg = curves::segment_at(nan, 5);
  CHECK(nan_seg.i == 0 && std::isnan(nan_seg.s));
  auto last = curves::segment_at(7.0f, 5);
  CHECK(last.i == 3 && last.s == 1.0f);
  auto first = curves::segment_at(-std::numeric_limits<float>::infinity(), 5);
  CHECK(first.i == 0 && first.s == 0.0f);
  auto two = curves::segment_at(1.0f, 2);
  CHECK(two.i == 0 && two.s == 1.0f);
  auto vertex = curves::segment_at(0.5f, 3);
  CHECK(vertex.i == 1 && vertex.s == 0.0f);
}

}  // namespace

int main() {
  clamp_matches_its_definition();
  checked_clamp_refuses_empty_ranges();
  segment_selection_stays_in_range();
  CHECK_MAIN_RETURN();
}
