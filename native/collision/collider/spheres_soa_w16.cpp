// The 16-lane forms: squared distances and matrix rows through fused multiply-adds
// (fma(dz, dz, fma(dy, dy, dx*dx)) against s*s; fma(m2, z, fma(m1, y, m0*x)), then + t).
#include "collision/collider/spheres_soa_wide.hpp"

#ifdef TARNWICK_WIDE_KERNELS
#include <immintrin.h>

// Enables AVX-512F only for the functions it marks, so these kernels may run only where
// wide_form_supported(WideForm::W16) holds.
#define TARNWICK_W16 __attribute__((target("avx512f")))

namespace tarnwick::collision::soa_kernels {

// Steps 16 slots at a time with no tail, relying on v.n being a multiple of 16. The fma order
// matches fused_hit, and the ordered <= comparison is false for NaN, so padding never hits.
// Returns at the first block with any mask bit set.
TARNWICK_W16 bool any_collides_sphere_w16(const View& v, Vec3f c, float rho) {
  const __m512 cx = _mm512_set1_ps(c.x), cy = _mm512_set1_ps(c.y), cz = _mm512_set1_ps(c.z);
  const __m512 vrho = _mm512_set1_ps(rho);
  for (std::size_t i = 0; i < v.n; i += 16) {
    const __m512 dx = _mm512_sub_ps(cx, _mm512_loadu_ps(v.x + i));
    const __m512 dy = _mm512_sub_ps(cy, _mm512_loadu_ps(v.y + i));
    const __m512 dz = _mm512_sub_ps(cz, _mm512_loadu_ps(v.z + i));
    const __m512 s = _mm512_add_ps(_mm512_loadu_ps(v.r + i), vrho);
    const __m512 d2 = _mm512_fmadd_ps(dz, dz, _mm512_fmadd_ps(dy, dy, _mm512_mul_ps(dx, dx)));
    if (_mm512_cmp_ps_mask(d2, _mm512_mul_ps(s, s), _CMP_LE_OQ)) return true;
  }
  return false;
}

// Radii are left untouched; padding centres move like live ones.
TARNWICK_W16 void translate_w16(const MutView& v, Vec3f t) {
  const __m512 tx = _mm512_set1_ps(t.x), ty = _mm512_set1_ps(t.y), tz = _mm512_set1_ps(t.z);
  for (std::size_t i = 0; i < v.n; i += 16) {
    _mm512_storeu_ps(v.x + i, _mm512_add_ps(_mm512_loadu_ps(v.x + i), tx));
    _mm512_storeu_ps(v.y + i, _mm512_add_ps(_mm512_loadu_ps(v.y + i), ty));
    _mm512_storeu_ps(v.z + i, _mm512_add_ps(_mm512_loadu_ps(v.z + i), tz));
  }
}

namespace {
// Computes output component k from row k of the matrix as fma(m2, z, fma(m1, y, m0*x)), the order
// map_centres_scalar<true> reproduces.
TARNWICK_W16 inline __m512 row(const Mat3f& m, int k, __m512 x, __m512 y, __m512 z) {
  const __m512 m0 = _mm512_set1_ps(m.cols[0][k]), m1 = _mm512_set1_ps(m.cols[1][k]),
               m2 = _mm512_set1_ps(m.cols[2][k]);
  return _mm512_fmadd_ps(m2, z, _mm512_fmadd_ps(m1, y, _mm512_mul_ps(m0, x)));
}
// Loads x, y and z of a block before storing any, so every row uses the old centre; the
// translation is a separate rounded add.
TARNWICK_W16 void map_centres(const MutView& v, const Mat3f& m, Vec3f t, bool add_t) {
  const __m512 tx = _mm512_set1_ps(t.x), ty = _mm512_set1_ps(t.y), tz = _mm512_set1_ps(t.z);
  for (std::size_t i = 0; i < v.n; i += 16) {
    const __m512 x = _mm512_loadu_ps(v.x + i), y = _mm512_loadu_ps(v.y + i), z = _mm512_loadu_ps(v.z + i);
    __m512 ox = row(m, 0, x, y, z), oy = row(m, 1, x, y, z), oz = row(m, 2, x, y, z);
    if (add_t) {
      ox = _mm512_add_ps(ox, tx);
      oy = _mm512_add_ps(oy, ty);
      oz = _mm512_add_ps(oz, tz);
    }
    _mm512_storeu_ps(v.x + i, ox);
    _mm512_storeu_ps(v.y + i, oy);
    _mm512_storeu_ps(v.z + i, oz);
  }
}
}  // namespace

TARNWICK_W16 void rotate_mat_w16(const MutView& v, const Mat3f& m) { map_centres(v, m, Vec3f{0, 0, 0}, false); }
TARNWICK_W16 void transform_w16(const MutView& v, const Affine3f& a) { map_centres(v, a.m, a.t, true); }

// Padding radii remain NaN after the multiply.
TARNWICK_W16 void scale_w16(const MutView& v, float f) {
  const __m512 vf = _mm512_set1_ps(f);
  for (std::size_t i = 0; i < v.n; i += 16)
    _mm512_storeu_ps(v.r + i, _mm512_mul_ps(_mm512_loadu_ps(v.r + i), vf));
}

}  // namespace tarnwick::collision::soa_kernels
#endif
