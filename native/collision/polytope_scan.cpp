#include "collision/polytope_scan.hpp"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::collision {

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
}  // namespace

bool some_plane_separates_scalar(const Plane* planes, std::size_t plane_count, const Vec3f* vertices,
                                 std::size_t vertex_count) {
  for (std::size_t i = 0; i < plane_count; ++i) {
    const Plane& pl = planes[i];
    float lo = kInf;
    for (std::size_t k = 0; k < vertex_count; ++k) {
      const float p = vm::f32::dot(pl.normal, vertices[k]);
      if (p < lo) lo = p;
    }
    if (lo > pl.d) return true;
  }
  return false;
}

#if defined(__SSE2__)

namespace {

// Four planes as lanes: normal components and offsets. Missing planes are a zero normal with an infinite
// offset, which nothing exceeds.
struct Lanes {
  __m128 nx, ny, nz, d;
};
Lanes load_planes(const Plane* planes, std::size_t count) {
  static_assert(sizeof(Plane) == 4 * sizeof(float));
  __m128 r[4];
  for (std::size_t k = 0; k < 4; ++k)
    r[k] = k < count ? _mm_loadu_ps(&planes[k].normal.x) : _mm_set_ps(kInf, 0.0f, 0.0f, 0.0f);
  _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
  return {r[0], r[1], r[2], r[3]};
}

// n.v per lane as (nx x + ny y) + nz z; the minimum keeps the accumulator when the product is NaN.
inline __m128 lower(const Lanes& l, __m128 x, __m128 y, __m128 z, __m128 lo) {
  const __m128 p = _mm_add_ps(_mm_add_ps(_mm_mul_ps(l.nx, x), _mm_mul_ps(l.ny, y)), _mm_mul_ps(l.nz, z));
  return _mm_min_ps(p, lo);
}

}  // namespace

bool some_plane_separates_w4(const Plane* planes, std::size_t plane_count, const Vec3f* vertices,
                             std::size_t vertex_count) {
  const __m128 inf = _mm_set1_ps(kInf);
  std::size_t i = 0;
  // Two groups per pass: the minimum is a dependency chain, and two of them overlap.
  for (; i + 4 < plane_count; i += 8) {
    const Lanes a = load_planes(planes + i, 4);
    const Lanes b = load_planes(planes + i + 4, plane_count - i - 4);
    __m128 lo_a = inf, lo_b = inf;
    for (std::size_t k = 0; k < vertex_count; ++k) {
      const __m128 x = _mm_set1_ps(vertices[k].x), y = _mm_set1_ps(vertices[k].y), z = _mm_set1_ps(vertices[k].z);
      lo_a = lower(a, x, y, z, lo_a);
      lo_b = lower(b, x, y, z, lo_b);
    }
    if (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(lo_a, a.d), _mm_cmpgt_ps(lo_b, b.d)))) return true;
  }
  if (i < plane_count) {
    const Lanes a = load_planes(planes + i, plane_count - i);
    __m128 lo = inf;
    for (std::size_t k = 0; k < vertex_count; ++k)
      lo = lower(a, _mm_set1_ps(vertices[k].x), _mm_set1_ps(vertices[k].y), _mm_set1_ps(vertices[k].z), lo);
    if (_mm_movemask_ps(_mm_cmpgt_ps(lo, a.d))) return true;
  }
  return false;
}

#endif

}  // namespace tarnwick::collision
