#include "collision/collider/member_index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace tarnwick::collision {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The tail is rebuilt into the sorted part once it holds more than kTailRuns runs and more than the sorted
// runs divided by kTailShare: appends then cost amortised O(log n) and a query scans at most about an
// eighth of the members unsorted.
constexpr std::size_t kTailRuns = 4;
constexpr std::size_t kTailShare = 8;

bool finite(const Sphere& s) {
  return std::isfinite(s.center.x) && std::isfinite(s.center.y) && std::isfinite(s.center.z) &&
         std::isfinite(s.radius);
}

}  // namespace

IndexBox IndexBox::of(const Sphere& s) {
  const float a = std::fabs(s.radius);
  return {s.center.x, s.center.y, s.center.z, a, s.center.x, s.center.y, s.center.z, 0.0f};
}

void IndexBox::grow(const IndexBox& b) {
  lx = std::min(lx, b.lx), ly = std::min(ly, b.ly), lz = std::min(lz, b.lz);
  hx = std::max(hx, b.hx), hy = std::max(hy, b.hy), hz = std::max(hz, b.hz);
  r = std::max(r, b.r);
}

void MemberIndex::reset() { *this = MemberIndex{}; }

void MemberIndex::append_entry(const Sphere& s, std::uint32_t slot) {
  const std::size_t e = entries_end_++;
  const std::size_t run = e / kRun, k = e % kRun;
  const IndexBox b = IndexBox::of(s);
  if (k == 0) {
    Run fresh;
    std::fill(std::begin(fresh.x), std::end(fresh.x), 0.0f);
    std::fill(std::begin(fresh.y), std::end(fresh.y), 0.0f);
    std::fill(std::begin(fresh.z), std::end(fresh.z), 0.0f);
    std::fill(std::begin(fresh.r), std::end(fresh.r), kNaN);
    runs_.push_back(fresh);
    run_box_.push_back(b);
    slot_.resize(slot_.size() + kRun, 0);
  } else {
    run_box_[run].grow(b);
  }
  Run& into = runs_[run];
  into.x[k] = s.center.x, into.y[k] = s.center.y, into.z[k] = s.center.z, into.r[k] = s.radius;
  slot_[e] = slot;
  if (e == 0)
    whole_ = b;
  else
    whole_.grow(b);
}

void MemberIndex::catch_up(const SpheresSoA& set) {
  const std::size_t n = set.size();
  if (n < seen_) reset();
  if (n == seen_) return;
  const std::size_t tail_runs = (n - seen_ + kRun - 1) / kRun + (runs_.size() - sorted_runs_);
  if (tail_runs > kTailRuns && tail_runs > sorted_runs_ / kTailShare) return rebuild(set);
  for (std::size_t i = seen_; i < n; ++i) {
    const Sphere s = set.slot(i);
    if (finite(s))
      append_entry(s, static_cast<std::uint32_t>(i));
    else
      nonfinite_.push_back(static_cast<std::uint32_t>(i));
  }
  seen_ = n;
}

// Every finite member placed anew: the members split recursively in halves (by run count) at the median
// centre along the widest axis of their centres, the runs read off in that order, and each node's two
// boxes taken from its children.
void MemberIndex::rebuild(const SpheresSoA& set) {
  reset();
  const std::size_t n = set.size();
  if (n > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  std::vector<std::uint32_t> order;
  order.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (finite(set.slot(i)))
      order.push_back(static_cast<std::uint32_t>(i));
    else
      nonfinite_.push_back(static_cast<std::uint32_t>(i));
  }
  const std::size_t m = order.size();
  const std::size_t run_count = (m + kRun - 1) / kRun;
  if (run_count > 1) {
    nodes_.resize(run_count - 1);
    std::size_t next = 0;
    // Node for runs [r0, r1), numbered in preorder; a single run is ~run.
    auto split = [&](auto&& self, std::size_t r0, std::size_t r1) -> std::int32_t {
      if (r1 - r0 == 1) return ~static_cast<std::int32_t>(r0);
      const std::size_t at = next++;
      const std::size_t b = r0 * kRun, e = std::min(r1 * kRun, m);
      float lo[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
      for (std::size_t k = b; k < e; ++k) {
        const Vec3f c = set.center(order[k]);
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
      }
      int axis = 0;
      for (int a = 1; a < 3; ++a)
        if (static_cast<double>(hi[a]) - lo[a] > static_cast<double>(hi[axis]) - lo[axis]) axis = a;
      const std::size_t rm = r0 + (r1 - r0) / 2;
      auto at_ = [](std::size_t k) { return static_cast<std::ptrdiff_t>(k); };
      std::nth_element(order.begin() + at_(b), order.begin() + at_(rm * kRun), order.begin() + at_(e),
                       [&](std::uint32_t i, std::uint32_t j) {
                         const float ci = set.center(i)[axis], cj = set.center(j)[axis];
                         return ci < cj || (ci == cj && i < j);
                       });
      const std::int32_t left = self(self, r0, rm);
      const std::int32_t right = self(self, rm, r1);
      nodes_[at].child[0] = left, nodes_[at].child[1] = right;
      return static_cast<std::int32_t>(at);
    };
    split(split, 0, run_count);
  }
  for (std::uint32_t slot : order) append_entry(set.slot(slot), slot);
  sorted_runs_ = runs_.size();
  // Later members start a tail run of their own: the tree's boxes are not grown after the build.
  entries_end_ = sorted_runs_ * kRun;
  if (sorted_runs_ > 0) sorted_box_ = whole_;
  // Children come after their parent in preorder, so a backward pass finds every child's box ready.
  for (std::size_t i = nodes_.size(); i-- > 0;) {
    Node& node = nodes_[i];
    for (int side = 0; side < 2; ++side) {
      const std::int32_t c = node.child[side];
      if (c < 0) {
        node.box[side] = run_box_[static_cast<std::size_t>(~c)];
      } else {
        const Node& below = nodes_[static_cast<std::size_t>(c)];
        node.box[side] = below.box[0];
        node.box[side].grow(below.box[1]);
      }
    }
  }
  seen_ = n;
}

}  // namespace tarnwick::collision
