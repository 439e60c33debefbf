#include "collision/pointcloud/capt.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "common/internal_error.hpp"
#include "common/thread_pool.hpp"

#include <unistd.h>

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
//
// The build runs in three steps. The top levels of the tree are split level by level (the nodes of one
// level in parallel) until the subtrees are small enough to be handed out as chunks. Every chunk then
// runs its subtree twice: once on a scratch copy of its points, only counting the entries of each leaf,
// and, once the exact list sizes are known and the lists allocated in one piece, again on the real points,
// writing each leaf's list at its final place. A subtree depends only on its own points, its cell and its
// candidates, so the chunks are independent and every pass gives the same tree on any number of threads.

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Below this many leaves the subtree is one chunk: splitting it further would cost more than it gains.
constexpr std::size_t kMinChunkLeaves = 4096;
constexpr std::size_t kChunksWanted = 64;

float sq(float v) { return v * v; }

struct Task {
  std::size_t begin = 0, len = 0, node = 0;
  int axis = 0;
  std::vector<Vec3f> cands;
  Vec3f lo, hi;
};

struct Params {
  float r_min_sq, r_max;
  std::size_t leaves;
  float* tests;
};

// Every query centred in a small cell with a radius of at least r_min reaches every point in it.
bool small(const Params& p, Vec3f lo, Vec3f hi) {
  return sq(hi.x - lo.x) + sq(hi.y - lo.y) + sq(hi.z - lo.z) <= p.r_min_sq;
}

struct Children {
  std::size_t n_left = 0, n_right = 0;
  Vec3f left_hi, right_lo;
};

// One internal step: orders the subrange around its median along k, stores the split value and writes the
// candidate lists of the two children to `left` and `right` (each with room for nc + len / 2 entries).
// Left: the parent's candidates, then the right half, both within r_max above the split; right: the finite
// ones of the same two sources within r_max below it.
// The median step of node i: orders the subrange around its median along k and stores the split value.
float order_and_split(const Params& P, Vec3f* first, std::size_t len, int k, std::size_t i) {
  const std::size_t mid = len / 2;
  std::nth_element(first, first + mid, first + len, [k](const Vec3f& a, const Vec3f& b) { return a[k] < b[k]; });
  float left_max = first[0][k];
  for (std::size_t p = 1; p < mid; ++p) left_max = std::max(left_max, first[p][k]);
  const float s = (left_max + first[mid][k]) * 0.5f;
  P.tests[i] = s;
  return s;
}

Children split(const Params& P, Vec3f* first, std::size_t len, int k, std::size_t i, const Vec3f* cands,
               std::size_t nc, Vec3f lo, Vec3f hi, Vec3f* left, Vec3f* right) {
  const std::size_t mid = len / 2;
  const float s = order_and_split(P, first, len, k, i);
  Children ch;
  ch.left_hi = hi;
  ch.right_lo = lo;
  ch.left_hi[k] = s;
  ch.right_lo[k] = s;
  const float reach_hi = s + P.r_max, reach_lo = s - P.r_max;
  // Every entry is written and the end advanced only past those that pass: the outcome of the test is
  // unpredictable, a branch on it would be mispredicted half the time.
  if (!small(P, lo, ch.left_hi)) {
    std::size_t n = 0;
    for (std::size_t c = 0; c < nc; ++c) {
      left[n] = cands[c];
      n += cands[c][k] <= reach_hi;
    }
    for (std::size_t p = mid; p < len; ++p) {
      left[n] = first[p];
      n += first[p][k] <= reach_hi;
    }
    ch.n_left = n;
  }
  if (!small(P, ch.right_lo, hi)) {
    std::size_t n = 0;
    for (std::size_t c = 0; c < nc; ++c) {
      right[n] = cands[c];
      n += std::isfinite(cands[c].x) & (cands[c][k] >= reach_lo);
    }
    for (std::size_t p = 0; p < mid; ++p) {
      right[n] = first[p];
      n += std::isfinite(first[p].x) & (first[p][k] >= reach_lo);
    }
    ch.n_right = n;
  }
  return ch;
}

// A growable stack of candidate lists: a node's children's lists sit above its own, and both are popped
// when the node is done. Positions are indices, so growth may move the storage.
class Arena {
 public:
  std::size_t top() const { return top_; }
  Vec3f* at(std::size_t i) { return data_.get() + i; }
  // Room for `n` more entries above the top; returns the position of the first.
  std::size_t reserve(std::size_t n) {
    if (top_ + n > cap_) {
      const std::size_t cap = std::max(top_ + n, 2 * cap_);
      auto grown = std::make_unique_for_overwrite<Vec3f[]>(cap);
      if (top_) std::memcpy(grown.get(), data_.get(), top_ * sizeof(Vec3f));
      data_ = std::move(grown);
      cap_ = cap;
    }
    return top_;
  }
  void set_top(std::size_t t) { top_ = t; }

 private:
  std::unique_ptr<Vec3f[]> data_;
  std::size_t cap_ = 0, top_ = 0;
};

// The entries a leaf stores for point p (a padding point stores none): p, its candidates unless every
// query reaching the cell reaches only p, then padding to a multiple of 8.
bool stores_candidates(const Params& P, Vec3f p, Vec3f lo, Vec3f hi) {
  float far = 0;
  for (int k = 0; k < 3; ++k) far = far + std::max(sq(lo[k] - p[k]), sq(hi[k] - p[k]));
  return !(far <= P.r_min_sq);
}

// The subtree of one chunk, counted (Fill = false: leaf sizes into `sizes`) or written (Fill = true: the
// leaf lists at their offsets in `starts`, and the leaf boxes).
template <bool Fill>
class Subtree {
 public:
  Subtree(const Params& P, Capt& tree, std::uint64_t* sizes, float* const* out) : P_(P), tree_(tree), sizes_(sizes), out_(out) {}

  // `counted` gathers the entries of every chunk; passing `limit` raises `stop`, which ends every count.
  void run(Vec3f* first, std::size_t len, int k, std::size_t i, const std::vector<Vec3f>& cands, Vec3f lo, Vec3f hi,
           std::atomic<bool>* stop, std::atomic<std::uint64_t>* counted = nullptr, std::uint64_t limit = 0) {
    stop_ = stop;
    counted_ = counted;
    limit_ = limit;
    const std::size_t at = arena_.reserve(cands.size());
    if (!cands.empty()) std::memcpy(arena_.at(at), cands.data(), cands.size() * sizeof(Vec3f));
    arena_.set_top(at + cands.size());
    build(first, len, k, i, at, cands.size(), lo, hi);
    if constexpr (!Fill) flush();
  }

 private:
  void build(Vec3f* first, std::size_t len, int k, std::size_t i, std::size_t cb, std::size_t nc, Vec3f lo,
             Vec3f hi) {
    if (len == 1) {
      const Vec3f* c = arena_.at(cb);
      return leaf(first[0], i - (P_.leaves - 1), lo, hi, [&](auto take) {
        for (std::size_t e = 0; e < nc; ++e) take(c[e]);
      });
    }
    if (!Fill && stop_->load(std::memory_order_relaxed)) return;
    if (len == 2) return leaf_pair(first, k, i, cb, nc, lo, hi);
    const std::size_t room = nc + len / 2;
    const std::size_t base = arena_.reserve(2 * room);
    const Children ch = split(P_, first, len, k, i, arena_.at(cb), nc, lo, hi, arena_.at(base), arena_.at(base + room));
    // The right list moves down next to the left one, so the stack holds only what is used.
    if (ch.n_right && ch.n_left != room)
      std::memmove(arena_.at(base + ch.n_left), arena_.at(base + room), ch.n_right * sizeof(Vec3f));
    arena_.set_top(base + ch.n_left + ch.n_right);
    const int next = (k + 1) % 3;
    const std::size_t mid = len / 2;
    build(first, mid, next, 2 * i + 1, base, ch.n_left, lo, ch.left_hi);
    build(first + mid, mid, next, 2 * i + 2, base + ch.n_left, ch.n_right, ch.right_lo, hi);
    arena_.set_top(base);
  }

  // The two leaves under node i. Counting needs only the sizes of their lists: the filters of `split` run
  // without writing anything.
  void leaf_pair(Vec3f* first, int k, std::size_t i, std::size_t cb, std::size_t nc, Vec3f lo, Vec3f hi) {
    const std::size_t j = 2 * i + 1 - (P_.leaves - 1);
    if constexpr (Fill) {
      // Filling copies the two lists through the stack, where the filters run without branches.
      const std::size_t room = nc + 1;
      const std::size_t base = arena_.reserve(2 * room);
      const Children ch = split(P_, first, 2, k, i, arena_.at(cb), nc, lo, hi, arena_.at(base), arena_.at(base + room));
      const Vec3f* l = arena_.at(base);
      const Vec3f* r = arena_.at(base + room);
      leaf(first[0], j, lo, ch.left_hi, [&](auto take) {
        for (std::size_t e = 0; e < ch.n_left; ++e) take(l[e]);
      });
      leaf(first[1], j + 1, ch.right_lo, hi, [&](auto take) {
        for (std::size_t e = 0; e < ch.n_right; ++e) take(r[e]);
      });
    } else {
      const float s = order_and_split(P_, first, 2, k, i);
      const Vec3f* c = arena_.at(cb);
      const float reach_hi = s + P_.r_max, reach_lo = s - P_.r_max;
      const Vec3f a = first[0], b = first[1];
      Vec3f left_hi = hi, right_lo = lo;
      left_hi[k] = s;
      right_lo[k] = s;
      const bool left_small = small(P_, lo, left_hi), right_small = small(P_, right_lo, hi);
      leaf(a, j, lo, left_hi, [&](auto take) {
        if (left_small) return;
        for (std::size_t e = 0; e < nc; ++e) take(c[e][k] <= reach_hi);
        take(b[k] <= reach_hi);
      });
      leaf(b, j + 1, right_lo, hi, [&](auto take) {
        if (right_small) return;
        for (std::size_t e = 0; e < nc; ++e) take(static_cast<bool>(std::isfinite(c[e].x) & (c[e][k] >= reach_lo)));
        take(static_cast<bool>(std::isfinite(a.x) & (a[k] >= reach_lo)));
      });
    }
  }

  // Leaf j holding p in the cell [lo, hi]; `each_cand(take)` calls take(c) for every candidate in order.
  template <class EachCand>
  void leaf(Vec3f p, std::size_t j, Vec3f lo, Vec3f hi, EachCand each_cand) {
    if (!std::isfinite(p.x)) {
      if constexpr (Fill) tree_.aabbs[j] = {p, p};
      else sizes_[j] = 0;
      return;
    }
    const bool with_cands = stores_candidates(P_, p, lo, hi);
    if constexpr (!Fill) {
      std::uint64_t stored = 1;
      // Counting passes the filter outcome of each candidate, or the candidate itself.
      if (with_cands) each_cand([&](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, bool>) stored += v;
        else ++stored;
      });
      const std::uint64_t padded = (stored + 7) / 8 * 8;
      sizes_[j] = padded;
      pending_ += padded;
      if (pending_ >= kFlushEntries) flush();
    } else {
      Aabb box{p, p};
      const std::size_t end = tree_.starts[j + 1];
      float* const xs = out_[0];
      float* const ys = out_[1];
      float* const zs = out_[2];
      std::size_t at = tree_.starts[j];
      xs[at] = p.x, ys[at] = p.y, zs[at] = p.z;
      ++at;
      if (with_cands) each_cand([&](const Vec3f& e) {
        if (at >= end) throw InternalError("a leaf list outgrows its count");
        box.lo = vm::f32::vmin(box.lo, e);
        box.hi = vm::f32::vmax(box.hi, e);
        xs[at] = e.x, ys[at] = e.y, zs[at] = e.z;
        ++at;
      });
      if ((at + 7) / 8 * 8 != end) throw InternalError("a leaf list differs from its count");
      for (; at < end; ++at) xs[at] = ys[at] = zs[at] = kInf;
      tree_.aabbs[j] = box;
    }
  }

  // Counts reach the shared total in batches, so a runaway chunk is stopped early without a shared write
  // per leaf.
  static constexpr std::uint64_t kFlushEntries = std::uint64_t{1} << 20;
  void flush() {
    if (counted_->fetch_add(pending_, std::memory_order_relaxed) + pending_ > limit_)
      stop_->store(true, std::memory_order_relaxed);
    pending_ = 0;
  }

  const Params& P_;
  Capt& tree_;
  std::uint64_t* sizes_;
  float* const* out_;
  Arena arena_;
  std::uint64_t pending_ = 0;
  std::atomic<bool>* stop_ = nullptr;
  std::atomic<std::uint64_t>* counted_ = nullptr;
  std::uint64_t limit_ = 0;
};

// The memory of the machine, or 0 when unknown.
std::uint64_t physical_memory() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
#endif
  return 0;
}

}  // namespace

std::uint64_t capt_bytes(std::uint64_t entries, std::uint64_t leaves) {
  return entries * 3 * sizeof(float) + leaves * (sizeof(float) + sizeof(Aabb) + sizeof(std::uint32_t));
}

AlignedFloats::AlignedFloats(std::size_t size, std::size_t alignment)
    : size_(size), alignment_(std::max(alignment, kMinAlignment)) {
  if (size_ == 0) return;
  if (size_ > std::numeric_limits<std::size_t>::max() / sizeof(float) - alignment_) throw std::bad_alloc();
  const std::size_t bytes = (size_ * sizeof(float) + alignment_ - 1) / alignment_ * alignment_;
  data_ = static_cast<float*>(::operator new(bytes, std::align_val_t(alignment_)));
}

std::optional<NewCaptError> try_with_point_radius(std::span<const Vec3f> points, float r_min, float r_max,
                                                  float r_point, Capt* out, const CaptBuildOptions& options) {
  for (const Vec3f& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return NewCaptError::NonFinite;

  const std::size_t n = points.size();
  // Every point stores at least itself and seven padding entries.
  if (static_cast<std::uint64_t>(n) > options.max_entries / 8) return NewCaptError::TooManyPoints;
  const std::size_t leaves = n <= 1 ? 1 : std::bit_ceil(n);
  Capt tree;
  tree.tests.assign(leaves - 1, kInf);
  tree.aabbs.assign(leaves, Aabb{{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}});
  tree.starts.assign(leaves + 1, 0);
  std::vector<Vec3f> work(points.begin(), points.end());
  work.resize(leaves, Vec3f{kInf, kInf, kInf});
  const Params P{r_min * r_min, r_max, leaves, tree.tests.data()};
  const unsigned workers = leaves >= 2 * kMinChunkLeaves ? std::max(options.workers, 1u) : 1u;

  // Top levels, one level at a time.
  const std::size_t chunk_len = std::max(leaves / kChunksWanted, std::min(leaves, kMinChunkLeaves));
  std::vector<Task> chunks(1);
  chunks[0] = Task{0, leaves, 0, 0, {}, {-kInf, -kInf, -kInf}, {kInf, kInf, kInf}};
  while (chunks[0].len > chunk_len) {
    std::vector<Task> next(2 * chunks.size());
    parallel_for(chunks.size(), workers, [&](std::size_t t) {
      Task& parent = chunks[t];
      const std::size_t room = parent.cands.size() + parent.len / 2;
      std::vector<Vec3f> left(room), right(room);
      const Children ch = split(P, work.data() + parent.begin, parent.len, parent.axis, parent.node, parent.cands.data(),
                                parent.cands.size(), parent.lo, parent.hi, left.data(), right.data());
      left.resize(ch.n_left);
      right.resize(ch.n_right);
      left.shrink_to_fit();
      right.shrink_to_fit();
      parent.cands = {};
      const int axis = (parent.axis + 1) % 3;
      const std::size_t mid = parent.len / 2;
      next[2 * t] = Task{parent.begin, mid, 2 * parent.node + 1, axis, std::move(left), parent.lo, ch.left_hi};
      next[2 * t + 1] = Task{parent.begin + mid, mid, 2 * parent.node + 2, axis, std::move(right), ch.right_lo, parent.hi};
    });
    chunks = std::move(next);
  }

  // Count every leaf's list on a scratch copy of each chunk's points, stopping once the limit is passed.
  std::vector<std::uint64_t> sizes(leaves, 0);
  std::atomic<std::uint64_t> counted{0};
  std::atomic<bool> stop{false};
  parallel_for(chunks.size(), workers, [&](std::size_t t) {
    if (stop.load(std::memory_order_relaxed)) return;
    const Task& c = chunks[t];
    std::vector<Vec3f> scratch(work.begin() + c.begin, work.begin() + c.begin + c.len);
    Subtree<false> counter(P, tree, sizes.data(), nullptr);
    counter.run(scratch.data(), c.len, c.axis, c.node, c.cands, c.lo, c.hi, &stop, &counted, options.max_entries);
  });
  if (stop.load()) return NewCaptError::TooManyPoints;
  std::uint64_t total = 0;
  for (std::size_t j = 0; j < leaves; ++j) {
    total += sizes[j];
    if (total > options.max_entries) return NewCaptError::TooManyPoints;
    tree.starts[j + 1] = static_cast<std::uint32_t>(total);
  }
  sizes = {};

  // A tree larger than the machine is refused here rather than met by the out-of-memory killer later.
  const std::uint64_t memory = physical_memory();
  if (memory && capt_bytes(total, leaves) > memory) throw std::bad_alloc();
  if (options.before_lists) options.before_lists(total);
  const std::size_t alignment = afforded_alignment(3);
  for (int k = 0; k < 3; ++k) tree.afforded[k] = AlignedFloats(static_cast<std::size_t>(total), alignment);

  float* const dest[3] = {tree.afforded[0].data(), tree.afforded[1].data(), tree.afforded[2].data()};
  parallel_for(chunks.size(), workers, [&](std::size_t t) {
    const Task& c = chunks[t];
    Subtree<true> filler(P, tree, nullptr, dest);
    filler.run(work.data() + c.begin, c.len, c.axis, c.node, c.cands, c.lo, c.hi, &stop);
  });

  tree.r_point = r_point;
  tree.lanes_log2 = 3;
  *out = std::move(tree);
  if (options.leaf_order) *options.leaf_order = std::move(work);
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
