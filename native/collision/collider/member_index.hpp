// The member index of one collider kind: a search structure over the bounding spheres of its members, so a
// query visits only the members near it instead of scanning every member sphere.
//
// Finite member spheres are copied into runs of 16 entries. Most of them sit in sorted runs: the members
// are split in halves at the median centre along the widest axis, recursively, down to single runs, and
// that binary tree of boxes is kept over the runs. Members appended since the last build sit in tail runs
// in insertion order, each run with its own box. A query walks the tree, checks the tail runs, and tests
// the members of every run it reaches. When the tail grows past a fraction of the sorted part the whole
// index is rebuilt, so appending costs amortised O(log n) and a query scans at most that fraction of the
// members unsorted.
//
// A box holds the centres of its members (lo, hi per axis) and the largest |radius| among them. A box
// rejects a query sphere (q, rho) when gz^2 + (gy^2 + gx^2) > (maxr + |rho|)^2, evaluated in single
// precision, where g is the gap from q to the box per axis. Round-to-nearest is monotone and every gap is
// at most the matching |q - c| the member rule computes, with the same evaluation order, so a box rejects
// only when no member inside can pass the member rule: the tree changes which members are looked at,
// never a decision, and needs no safety margin. A NaN anywhere makes the comparison false (not rejected).
//
// Members whose sphere has a NaN or infinite component never enter the runs; they are listed apart and
// always tested.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collision/collider/spheres_soa.hpp"

namespace tarnwick::collision {

// Whether two spheres overlap by the member rule: |c - c_i|^2 <= (r + r_i)^2, summed dz^2 + (dy^2 + dx^2)
// with separately rounded operations.
inline bool set_sphere_overlaps(const Sphere& member, const Sphere& q) {
  const float dx = q.center.x - member.center.x, dy = q.center.y - member.center.y,
              dz = q.center.z - member.center.z, s = member.radius + q.radius;
  return dz * dz + (dy * dy + dx * dx) <= s * s;
}

// A box of member centres with the largest |radius| among those members.
struct IndexBox {
  float lx, ly, lz, r, hx, hy, hz, unused;

  static IndexBox of(const Sphere& s);
  void grow(const IndexBox& b);
  // Whether no member inside can overlap (q, rho) by the member rule; `rho_abs` is |rho|.
  [[gnu::always_inline]] bool rejects(const Sphere& q, float rho_abs) const {
    const float qx = q.center.x, qy = q.center.y, qz = q.center.z;
    const float gx = qx < lx ? lx - qx : (qx > hx ? qx - hx : 0.0f);
    const float gy = qy < ly ? ly - qy : (qy > hy ? qy - hy : 0.0f);
    const float gz = qz < lz ? lz - qz : (qz > hz ? qz - hz : 0.0f);
    const float reach = r + rho_abs;
    return gz * gz + (gy * gy + gx * gx) > reach * reach;
  }
};

class MemberIndex {
 public:
  static constexpr std::size_t kRun = 16;

  // Takes in the members appended to `set` since the last call (the first call takes all of them). The
  // members already taken in must not have changed; a set that shrank is taken in anew.
  void catch_up(const SpheresSoA& set);
  // Members taken in so far.
  std::size_t seen() const { return seen_; }

  // Visits members against the query sphere q. With `skip_far`, `test(i)` runs for every finite member whose
  // sphere passes the member rule and for every non-finite member. Without it (the kind-level rule), when
  // some finite member passes, `test(i)` runs for every member i < seen(); otherwise only for the
  // non-finite ones. Returns true as soon as a test does.
  template <class Test>
  bool visit(const Sphere& q, bool skip_far, Test&& test) const;

 private:
  // kRun entries, one cache line per component; padding entries have NaN radius.
  struct alignas(64) Run {
    float x[kRun], y[kRun], z[kRun], r[kRun];
  };
  // A tree node: both children's boxes in one cache line, each child a node index or ~run.
  struct alignas(64) Node {
    IndexBox box[2];
    std::int32_t child[2];
  };

  // Bits of the entries of run `run` whose sphere passes the member rule against q.
  unsigned run_hits(std::size_t run, const Sphere& q) const {
    const Run& e = runs_[run];
    unsigned bits = 0;
    const float qx = q.center.x, qy = q.center.y, qz = q.center.z, qr = q.radius;
    for (std::size_t k = 0; k < kRun; ++k) {
      const float dx = qx - e.x[k], dy = qy - e.y[k], dz = qz - e.z[k], s = e.r[k] + qr;
      bits |= static_cast<unsigned>(dz * dz + (dy * dy + dx * dx) <= s * s) << k;
    }
    return bits;
  }
  // Runs `hit(slot)` for some finite member overlapping q by the member rule, every one of them unless a
  // call returns true (then true).
  template <class Hit>
  bool each_overlapping(const Sphere& q, Hit&& hit) const;
  void rebuild(const SpheresSoA& set);
  void append_entry(const Sphere& s, std::uint32_t slot);
  void reset();

  std::vector<Run> runs_;               // sorted runs [0, sorted_runs_), then tail runs in insertion order
  std::vector<IndexBox> run_box_;       // one box per run
  std::vector<std::uint32_t> slot_;     // the member slot of every entry
  std::size_t entries_end_ = 0;         // one past the last used entry (the last tail run may be partial)
  std::vector<Node> nodes_;             // the tree over the sorted runs, root first, when there are two or more
  IndexBox sorted_box_{};               // around the sorted runs
  std::size_t sorted_runs_ = 0;
  IndexBox whole_{};                    // around every finite member, when there is one
  std::vector<std::uint32_t> nonfinite_;
  std::size_t seen_ = 0;
};

template <class Hit>
bool MemberIndex::each_overlapping(const Sphere& q, Hit&& hit) const {
  if (entries_end_ == 0) return false;
  const float rho_abs = q.radius < 0 ? -q.radius : q.radius;
  if (whole_.rejects(q, rho_abs)) return false;
  auto run = [&](std::size_t r) {
    unsigned bits = run_hits(r, q);
    while (bits) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(bits));
      bits &= bits - 1;
      if (hit(slot_[r * kRun + k])) return true;
    }
    return false;
  };
  if (sorted_runs_ == 1) {
    if (run(0)) return true;
  } else if (sorted_runs_ > 1 && !sorted_box_.rejects(q, rho_abs)) {
    // Depth-first; a child's box is tested before it is pushed. The tree is balanced (depth about log2 of
    // the run count, at most 31), and each step pushes at most one entry more than it pops.
    std::int32_t stack[64];
    std::size_t top = 0;
    stack[top++] = 0;
    while (top) {
      const Node& node = nodes_[static_cast<std::size_t>(stack[--top])];
      for (int side = 1; side >= 0; --side) {
        if (node.box[side].rejects(q, rho_abs)) continue;
        const std::int32_t c = node.child[side];
        if (c >= 0)
          stack[top++] = c;
        else if (run(static_cast<std::size_t>(~c)))
          return true;
      }
    }
  }
  for (std::size_t r = sorted_runs_; r < runs_.size(); ++r)
    if (!run_box_[r].rejects(q, rho_abs) && run(r)) return true;
  return false;
}

template <class Test>
bool MemberIndex::visit(const Sphere& q, bool skip_far, Test&& test) const {
  if (skip_far) {
    if (each_overlapping(q, test)) return true;
  } else if (each_overlapping(q, [](std::size_t) { return true; })) {
    for (std::size_t i = 0; i < seen_; ++i)
      if (test(i)) return true;
    return false;
  }
  for (std::uint32_t i : nonfinite_)
    if (test(i)) return true;
  return false;
}

}  // namespace tarnwick::collision
