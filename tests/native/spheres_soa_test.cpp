// The sphere set's layout rules beyond what a pickle state shows (append, the moves, set-against-set), and
// every wide kernel against its scalar definition on random and adversarial data. Each wide form runs
// only where the processor has it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "check.hpp"
#include "collision/collider/spheres_soa.hpp"

using namespace tarnwick::collision;
using tarnwick::vm::Affine3f;
using tarnwick::vm::Mat3f;
using tarnwick::vm::Vec3f;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool same(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Four component arrays of n slots (a multiple of 16).
struct Soa {
  std::vector<float> x, y, z, r;
  explicit Soa(std::size_t n) : x(n), y(n), z(n), r(n) {}
  soa_kernels::View view() const { return {x.data(), y.data(), z.data(), r.data(), x.size()}; }
  soa_kernels::MutView mut() { return {x.data(), y.data(), z.data(), r.data(), x.size()}; }
  bool same_as(const Soa& o) const {
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!same(x[i], o.x[i]) || !same(y[i], o.y[i]) || !same(z[i], o.z[i]) || !same(r[i], o.r[i])) return false;
    return true;
  }
};

std::mt19937 rng(12345);
float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

// Values that stress the kernels: specials, signed zeros, huge and tiny magnitudes.
float adversarial() {
  static const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 3.0f, kInf, -kInf, kNaN, 1e30f, -1e30f, 1e-30f, 0.1f, 2.0f};
  return pool[std::uniform_int_distribution<int>(0, sizeof pool / sizeof pool[0] - 1)(rng)];
}

Soa random_soa(std::size_t n, bool specials) {
  Soa s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const bool odd = specials && uniform(0, 1) < 0.3f;
    s.x[i] = odd ? adversarial() : uniform(-10, 10);
    s.y[i] = odd ? adversarial() : uniform(-10, 10);
    s.z[i] = odd ? adversarial() : uniform(-10, 10);
    s.r[i] = odd ? adversarial() : uniform(-1, 3);
  }
  return s;
}

const WideForm kWide[] = {WideForm::W8, WideForm::W16};

// The scalar definition a wide form must reproduce: separately rounded for 8 lanes, fused for 16.
bool reference_scan(WideForm form, const soa_kernels::View& v, Vec3f c, float rho) {
  return form == WideForm::W16 ? soa_kernels::any_collides_sphere_fused_scalar(v, c, rho)
                               : soa_kernels::any_collides_sphere(WideForm::Scalar, v, c, rho);
}

void wide_scans_match_their_scalar_definitions() {
  for (WideForm form : kWide) {
    if (!wide_form_supported(form)) continue;
    // Whole random sets: the any-hit answer.
    for (int round = 0; round < 2000; ++round) {
      const Soa s = random_soa(16 * (1 + round % 4), round % 2 == 1);
      const Vec3f c{uniform(-12, 12), uniform(-12, 12), uniform(-12, 12)};
      const float rho = round % 5 == 0 ? adversarial() : uniform(0, 4);
      CHECK_EQ(soa_kernels::any_collides_sphere(form, s.view(), c, rho), reference_scan(form, s.view(), c, rho));
    }
    // One live lane among NaN-radius padding, at every position of two blocks: the per-lane answer,
    // including near and exact contacts where the two roundings may disagree with each other.
    for (int round = 0; round < 400; ++round) {
      for (std::size_t lane = 0; lane < 32; ++lane) {
        Soa s(32);
        for (std::size_t i = 0; i < 32; ++i) s.r[i] = kNaN;
        const float d = uniform(0.5f, 5.0f);
        const Vec3f dir{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        s.x[lane] = dir.x * d, s.y[lane] = dir.y * d, s.z[lane] = dir.z * d;
        const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z) * d;
        s.r[lane] = round % 7 == 0 ? adversarial() : len * uniform(0.2f, 0.8f);
        const float rho = len - s.r[lane] + (round % 3 == 0 ? 0.0f : uniform(-1e-6f, 1e-6f));
        CHECK_EQ(soa_kernels::any_collides_sphere(form, s.view(), {0, 0, 0}, rho),
                 reference_scan(form, s.view(), {0, 0, 0}, rho));
      }
    }
  }
}

void exact_contact_and_padding_never_hit() {
  for (WideForm form : {WideForm::Scalar, WideForm::W8, WideForm::W16}) {
    if (!wide_form_supported(form)) continue;
    Soa s(16);
    for (std::size_t i = 0; i < 16; ++i) s.r[i] = kNaN;
    s.x[5] = 3.0f, s.r[5] = 1.0f;
    CHECK(soa_kernels::any_collides_sphere(form, s.view(), {0, 0, 0}, 2.0f));  // 3 == 1 + 2 apart
    CHECK(!soa_kernels::any_collides_sphere(form, s.view(), {0, 0, 0}, 1.999f));
    CHECK(!soa_kernels::any_collides_sphere(form, s.view(), {0, 0, 0}, kNaN));
    CHECK(soa_kernels::any_collides_sphere(form, s.view(), {0, 0, 0}, kInf));  // reaches every finite sphere
    s.r[5] = -1.0f;  // the squared sum: -1 + 3 reaches 2
    s.x[5] = 2.0f;
    CHECK(soa_kernels::any_collides_sphere(form, s.view(), {0, 0, 0}, 3.0f));
    s.r[5] = kNaN;  // a NaN radius behaves like padding
    CHECK(!soa_kernels::any_collides_sphere(form, s.view(), {2, 0, 0}, 100.0f));
  }
}

void wide_moves_match_their_scalar_definitions() {
  for (WideForm form : kWide) {
    if (!wide_form_supported(form)) continue;
    for (int round = 0; round < 300; ++round) {
      const bool specials = round % 2 == 1;
      const Soa start = random_soa(48, specials);
      Mat3f m;
      for (auto& col : m.cols) col = {uniform(-2, 2), uniform(-2, 2), specials && round % 4 == 1 ? adversarial() : uniform(-2, 2)};
      const Vec3f t{uniform(-5, 5), adversarial(), uniform(-5, 5)};
      const float f = round % 3 == 0 ? adversarial() : uniform(-3, 3);

      Soa a = start, b = start;
      soa_kernels::translate(form, a.mut(), t);
      soa_kernels::translate(WideForm::Scalar, b.mut(), t);
      CHECK(a.same_as(b));

      a = start, b = start;
      soa_kernels::rotate_mat(form, a.mut(), m);
      if (form == WideForm::W16)
        soa_kernels::rotate_mat_fused_scalar(b.mut(), m);
      else
        soa_kernels::rotate_mat(WideForm::Scalar, b.mut(), m);
      CHECK(a.same_as(b));

      a = start, b = start;
      soa_kernels::transform(form, a.mut(), Affine3f{m, t});
      if (form == WideForm::W16)
        soa_kernels::transform_fused_scalar(b.mut(), Affine3f{m, t});
      else
        soa_kernels::transform(WideForm::Scalar, b.mut(), Affine3f{m, t});
      CHECK(a.same_as(b));

      a = start, b = start;
      soa_kernels::scale(form, a.mut(), f);
      soa_kernels::scale(WideForm::Scalar, b.mut(), f);
      CHECK(a.same_as(b));
    }
  }
}

// The separately rounded row is m2*z + (m1*y + m0*x): here the product m2*z rounds away exactly what
// the fused form keeps, so the comparisons above would catch a wide kernel that fused or reordered.
void rotation_order_is_observable() {
  Soa s(16);
  s.x[0] = 0.0f, s.y[0] = 1.0f + 0x1p-11f, s.z[0] = 1.0f + 0x1p-12f;
  const Mat3f m{{{1, 0, 0}, {-1, 0, 0}, {1.0f + 0x1p-12f, 0, 0}}};
  Soa sep = s, fused = s;
  soa_kernels::rotate_mat(WideForm::Scalar, sep.mut(), m);
  soa_kernels::rotate_mat_fused_scalar(fused.mut(), m);
  CHECK(sep.x[0] == 0.0f && fused.x[0] == 0x1p-24f);
}

void growth_padding_append_and_clear() {
  SpheresSoA a;
  CHECK_EQ(a.stride(), 0u);
  a.push({{1, 2, 3}, 0.5f});
  CHECK_EQ(a.stride(), 16u);
  CHECK(a.x()[1] == 0.0f && std::isnan(a.r()[15]));
  for (int i = 1; i < 17; ++i) a.push({{float(i), 0, 0}, 1.0f});
  CHECK_EQ(a.stride(), 32u);
  CHECK_EQ(a.size(), 17u);
  CHECK(a.x()[16] == 16.0f && a.x()[17] == 0.0f && std::isnan(a.r()[17]));

  // Reserving changes nothing visible: the first push still lays out 16 slots.
  SpheresSoA reserved = SpheresSoA::with_capacity(1000);
  CHECK_EQ(reserved.stride(), 0u);
  reserved.push({{0, 0, 0}, 1});
  CHECK_EQ(reserved.stride(), 16u);

  SpheresSoA b;
  for (int i = 0; i < 5; ++i) b.push({{0, float(i), 0}, 2.0f});
  a.append(b);
  CHECK_EQ(a.size(), 22u);
  CHECK_EQ(a.stride(), 32u);
  CHECK(a.y()[21] == 4.0f && a.r()[21] == 2.0f && std::isnan(a.r()[22]));
  CHECK(b.empty() && b.stride() == 16u && b.y()[4] == 4.0f && std::isnan(b.r()[0]));
  SpheresSoA before = a;
  a.append(b);  // an empty set changes nothing
  CHECK(abs_diff_eq(a, before, 0.0f) && a.stride() == 32u);

  const SpheresSoA sixteen = SpheresSoA::from_spheres(std::vector<Sphere>(16, Sphere{{1, 1, 1}, 1}));
  SpheresSoA grown = sixteen;
  CHECK_EQ(grown.stride(), 16u);
  grown.push({{2, 2, 2}, 1});
  CHECK(grown.stride() == 32u && grown.x()[15] == 1.0f && grown.x()[16] == 2.0f);

  a.clear();
  CHECK(a.empty() && a.stride() == 32u && a.x()[16] == 16.0f && std::isnan(a.r()[0]));
  CHECK(!a.any_collides_sphere({{16, 0, 0}, 100}));
  a.push({{7, 7, 7}, 1});
  CHECK(a.stride() == 32u && a.x()[0] == 7.0f);
}

void set_against_set_uses_live_spheres_of_the_first() {
  SpheresSoA a, b;
  a.push({{0, 0, 0}, 1});
  b.push({{5, 0, 0}, 1});
  CHECK(!a.any_collides_soa(b));
  b.push({{2, 0, 0}, 1});  // touching
  CHECK(a.any_collides_soa(b) && b.any_collides_soa(a));
  a.clear();
  CHECK(!a.any_collides_soa(b));  // cleared centres stay but never query
}

void pushes_stay_linear() {
  // Geometric reservation behind an exact stride: a million pushes finish quickly and keep the rule.
  SpheresSoA s;
  for (int i = 0; i < 1000000; ++i) s.push({{float(i), 0, 0}, 1});
  CHECK_EQ(s.stride(), 1000000u);
  CHECK(s.x()[999999] == 999999.0f);
}

void restore_checks() {
  SpheresSoA s;
  CHECK(SpheresSoA::restore({1, 2}, {1}, {1, 2}, {1, 2}, 1, &s).has_value());
  CHECK(SpheresSoA::restore({1, 2}, {1, 2}, {1, 2}, {1, 2}, 3, &s).has_value());
  // A stride that is not a multiple of 16 is kept as stored and scanned safely.
  CHECK(!SpheresSoA::restore({1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, &s).has_value());
  CHECK(s.stride() == 3u && s.size() == 2u);
  CHECK(s.any_collides_sphere({{3, 0, 0}, 0}));
  s.push({{9, 9, 9}, 1});
  s.push({{8, 8, 8}, 1});
  CHECK(s.stride() == 19u && s.x()[3] == 8.0f && std::isnan(s.r()[18]) && s.x()[18] == 0.0f);
}

void forcing_a_form() {
  CHECK(force_wide_form(WideForm::Scalar));
  CHECK(wide_form() == WideForm::Scalar);
  for (WideForm form : kWide) CHECK_EQ(force_wide_form(form), wide_form_supported(form));
  CHECK(force_wide_form(std::nullopt));
  CHECK(wide_form() == detected_wide_form());
}

}  // namespace

int main() {
  wide_scans_match_their_scalar_definitions();
  exact_contact_and_padding_never_hit();
  wide_moves_match_their_scalar_definitions();
  rotation_order_is_observable();
  growth_padding_append_and_clear();
  set_against_set_uses_live_spheres_of_the_first();
  pushes_stay_linear();
  restore_checks();
  forcing_a_form();
  std::printf("spheres_soa: detected form %d\n", static_cast<int>(detected_wide_form()));
  CHECK_MAIN_RETURN();
}
