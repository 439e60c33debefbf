// A set of single-precision spheres stored as four component arrays (x, y, z, r) of one common stride,
// the buffer every wide overlap scan runs on. The stride is the length of each component array as the
// pickle state shows it: it grows by exactly 16 slots whenever a push finds the set full, and slots from
// `size()` up to the stride are padding whose radius is NaN, so no comparison against them can succeed
// and the scans run over whole 8- or 16-lane blocks without masks or tails.
//
// How the memory behind the stride is reserved is not observable: the components sit `pitch_` floats
// apart, and the pitch grows geometrically, so pushing n spheres costs O(n) however the stride steps.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "collision/shapes.hpp"

namespace tarnwick::collision {

// The scan and move kernels: separately rounded 8-lane operations (AVX2), fused 16-lane ones (AVX-512F),
// or their scalar definition.
enum class WideForm : unsigned char { Scalar, W8, W16 };

// The form the processor offers (16 lanes, else 8, else scalar), detected once and cached.
WideForm detected_wide_form();
// The form the scans and moves use: the detected one unless a test forced another.
WideForm wide_form();
bool wide_form_supported(WideForm form);
// Test and benchmark switch: forces `form` (refused, returning false, when the processor lacks it);
// nullopt returns to the detected form.
bool force_wide_form(std::optional<WideForm> form);

class SpheresSoA {
 public:
  SpheresSoA() = default;
  SpheresSoA(const SpheresSoA& other);
  SpheresSoA& operator=(const SpheresSoA& other);
  SpheresSoA(SpheresSoA&& other) noexcept;
  SpheresSoA& operator=(SpheresSoA&& other) noexcept;
  ~SpheresSoA() = default;

  // Empty (stride 0); `n` only reserves memory for later pushes.
  static SpheresSoA with_capacity(std::size_t n);
  // The spheres in order, stride rounded up to 16.
  static SpheresSoA from_spheres(std::span<const Sphere> spheres);
  // Each point as a sphere of radius `radius`: the same set as pushing them one by one.
  static SpheresSoA from_points(std::span<const Vec3f> points, float radius);
  // A restored set: four component arrays of one length (the stride) and the live count. Returns the
  // description of the inconsistency when the arrays disagree or `len` exceeds the stride.
  static std::optional<std::string> restore(std::vector<float> x, std::vector<float> y, std::vector<float> z,
                                            std::vector<float> r, std::size_t len, SpheresSoA* out);

  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  std::size_t stride() const { return stride_; }
  const float* x() const { return buf_.get(); }
  const float* y() const { return buf_.get() + pitch_; }
  const float* z() const { return buf_.get() + 2 * pitch_; }
  const float* r() const { return buf_.get() + 3 * pitch_; }
  // Slot i < stride(), live or padding.
  Sphere slot(std::size_t i) const { return Sphere{{x()[i], y()[i], z()[i]}, r()[i]}; }
  Vec3f center(std::size_t i) const { return {x()[i], y()[i], z()[i]}; }

  void push(const Sphere& s);
  // Moves every live sphere of `other` after this set's own and leaves `other` empty (its stride and
  // centres kept, its formerly live radii NaN). Nothing changes when `other` is empty.
  void append(SpheresSoA& other);
  // No live sphere; stride, buffer and centres kept, radii NaN.
  void clear();

  // Some slot overlaps the sphere (touching counts; NaN radii never overlap).
  bool any_collides_sphere(const Sphere& s) const;
  // Some live sphere of this set overlaps some slot of `other`.
  bool any_collides_soa(const SpheresSoA& other) const;

  // Centres of every slot move, radii stay; `scale` multiplies every radius, centres stay.
  void translate(Vec3f t);
  void rotate_mat(const Mat3f& m);
  void transform(const Affine3f& a);
  void scale(float f);

 private:
  float* mx() { return buf_.get(); }
  float* my() { return buf_.get() + pitch_; }
  float* mz() { return buf_.get() + 2 * pitch_; }
  float* mr() { return buf_.get() + 3 * pitch_; }
  // Slots the kernels visit: the stride rounded up to whole 16-lane blocks. Slots beyond the stride hold
  // NaN radii (a restored stride need not be a multiple of 16).
  std::size_t scan_length() const { return (stride_ + 15) & ~std::size_t{15}; }
  void reallocate(std::size_t pitch);
  // Slots [from, to) become fresh padding: centre 0, radius NaN.
  void reset_slots(std::size_t from, std::size_t to);

  std::unique_ptr<float[]> buf_;
  std::size_t pitch_ = 0;   // distance between the component arrays, a multiple of 16, >= scan_length()
  std::size_t stride_ = 0;  // length of each component array as stored
  std::size_t len_ = 0;     // live spheres, in slots [0, len_)
};

// Tolerance equality of the live spheres: equal counts and every |a - b| <= eps in x, y, z, r.
bool abs_diff_eq(const SpheresSoA& a, const SpheresSoA& b, float eps);

// The scalar definitions of the two wide forms, and the form-specific kernels (for tests and benchmarks;
// the wide ones may only run where wide_form_supported says so). `n` is a multiple of 16.
namespace soa_kernels {
struct View {
  const float *x, *y, *z, *r;
  std::size_t n;
};
struct MutView {
  float *x, *y, *z, *r;
  std::size_t n;
};
bool any_collides_sphere(WideForm form, const View& v, Vec3f c, float rho);
// The fused scalar definition (what the 16-lane form computes); WideForm::Scalar is the separately
// rounded one.
bool any_collides_sphere_fused_scalar(const View& v, Vec3f c, float rho);
void translate(WideForm form, const MutView& v, Vec3f t);
void rotate_mat(WideForm form, const MutView& v, const Mat3f& m);
void transform(WideForm form, const MutView& v, const Affine3f& a);
void scale(WideForm form, const MutView& v, float f);
void rotate_mat_fused_scalar(const MutView& v, const Mat3f& m);
void transform_fused_scalar(const MutView& v, const Affine3f& a);
}  // namespace soa_kernels

}  // namespace tarnwick::collision
