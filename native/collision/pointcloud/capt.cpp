#include "collision/pointcloud/capt.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "common/internal_error.hpp"

namespace tarnwick::collision {

// ---- aligned storage -------------------------------------------------------------------------------------

namespace {
// Every list is at least 32-byte aligned, so the 8-wide scans may use aligned loads even for a restored
// tree padded for fewer lanes.
constexpr std::size_t kMinAlignment = 32;
// Alignments beyond a page are refused: they would only waste memory, and from 2^61 lanes on they cannot
// even be represented.
constexpr std::uint32_t kMaxLanesLog2 = 10;
}  // namespace

AlignedFloats::AlignedFloats(std::span<const float> values, std::size_t alignment)
    : size_(values.size()), alignment_(std::max(alignment, kMinAlignment)) {
  if (size_ == 0) return;
  if (size_ > std::numeric_limits<std::size_t>::max() / sizeof(float) - alignment_) throw std::bad_alloc();
  const std::size_t bytes = (size_ * sizeof(float) + alignment_ - 1) / alignment_ * alignment_;
  data_ = static_cast<float*>(::operator new(bytes, std::align_val_t(alignment_)));
  std::memcpy(data_, values.data(), size_ * sizeof(float));
}

AlignedFloats::AlignedFloats(const AlignedFloats& other)
    : AlignedFloats(std::span<const float>(other.data_, other.size_), other.alignment_) {}

AlignedFloats& AlignedFloats::operator=(const AlignedFloats& other) {
  if (this != &other) *this = AlignedFloats(other);
  return *this;
}

AlignedFloats::AlignedFloats(AlignedFloats&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      alignment_(other.alignment_) {}

AlignedFloats& AlignedFloats::operator=(AlignedFloats&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(alignment_, other.alignment_);
  return *this;
}

AlignedFloats::~AlignedFloats() {
  if (data_) ::operator delete(data_, std::align_val_t(alignment_));
}

std::size_t afforded_alignment(std::uint32_t lanes_log2) {
  return lanes_log2 <= kMaxLanesLog2 ? std::size_t{4} << lanes_log2 : 0;
}

const char* case_name(NewCaptError e) { return e == NewCaptError::NonFinite ? "NonFinite" : "TooManyPoints"; }

// ---- construction ----------------------------------------------------------------------------------------

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::uint64_t kMaxAfforded = 4294967295u;
// The afforded arrays start with room for 100 entries per leaf, up to this many (beyond it they grow).
constexpr std::size_t kMaxInitialAfforded = std::size_t{1} << 22;

float sq(float v) { return v * v; }

class Builder {
 public:
  Builder(std::vector<Vec3f>& points, float r_min, float r_max, Capt& tree)
      : pts_(points), r_min_sq_(r_min * r_min), r_max_(r_max), tree_(tree), leaves_(points.size()) {
    const std::size_t reserve = std::min(100 * leaves_, kMaxInitialAfforded);
    for (auto& a : afforded_) a.reserve(reserve);
  }

  // Subrange [begin, begin + len) of the working copy (len a power of two), node i, split axis k, the
  // cell [lo, hi] and the candidates from outside the subtree that its leaves may have to store.
  bool build(std::size_t begin, std::size_t len, int k, std::size_t i, std::vector<Vec3f> cands, Vec3f lo,
             Vec3f hi) {
    if (len == 1) return leaf(pts_[begin], i - (leaves_ - 1), cands, lo, hi);

    const std::size_t mid = len / 2;
    Vec3f* first = pts_.data() + begin;
    std::nth_element(first, first + mid, first + len, [k](const Vec3f& a, const Vec3f& b) { return a[k] < b[k]; });
    float left_max = first[0][k];
    for (std::size_t p = 1; p < mid; ++p) left_max = std::max(left_max, first[p][k]);
    const float s = (left_max + first[mid][k]) * 0.5f;
    tree_.tests[i] = s;

    Vec3f left_hi = hi, right_lo = lo;
    left_hi[k] = s;
    right_lo[k] = s;
    const float reach_hi = s + r_max_, reach_lo = s - r_max_;

    std::vector<Vec3f> left_cands, right_cands;
    if (!small(lo, left_hi)) {
      for (const Vec3f& c : cands)
        if (c[k] <= reach_hi) left_cands.push_back(c);
      for (std::size_t p = mid; p < len; ++p)
        if (first[p][k] <= reach_hi) left_cands.push_back(first[p]);
    }
    if (!small(right_lo, hi)) {
      for (const Vec3f& c : cands)
        if (std::isfinite(c.x) && c[k] >= reach_lo) right_cands.push_back(c);
      for (std::size_t p = 0; p < mid; ++p)
        if (std::isfinite(first[p].x) && first[p][k] >= reach_lo) right_cands.push_back(first[p]);
    }
    cands = {};

    const int next = (k + 1) % 3;
    return build(begin, mid, next, 2 * i + 1, std::move(left_cands), lo, left_hi) &&
           build(begin + mid, mid, next, 2 * i + 2, std::move(right_cands), right_lo, hi);
  }

  bool too_many() const { return too_many_; }
  std::vector<float> (&afforded())[3] { return afforded_; }

 private:
  // Every query centred in a small cell with a radius of at least r_min reaches every point in it.
  bool small(Vec3f lo, Vec3f hi) const { return sq(hi.x - lo.x) + sq(hi.y - lo.y) + sq(hi.z - lo.z) <= r_min_sq_; }

  void append(Vec3f p) {
    afforded_[0].push_back(p.x);
    afforded_[1].push_back(p.y);
    afforded_[2].push_back(p.z);
  }

  bool leaf(Vec3f p, std::size_t j, const std::vector<Vec3f>& cands, Vec3f lo, Vec3f hi) {
    Aabb& box = tree_.aabbs[j];
    box = {p, p};
    const std::size_t start = afforded_[0].size();
    if (std::isfinite(p.x)) {
      append(p);
      float far = 0;
      for (int k = 0; k < 3; ++k) far = far + std::max(sq(lo[k] - p[k]), sq(hi[k] - p[k]));
      if (!(far <= r_min_sq_)) {
        // Refused before anything is appended: the list would end beyond what a start index addresses.
        if (start + (cands.size() + 8) / 8 * 8 > kMaxAfforded) {
          too_many_ = true;
          return false;
        }
        for (const Vec3f& c : cands) {
          box.lo = vm::f32::vmin(box.lo, c);
          box.hi = vm::f32::vmax(box.hi, c);
          append(c);
        }
      }
      while ((afforded_[0].size() - start) % 8 != 0) append({kInf, kInf, kInf});
    }
    const std::size_t total = afforded_[0].size();
    if (total > kMaxAfforded) {
      too_many_ = true;
      return false;
    }
    if (afforded_[1].size() != total || afforded_[2].size() != total)
      throw InternalError("afforded buffers must have equal lengths");
    if (total % 8 != 0) throw InternalError("start indices for affordance bufs must be aligned");
    tree_.starts[j + 1] = static_cast<std::uint32_t>(total);
    return true;
  }

  std::vector<Vec3f>& pts_;
  float r_min_sq_;
  float r_max_;
  Capt& tree_;
  std::size_t leaves_;
  std::vector<float> afforded_[3];
  bool too_many_ = false;
};

}  // namespace

std::optional<NewCaptError> try_with_point_radius(std::span<const Vec3f> points, float r_min, float r_max,
                                                  float r_point, Capt* out) {
  for (const Vec3f& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return NewCaptError::NonFinite;

  const std::size_t n = points.size();
  const std::size_t leaves = n <= 1 ? 1 : std::bit_ceil(n);
  Capt tree;
  tree.tests.assign(leaves - 1, kInf);
  tree.aabbs.assign(leaves, Aabb{{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}});
  tree.starts.assign(leaves + 1, 0);
  std::vector<Vec3f> work(points.begin(), points.end());
  work.resize(leaves, Vec3f{kInf, kInf, kInf});

  Builder builder(work, r_min, r_max, tree);
  if (!builder.build(0, leaves, 0, 0, {}, {-kInf, -kInf, -kInf}, {kInf, kInf, kInf}))
    return NewCaptError::TooManyPoints;
  for (int k = 0; k < 3; ++k) tree.afforded[k] = AlignedFloats(builder.afforded()[k], afforded_alignment(3));
  tree.r_point = r_point;
  tree.lanes_log2 = 3;
  *out = std::move(tree);
  return std::nullopt;
}

// ---- restored trees --------------------------------------------------------------------------------------

std::optional<std::string> check_restored(const Capt& t) {
  const std::size_t leaves = t.aabbs.size();
  if (!std::has_single_bit(leaves) || t.tests.size() != leaves - 1 || t.starts.size() != leaves + 1)
    return "point tree arrays do not fit together (" + std::to_string(t.tests.size()) + " tests, " +
           std::to_string(leaves) + " aabbs, " + std::to_string(t.starts.size()) +
           " starts; expected 2^k - 1, 2^k and 2^k + 1)";
  const std::size_t n = t.afforded[0].size();
  if (t.afforded[1].size() != n || t.afforded[2].size() != n)
    return "point tree afforded arrays differ in length (" + std::to_string(n) + ", " +
           std::to_string(t.afforded[1].size()) + ", " + std::to_string(t.afforded[2].size()) + ")";
  for (std::size_t j = 0; j < t.starts.size(); ++j) {
    const std::uint32_t s = t.starts[j];
    if (s % 8 != 0) return "point tree start " + std::to_string(s) + " is not a multiple of 8";
    if (j > 0 && s < t.starts[j - 1])
      return "point tree starts decrease (" + std::to_string(t.starts[j - 1]) + " then " + std::to_string(s) + ")";
    if (s > n)
      return "point tree start " + std::to_string(s) + " lies beyond the " + std::to_string(n) + " afforded entries";
  }
  return std::nullopt;
}

}  // namespace tarnwick::collision
