// Sphere queries of the point tree: one descent, one box rejection, one scan of the leaf's list. The list
// scans run eight entries per step (two 4-wide halves on the x86-64 baseline, the plain loop elsewhere);
// each entry's squared distance is ((x - cx)^2 + (y - cy)^2) + (z - cz)^2 either way, so every form gives
// the same answer.
#include <bit>

#include "collision/pointcloud/capt.hpp"
#include "common/internal_error.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::collision {

namespace {

// Leaf j of the descent for centre c: equality goes right. The levels split x, y, z in turn, so three
// levels per step name their axes directly and each level is one load, one compare and one add.
std::size_t descend(const Capt& t, float cx, float cy, float cz) {
  const float* tests = t.tests.data();
  const std::size_t internal = t.tests.size();
  const int depth = std::countr_one(internal);
  std::size_t i = 0;
  int d = 0;
  for (; d + 3 <= depth; d += 3) {
    i = 2 * i + 1 + (cx >= tests[i] ? 1 : 0);
    i = 2 * i + 1 + (cy >= tests[i] ? 1 : 0);
    i = 2 * i + 1 + (cz >= tests[i] ? 1 : 0);
  }
  if (d < depth) i = 2 * i + 1 + (cx >= tests[i] ? 1 : 0), ++d;
  if (d < depth) i = 2 * i + 1 + (cy >= tests[i] ? 1 : 0);
  return i - internal;
}

// Some entry of [begin, end) lies within squared distance rr of c. Both bounds are multiples of 8 and the
// lists are 32-byte aligned.
bool scan(const Capt& t, std::size_t begin, std::size_t end, float cx, float cy, float cz, float rr) {
  const float* xs = t.afforded[0].data();
  const float* ys = t.afforded[1].data();
  const float* zs = t.afforded[2].data();
#if defined(__SSE2__)
  const __m128 vx = _mm_set1_ps(cx), vy = _mm_set1_ps(cy), vz = _mm_set1_ps(cz), vrr = _mm_set1_ps(rr);
  // Lists are short: the hit masks of up to four blocks are gathered before one branch asks about them.
  for (std::size_t i = begin; i < end;) {
    const std::size_t stop = end - i > 32 ? i + 32 : end;
    __m128 hits = _mm_setzero_ps();
    for (; i < stop; i += 4) {
      const __m128 dx = _mm_sub_ps(_mm_load_ps(xs + i), vx);
      const __m128 dy = _mm_sub_ps(_mm_load_ps(ys + i), vy);
      const __m128 dz = _mm_sub_ps(_mm_load_ps(zs + i), vz);
      const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
      hits = _mm_or_ps(hits, _mm_cmple_ps(d2, vrr));
    }
    if (_mm_movemask_ps(hits)) return true;
  }
#else
  for (std::size_t i = begin; i < end; ++i) {
    const float dx = xs[i] - cx, dy = ys[i] - cy, dz = zs[i] - cz;
    if (dx * dx + dy * dy + dz * dz <= rr) return true;
  }
#endif
  return false;
}

float clamp_to(float c, float lo, float hi) { return c < lo ? lo : (c > hi ? hi : c); }

}  // namespace

bool capt_collides(const Capt& t, Vec3f c, float r) {
  const std::size_t j = descend(t, c.x, c.y, c.z);
  const Aabb& b = t.aabbs[j];
  const float px = clamp_to(c.x, b.lo.x, b.hi.x), py = clamp_to(c.y, b.lo.y, b.hi.y),
              pz = clamp_to(c.z, b.lo.z, b.hi.z);
  const float rr = (r + t.r_point) * (r + t.r_point);
  const float dx = c.x - px, dy = c.y - py, dz = c.z - pz;
  if (rr < dx * dx + dy * dy + dz * dz) return false;
  return scan(t, t.starts[j], t.starts[j + 1], c.x, c.y, c.z, rr);
}

bool capt_collides8(const Capt& t, const float (&cx)[8], const float (&cy)[8], const float (&cz)[8],
                    const float (&r)[8]) {
  if (t.lanes_log2 < 3) throw InternalError("CAPT must be constructed with at least 8 lanes for f32x8 queries");
  float rad[8];
  for (int l = 0; l < 8; ++l) rad[l] = r[l] + t.r_point;

  // The eight descents advance level by level, so each level issues eight independent loads.
  const float* tests = t.tests.data();
  const std::size_t internal = t.tests.size();
  const int depth = std::countr_one(internal);
  const float* axis[3] = {cx, cy, cz};
  std::size_t leaf[8] = {};
  for (int d = 0; d < depth; ++d) {
    const float* c = axis[d % 3];
    for (int l = 0; l < 8; ++l) leaf[l] = 2 * leaf[l] + 1 + (c[l] >= tests[leaf[l]] ? 1 : 0);
  }
  for (std::size_t& j : leaf) j -= internal;

  // The box of each query sphere against its leaf's box (not the exact distance).
  unsigned pass = 0;
  for (int l = 0; l < 8; ++l) {
    const Aabb& b = t.aabbs[leaf[l]];
    const bool in = b.lo.x - rad[l] <= cx[l] && cx[l] - rad[l] <= b.hi.x && b.lo.y - rad[l] <= cy[l] &&
                    cy[l] - rad[l] <= b.hi.y && b.lo.z - rad[l] <= cz[l] && cz[l] - rad[l] <= b.hi.z;
    pass |= static_cast<unsigned>(in) << l;
  }
  if (!pass) return false;
  // Every passing lane's list is requested before the first is scanned, so their misses overlap.
  for (int l = 0; l < 8; ++l) {
    if (!(pass >> l & 1)) continue;
    const std::uint32_t at = t.starts[leaf[l]];
    for (const AlignedFloats& a : t.afforded) __builtin_prefetch(a.data() + at);
  }
  for (int l = 0; l < 8; ++l) {
    if (!(pass >> l & 1)) continue;
    if (scan(t, t.starts[leaf[l]], t.starts[leaf[l] + 1], cx[l], cy[l], cz[l], rad[l] * rad[l])) return true;
  }
  return false;
}

}  // namespace tarnwick::collision
