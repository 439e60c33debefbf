// The 8-lane forms: every product and sum rounded separately, in the order of the scalar definition
// (dz*dz + (dy*dy + dx*dx) against s*s; m2*z + (m1*y + m0*x), then + t). Loads and stores are unaligned.
#include "collision/collider/spheres_soa_wide.hpp"

#ifdef TARNWICK_WIDE_KERNELS
#include <immintrin.h>

// The avx2 target is applied to each function below rather than to the whole build, so only these
// bodies may use 256-bit instructions.
#define TARNWICK_W8 __attribute__((target("avx2")))

namespace tarnwick::collision::soa_kernels {

// A touch counts as a hit. For example, centres 3 apart with r 1 and rho 2 give 9 <= 9, which is
// true.
TARNWICK_W8 bool any_collides_sphere_w8(const View& v, Vec3f c, float rho) {
  const __m256 cx = _mm256_set1_ps(c.x), cy = _mm256_set1_ps(c.y), cz = _mm256_set1_ps(c.z);
  const __m256 vrho = _mm256_set1_ps(rho);
  // The loop steps 8 lanes at a time with no scalar tail. For n = 10 the second pass reads indices
  // 8 to 15, so each array must hold n rounded up to a multiple of 8.
  for (std::size_t i = 0; i < v.n; i += 8) {
    const __m256 dx = _mm256_sub_ps(cx, _mm256_loadu_ps(v.x + i));
    const __m256 dy = _mm256_sub_ps(cy, _mm256_loadu_ps(v.y + i));
    const __m256 dz = _mm256_sub_ps(cz, _mm256_loadu_ps(v.z + i));
    const __m256 s = _mm256_add_ps(_mm256_loadu_ps(v.r + i), vrho);
    const __m256 d2 =
        _mm256_add_ps(_mm256_mul_ps(dz, dz), _mm256_add_ps(_mm256_mul_ps(dy, dy), _mm256_mul_ps(dx, dx)));
    // The ordered, non-signalling compare is false for a NaN lane. Movemask gathers the 8 sign
    // bits, so any set bit ends the scan early.
    if (_mm256_movemask_ps(_mm256_cmp_ps(d2, _mm256_mul_ps(s, s), _CMP_LE_OQ))) return true;
  }
  return false;
}

// Each block of 8 lanes is written back whole, so lanes past n are shifted along with the live
// centres, and radii are left untouched.
TARNWICK_W8 void translate_w8(const MutView& v, Vec3f t) {
  const __m256 tx = _mm256_set1_ps(t.x), ty = _mm256_set1_ps(t.y), tz = _mm256_set1_ps(t.z);
  for (std::size_t i = 0; i < v.n; i += 8) {
    _mm256_storeu_ps(v.x + i, _mm256_add_ps(_mm256_loadu_ps(v.x + i), tx));
    _mm256_storeu_ps(v.y + i, _mm256_add_ps(_mm256_loadu_ps(v.y + i), ty));
    _mm256_storeu_ps(v.z + i, _mm256_add_ps(_mm256_loadu_ps(v.z + i), tz));
  }
}

namespace {
// One output component: m2*z + (m1*y + m0*x).
TARNWICK_W8 inline __m256 row(const Mat3f& m, int k, __m256 x, __m256 y, __m256 z) {
  // The entry cols[j][k] is row k of column j, so the three calls give the three components of m
  // applied to the centre.
  const __m256 m0 = _mm256_set1_ps(m.cols[0][k]), m1 = _mm256_set1_ps(m.cols[1][k]),
               m2 = _mm256_set1_ps(m.cols[2][k]);
  return _mm256_add_ps(_mm256_mul_ps(m2, z), _mm256_add_ps(_mm256_mul_ps(m1, y), _mm256_mul_ps(m0, x)));
}
// When add_t is false no addition is made at all, so a pure rotation stores exactly the rounded
// matrix product.
TARNWICK_W8 void map_centres(const MutView& v, const Mat3f& m, Vec3f t, bool add_t) {
  const __m256 tx = _mm256_set1_ps(t.x), ty = _mm256_set1_ps(t.y), tz = _mm256_set1_ps(t.z);
  for (std::size_t i = 0; i < v.n; i += 8) {
    const __m256 x = _mm256_loadu_ps(v.x + i), y = _mm256_loadu_ps(v.y + i), z = _mm256_loadu_ps(v.z + i);
    __m256 ox = row(m, 0, x, y, z), oy = row(m, 1, x, y, z), oz = row(m, 2, x, y, z);
    if (add_t) {
      ox = _mm256_add_ps(ox, tx);
      oy = _mm256_add_ps(oy, ty);
      oz = _mm256_add_ps(oz, tz);
    }
    _mm256_storeu_ps(v.x + i, ox);
    _mm256_storeu_ps(v.y + i, oy);
    _mm256_storeu_ps(v.z + i, oz);
  }
}
}  // namespace

TARNWICK_W8 void rotate_mat_w8(const MutView& v, const Mat3f& m) { map_centres(v, m, Vec3f{0, 0, 0}, false); }
TARNWICK_W8 void transform_w8(const MutView& v, const Affine3f& a) { map_centres(v, a.m, a.t, true); }

TARNWICK_W8 void scale_w8(const MutView& v, float f) {
  const __m256 vf = _mm256_set1_ps(f);
  // Only radii are multiplied; the centres stay where they are, so each sphere grows or shrinks in
  // place rather than about the origin.
  for (std::size_t i = 0; i < v.n; i += 8) _mm256_storeu_ps(v.r + i, _mm256_mul_ps(_mm256_loadu_ps(v.r + i), vf));
}

}  // namespace tarnwick::collision::soa_kernels
#endif
