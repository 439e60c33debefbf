/*
 * Picks a kernel form once per process and implements SpheresSoA's storage and operations on top
 * of it. Each public query or move builds a View or MutView over all scan_length() slots and
 * passes it, with wide_form(), to a soa_kernels dispatcher. The dispatcher calls the 8- or 16-lane
 * kernel when built with TARNWICK_WIDE_KERNELS and otherwise runs a scalar loop. Storage keeps
 * three counts consistent: live spheres in [0, len_), padding with NaN radius up to the scan
 * length, and a pitch at least that large, so every kernel reads whole 16-slot blocks.
 * Constructors and growth write padding through reset_slots before a kernel can scan the new
 * slots.
 */
#include "collision/collider/spheres_soa.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "collision/collider/spheres_soa_wide.hpp"

namespace tarnwick::collision {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();  // bit pattern 0x7FC00000
// Rounds up to a multiple of 16: 1 becomes 16, 16 stays 16, 17 becomes 32, and 0 stays 0.
constexpr std::size_t round_up16(std::size_t n) { return (n + 15) & ~std::size_t{15}; }
// with_capacity only hints; a larger hint than this reserves no more up front.
constexpr std::size_t kMaxReservedSlots = std::size_t{1} << 24;

// Checks avx512f before avx2, so a processor with both gets the 16-lane form; without
// TARNWICK_WIDE_KERNELS the result is always Scalar, and force_wide_form then refuses both wide
// forms.
WideForm detect() {
#ifdef TARNWICK_WIDE_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return WideForm::W16;
  if (__builtin_cpu_supports("avx2")) return WideForm::W8;
#endif
  return WideForm::Scalar;
}

// -1 means nothing is forced; any other value is a WideForm that force_wide_form accepted.
int g_forced = -1;

}  // namespace

WideForm detected_wide_form() {
  // A function-local static, so detection runs on the first call only and later calls return the
  // cached form.
  static const WideForm form = detect();
  return form;
}

bool wide_form_supported(WideForm form) {
  const WideForm best = detected_wide_form();
  switch (form) {
    case WideForm::Scalar: return true;
    // The 8-lane form is allowed when the detected form is W8 or W16; W16 is allowed only when it
    // was detected itself.
    case WideForm::W8: return best == WideForm::W8 || best == WideForm::W16;
    case WideForm::W16: return best == WideForm::W16;
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

WideForm wide_form() { return g_forced < 0 ? detected_wide_form() : static_cast<WideForm>(g_forced); }

bool force_wide_form(std::optional<WideForm> form) {
  if (!form) {
    g_forced = -1;
    return true;
  }
  // A refused form leaves the previous forced setting in place.
  if (!wide_form_supported(*form)) return false;
  g_forced = static_cast<int>(*form);
  return true;
}

// ---- kernels ---------------------------------------------------------------------------------------------

namespace soa_kernels {

namespace {

// Uses the same operand order as set_sphere_overlaps, dz^2 + (dy^2 + dx^2) with separate rounding,
// so it defines the scalar and 8-lane decision; a NaN radius makes s NaN and the comparison false.
bool scalar_hit(float cx, float cy, float cz, float rho, float x, float y, float z, float r) {
  const float dx = cx - x, dy = cy - y, dz = cz - z, s = r + rho;
  return dz * dz + (dy * dy + dx * dx) <= s * s;
}
// Mirrors the 16-lane kernel's fused multiply-adds, so tests can compare that kernel's decisions
// against a scalar loop computing the same roundings.
bool fused_hit(float cx, float cy, float cz, float rho, float x, float y, float z, float r) {
  const float dx = cx - x, dy = cy - y, dz = cz - z, s = r + rho;
  return std::fma(dz, dz, std::fma(dy, dy, dx * dx)) <= s * s;
}

// Reads all three coordinates of a slot before writing any, so every output row uses the old
// centre. Fused selects fma chains matching the 16-lane kernel; otherwise it computes m2*z + (m1*y
// + m0*x) with separate roundings. The translation is added afterwards as its own rounded add.
template <bool Fused>
void map_centres_scalar(const MutView& v, const Mat3f& m, Vec3f t, bool add_t) {
  for (std::size_t i = 0; i < v.n; ++i) {
    const float x = v.x[i], y = v.y[i], z = v.z[i];
    float out[3];
    for (int k = 0; k < 3; ++k) {
      const float m0 = m.cols[0][k], m1 = m.cols[1][k], m2 = m.cols[2][k];
      out[k] = Fused ? std::fma(m2, z, std::fma(m1, y, m0 * x)) : m2 * z + (m1 * y + m0 * x);
      if (add_t) out[k] = out[k] + t[k];
    }
    v.x[i] = out[0], v.y[i] = out[1], v.z[i] = out[2];
  }
}

}  // namespace

// Runs over all v.n slots, padding included; NaN radii there never report a hit.
bool any_collides_sphere_fused_scalar(const View& v, Vec3f c, float rho) {
  for (std::size_t i = 0; i < v.n; ++i)
    if (fused_hit(c.x, c.y, c.z, rho, v.x[i], v.y[i], v.z[i], v.r[i])) return true;
  return false;
}
void rotate_mat_fused_scalar(const MutView& v, const Mat3f& m) { map_centres_scalar<true>(v, m, {}, false); }
void transform_fused_scalar(const MutView& v, const Affine3f& a) { map_centres_scalar<true>(v, a.m, a.t, true); }

// Each dispatcher falls back to the scalar loop for Scalar, and for every form when the wide
// kernels are not compiled in.
bool any_collides_sphere(WideForm form, const View& v, Vec3f c, float rho) {
#ifdef TARNWICK_WIDE_KERNELS
  if (form == WideForm::W16) return any_collides_sphere_w16(v, c, rho);
  if (form == WideForm::W8) return any_collides_sphere_w8(v, c, rho);
#else
  (void)form;
#endif
  for (std::size_t i = 0; i < v.n; ++i)
    if (scalar_hit(c.x, c.y, c.z, rho, v.x[i], v.y[i], v.z[i], v.r[i])) return true;
  return false;
}

void translate(WideForm form, const MutView& v, Vec3f t) {
#ifdef TARNWICK_WIDE_KERNELS
  if (form == WideForm::W16) return translate_w16(v, t);
  if (form == WideForm::W8) return translate_w8(v, t);
#else
  (void)form;
#endif
  // Padding centres move too; their NaN radius keeps them from ever matching.
  for (std::size_t i = 0; i < v.n; ++i) {
    v.x[i] = v.x[i] + t.x;
    v.y[i] = v.y[i] + t.y;
    v.z[i] = v.z[i] + t.z;
  }
}

void rotate_mat(WideForm form, const MutView& v, const Mat3f& m) {
#ifdef TARNWICK_WIDE_KERNELS
  if (form == WideForm::W16) return rotate_mat_w16(v, m);
  if (form == WideForm::W8) return rotate_mat_w8(v, m);
#else
  (void)form;
#endif
  map_centres_scalar<false>(v, m, {}, false);
}

void transform(WideForm form, const MutView& v, const Affine3f& a) {
#ifdef TARNWICK_WIDE_KERNELS
  if (form == WideForm::W16) return transform_w16(v, a);
  if (form == WideForm::W8) return transform_w8(v, a);
#else
  (void)form;
#endif
  map_centres_scalar<false>(v, a.m, a.t, true);
}

void scale(WideForm form, const MutView& v, float f) {
#ifdef TARNWICK_WIDE_KERNELS
  if (form == WideForm::W16) return scale_w16(v, f);
  if (form == WideForm::W8) return scale_w8(v, f);
#else
  (void)form;
#endif
  // Padding radii stay NaN, because NaN times f is NaN.
  for (std::size_t i = 0; i < v.n; ++i) v.r[i] = v.r[i] * f;
}

}  // namespace soa_kernels

// ---- storage ---------------------------------------------------------------------------------------------

SpheresSoA::SpheresSoA(const SpheresSoA& other) : stride_(other.stride_), len_(other.len_) {
  // The copy gets the tightest pitch, the scan length, rather than the source's pitch; an empty
  // source leaves the buffer null.
  const std::size_t n = other.scan_length();
  pitch_ = n;
  if (n == 0) return;
  buf_.reset(new float[4 * n]);
  std::memcpy(mx(), other.x(), n * sizeof(float));
  std::memcpy(my(), other.y(), n * sizeof(float));
  std::memcpy(mz(), other.z(), n * sizeof(float));
  std::memcpy(mr(), other.r(), n * sizeof(float));
}

SpheresSoA& SpheresSoA::operator=(const SpheresSoA& other) {
  // Builds the copy first and then move-assigns it, so an allocation failure leaves this set
  // unchanged.
  if (this != &other) *this = SpheresSoA(other);
  return *this;
}

// Leaves the source with no buffer and all counts zero, which is an empty set.
SpheresSoA::SpheresSoA(SpheresSoA&& other) noexcept
    : buf_(std::move(other.buf_)),
      pitch_(std::exchange(other.pitch_, 0)),
      stride_(std::exchange(other.stride_, 0)),
      len_(std::exchange(other.len_, 0)) {}

SpheresSoA& SpheresSoA::operator=(SpheresSoA&& other) noexcept {
  buf_ = std::move(other.buf_);
  pitch_ = std::exchange(other.pitch_, 0);
  stride_ = std::exchange(other.stride_, 0);
  len_ = std::exchange(other.len_, 0);
  return *this;
}

// New storage of `pitch` slots per component keeping the first scan_length() slots; the memory beyond is
// left unwritten until the stride reaches it.
void SpheresSoA::reallocate(std::size_t pitch) {
  // Refuses any pitch whose 4 * pitch floats would overflow a size_t byte count, before calling
  // new.
  if (pitch > std::numeric_limits<std::size_t>::max() / (4 * sizeof(float))) throw std::bad_alloc();
  std::unique_ptr<float[]> fresh(new float[4 * pitch]);
  // Callers pass a pitch of at least the scan length. Component k moves from offset k times the
  // old pitch to k times the new pitch, so each array keeps its slots while the arrays move apart.
  const std::size_t keep = scan_length();
  for (std::size_t k = 0; k < 4; ++k)
    if (keep) std::memcpy(fresh.get() + k * pitch, buf_.get() + k * pitch_, keep * sizeof(float));
  buf_ = std::move(fresh);
  pitch_ = pitch;
}

// Writes through the current pitch, so it must follow any reallocation that makes room for [from,
// to).
void SpheresSoA::reset_slots(std::size_t from, std::size_t to) {
  std::fill(mx() + from, mx() + to, 0.0f);
  std::fill(my() + from, my() + to, 0.0f);
  std::fill(mz() + from, mz() + to, 0.0f);
  std::fill(mr() + from, mr() + to, kNaN);
}

SpheresSoA SpheresSoA::with_capacity(std::size_t n) {
  SpheresSoA s;
  // Example: n = 100 reserves 112 slots per component, and n = 0 allocates nothing. The stride
  // stays 0, so no slot is scanned until a push.
  const std::size_t slots = round_up16(std::min(n, kMaxReservedSlots));
  if (slots) s.reallocate(slots);
  return s;
}

SpheresSoA SpheresSoA::from_spheres(std::span<const Sphere> spheres) {
  SpheresSoA s;
  // Example: 20 spheres give stride 32, live slots 0..19 and padding in 20..31; an empty span
  // returns a set with no buffer.
  const std::size_t n = round_up16(spheres.size());
  if (n == 0) return s;
  s.reallocate(n);
  s.stride_ = n;
  // Padding is written over the whole stride first, then the live slots are overwritten in order.
  s.reset_slots(0, n);
  for (const Sphere& sp : spheres) {
    s.mx()[s.len_] = sp.center.x;
    s.my()[s.len_] = sp.center.y;
    s.mz()[s.len_] = sp.center.z;
    s.mr()[s.len_] = sp.radius;
    ++s.len_;
  }
  return s;
}

SpheresSoA SpheresSoA::from_points(std::span<const Vec3f> points, float radius) {
  SpheresSoA s;
  const std::size_t n = round_up16(points.size());
  if (n == 0) return s;
  s.reallocate(n);
  s.stride_ = n;
  s.reset_slots(0, n);
  for (const Vec3f& p : points) {
    s.mx()[s.len_] = p.x;
    s.my()[s.len_] = p.y;
    s.mz()[s.len_] = p.z;
    s.mr()[s.len_] = radius;
    ++s.len_;
  }
  return s;
}

std::optional<std::string> SpheresSoA::restore(std::vector<float> x, std::vector<float> y, std::vector<float> z,
                                               std::vector<float> r, std::size_t len, SpheresSoA* out) {
  // The stride is taken exactly as stored and is not rounded; only the buffer is rounded up.
  const std::size_t stride = x.size();
  if (y.size() != stride || z.size() != stride || r.size() != stride)
    return "sphere set component lists differ in length (x " + std::to_string(x.size()) + ", y " +
           std::to_string(y.size()) + ", z " + std::to_string(z.size()) + ", r " + std::to_string(r.size()) + ")";
  if (len > stride)
    return "sphere set len " + std::to_string(len) + " exceeds its stride " + std::to_string(stride);
  SpheresSoA s;
  // Example: stride 20 gives a 32-slot pitch; slots 20..31 are reset to padding, and slots 0..19
  // are copied from the arrays as given, radii included.
  const std::size_t n = round_up16(stride);
  // The buffer is made while the set is still empty, so there is nothing to carry over.
  if (n) s.reallocate(n);
  s.stride_ = stride;
  s.len_ = len;
  if (n) {
    s.reset_slots(stride, n);
    std::copy(x.begin(), x.end(), s.mx());
    std::copy(y.begin(), y.end(), s.my());
    std::copy(z.begin(), z.end(), s.mz());
    std::copy(r.begin(), r.end(), s.mr());
  }
  *out = std::move(s);
  return std::nullopt;
}

void SpheresSoA::push(const Sphere& s) {
  // Growth happens only when the set is full: the stride steps by 16 and the new slots become
  // padding before the sphere is written. Example: a restored set with stride 20 and len 20 grows
  // to stride 36 and scans 48 slots, so its 32-slot pitch is reallocated to 64.
  if (len_ == stride_) {
    const std::size_t grown = stride_ + 16;
    const std::size_t scan = round_up16(grown);
    // Doubling the pitch keeps repeated pushes amortised O(1); without it, each 16-slot step would
    // copy the whole set.
    if (scan > pitch_) reallocate(std::max(scan, 2 * pitch_));
    reset_slots(stride_, scan);
    stride_ = grown;
  }
  mx()[len_] = s.center.x;
  my()[len_] = s.center.y;
  mz()[len_] = s.center.z;
  mr()[len_] = s.radius;
  ++len_;
}

// In place: the live part stays where it is, `other`'s spheres follow it, and the slots up to the new
// stride become fresh padding (centre 0, radius NaN), exactly as if the set had been laid out anew. The
// pitch grows geometrically, so appending a few spheres at a time costs what pushing them would.
void SpheresSoA::append(SpheresSoA& other) {
  const std::size_t n = len_, m = other.len_;
  if (m == 0) return;
  if (&other == this) {  // growing would move the spheres being read
    // The copy is taken from this set's current state, so a self-append doubles the live spheres
    // and empties the copy, not this set.
    SpheresSoA copy(other);
    return append(copy);
  }
  // The stride becomes the new live count rounded up to 16. Example: 5 live spheres plus 20
  // appended give stride 32, with padding in 25..31.
  const std::size_t total = round_up16(n + m);
  if (total > pitch_) reallocate(std::max(total, 2 * pitch_));
  const float* theirs[4] = {other.x(), other.y(), other.z(), other.r()};
  float* into[4] = {mx(), my(), mz(), mr()};
  for (int k = 0; k < 4; ++k) std::memcpy(into[k] + n, theirs[k], m * sizeof(float));
  reset_slots(n + m, total);
  stride_ = total;
  len_ = n + m;
  // Only the formerly live radii of other become NaN; its stride, pitch and centres stay, so it
  // becomes all padding of the same shape.
  std::fill(other.mr(), other.mr() + m, kNaN);
  other.len_ = 0;
}

void SpheresSoA::clear() {
  // Slots beyond len_ already hold NaN radii, so only the live ones need overwriting.
  if (len_) std::fill(mr(), mr() + len_, kNaN);
  len_ = 0;
}

bool SpheresSoA::any_collides_sphere(const Sphere& s) const {
  // Scans every slot up to the scan length; padding takes part but cannot match.
  return soa_kernels::any_collides_sphere(wide_form(), {x(), y(), z(), r(), scan_length()}, s.center, s.radius);
}

bool SpheresSoA::any_collides_soa(const SpheresSoA& other) const {
  // The form is read once, so a single call uses one kernel form throughout.
  const WideForm form = wide_form();
  const soa_kernels::View theirs{other.x(), other.y(), other.z(), other.r(), other.scan_length()};
  // Only this set's live spheres act as queries, each against every scanned slot of other; the
  // loop returns at the first overlap.
  for (std::size_t i = 0; i < len_; ++i)
    if (soa_kernels::any_collides_sphere(form, theirs, center(i), r()[i])) return true;
  return false;
}

void SpheresSoA::translate(Vec3f t) {
  soa_kernels::translate(wide_form(), {mx(), my(), mz(), mr(), scan_length()}, t);
}
void SpheresSoA::rotate_mat(const Mat3f& m) {
  soa_kernels::rotate_mat(wide_form(), {mx(), my(), mz(), mr(), scan_length()}, m);
}
void SpheresSoA::transform(const Affine3f& a) {
  soa_kernels::transform(wide_form(), {mx(), my(), mz(), mr(), scan_length()}, a);
}
void SpheresSoA::scale(float f) { soa_kernels::scale(wide_form(), {mx(), my(), mz(), mr(), scan_length()}, f); }

bool abs_diff_eq(const SpheresSoA& a, const SpheresSoA& b, float eps) {
  // Only live slots are compared; strides and padding may differ.
  if (a.size() != b.size()) return false;
  const float* ca[4] = {a.x(), a.y(), a.z(), a.r()};
  const float* cb[4] = {b.x(), b.y(), b.z(), b.r()};
  for (int k = 0; k < 4; ++k)
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!(std::fabs(ca[k][i] - cb[k][i]) <= eps)) return false;
  return true;
}

}  // namespace tarnwick::collision
