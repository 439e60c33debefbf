// The collision-affording point tree: a balanced k-d tree over the points whose every leaf stores, besides
// its own point, copies of all points close enough to the leaf's cell that a query centred in the cell
// could touch them. A sphere query descends without backtracking and ends with one scan of one short list.
//
// The tree is implicit: split values of the internal nodes in complete-binary-tree order (children of i at
// 2i + 1 and 2i + 2), axes x, y, z by depth, so descent needs no per-node axis. Leaf lists are
// structure-of-arrays, 32-byte aligned and padded with +inf to multiples of 8, so an 8-wide compare scans
// them with aligned loads and no tail; a padding entry is never within any finite radius.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "collision/shapes.hpp"

namespace tarnwick::collision {

// A float array on an over-aligned allocation; copies keep the alignment.
class AlignedFloats {
 public:
  AlignedFloats() = default;
  AlignedFloats(std::span<const float> values, std::size_t alignment);
  // Room for `size` values, left uninitialised: the caller writes every one before it is read.
  AlignedFloats(std::size_t size, std::size_t alignment);
  AlignedFloats(const AlignedFloats& other);
  AlignedFloats& operator=(const AlignedFloats& other);
  AlignedFloats(AlignedFloats&& other) noexcept;
  AlignedFloats& operator=(AlignedFloats&& other) noexcept;
  ~AlignedFloats();

  const float* data() const { return data_; }
  float* data() { return data_; }
  std::size_t size() const { return size_; }
  std::size_t alignment() const { return alignment_; }

 private:
  float* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t alignment_ = 32;
};

struct Aabb {
  Vec3f lo, hi;  // inclusive
};

struct Capt {
  std::vector<float> tests;            // L - 1 split values
  std::vector<Aabb> aabbs;             // L leaf boxes
  std::vector<std::uint32_t> starts;   // L + 1 offsets into `afforded`, multiples of 8
  AlignedFloats afforded[3];           // x, y, z of every leaf's list
  float r_point = 0.0f;                // added to every query radius
  std::uint32_t lanes_log2 = 3;        // lists are padded for 2^lanes_log2 lanes
};

enum class NewCaptError { TooManyPoints, NonFinite };
const char* case_name(NewCaptError e);

// The most list entries a u32 start index can address.
inline constexpr std::uint64_t kMaxAffordedEntries = 4294967295u;

struct CaptBuildOptions {
  // More list entries than this fail with TooManyPoints (tests lower it to reach the failure cheaply).
  std::uint64_t max_entries = kMaxAffordedEntries;
  // Threads of the module's pool the build may use (1: the calling thread only).
  unsigned workers = 1;
  // Called once the exact list sizes are known and before any list memory is allocated, with the total
  // number of list entries; it may throw to stop the build.
  std::function<void(std::uint64_t entries)> before_lists;
  // When set, receives the working copy of the points in leaf order (the n real points first, then the
  // padding): a spatially coherent order for other structures over the same points.
  std::vector<Vec3f>* leaf_order = nullptr;
};

// Bytes of a finished tree with `entries` list entries and `leaves` leaves.
std::uint64_t capt_bytes(std::uint64_t entries, std::uint64_t leaves);

// Builds the tree for query radii in [r_min, r_max] (plus r_point). Fails with NonFinite before allocating
// anything when a coordinate is infinite or NaN. The lists are counted before they are filled: a tree
// beyond `max_entries` fails with TooManyPoints, and one larger than the machine's memory throws
// std::bad_alloc, before any list memory is allocated. Independent subtrees are built on up to
// `options.workers` threads; the result does not depend on the number of threads.
std::optional<NewCaptError> try_with_point_radius(std::span<const Vec3f> points, float r_min, float r_max,
                                                  float r_point, Capt* out, const CaptBuildOptions& options = {});

// The alignment of the afforded arrays of a tree padded for 2^lanes_log2 lanes (4 * 2^lanes_log2 bytes),
// or 0 when no allocation could honour it.
std::size_t afforded_alignment(std::uint32_t lanes_log2);
// Checks that a restored tree's indices stay inside its arrays (sizes 2^k - 1, 2^k and 2^k + 1; leaf
// ranges increasing multiples of 8 within the afforded arrays); the description of the first violation.
std::optional<std::string> check_restored(const Capt& tree);

// Some stored point lies within r + r_point of c.
bool capt_collides(const Capt& tree, Vec3f c, float r);
// Eight spheres at once: true when any lane collides. Throws InternalError for a tree padded for fewer
// than 8 lanes.
bool capt_collides8(const Capt& tree, const float (&cx)[8], const float (&cy)[8], const float (&cz)[8],
                    const float (&r)[8]);

}  // namespace tarnwick::collision
