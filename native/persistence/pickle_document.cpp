#include "persistence/pickle_document.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

namespace tarnwick::persistence {
namespace {
// Deeper than anything Python's own pickler writes under its default recursion limit; the walk is
// iterative, so the limit only bounds the work, never the C stack.
constexpr std::size_t kMaxDepth = 4096;  // also named in the failure text below
}  // namespace

void PackedReals::push(double v) {
  if (!wide_) {
    // Finite doubles beyond the float range have no float to compare with (and converting them
    // would be undefined); everything else narrows, and keeps its place only if it widens back to
    // the same bits (which also keeps -0.0 and NaN payloads apart).
    if (!(std::isfinite(v) && std::fabs(v) > FLT_MAX)) {
      const float f = static_cast<float>(v);
      if (std::bit_cast<std::uint64_t>(static_cast<double>(f)) == std::bit_cast<std::uint64_t>(v)) {
        narrow_values_.push_back(f);
        return;
      }
    }
    wide_values_.assign(narrow_values_.begin(), narrow_values_.end());
    narrow_values_ = {};
    wide_ = true;
  }
  wide_values_.push_back(v);
}

std::optional<std::string> Document::check_tree(std::uint64_t weight_limit) const {
  enum : std::uint8_t { kUnseen, kOnPath, kDone };
  std::vector<std::uint8_t> state(slots_.size(), kUnseen);
  std::vector<std::uint64_t> weight(slots_.size(), 0);
  struct Frame {
    NodeId id;
    std::size_t next;
    std::uint64_t weight;
  };
  std::vector<Frame> path;
  std::uint64_t root_weight = 0;

  // Weights saturate just past the limit, so sums cannot overflow however often a value is shared.
  auto credit = [&](std::uint64_t w) {
    std::uint64_t& total = path.empty() ? root_weight : path.back().weight;
    total = std::min(total + w, weight_limit + 1);
  };
  auto visit = [&](NodeId id) -> const char* {
    const Slot& slot = slots_[id];
    if (slot.kind == Kind::Global) return "unresolved global reference";
    if (!is_container(slot.kind)) {
      const bool has_text = slot.kind == Kind::Str || slot.kind == Kind::Bytes || slot.kind == Kind::BigInt;
      credit(1 + (has_text ? std::min<std::uint64_t>(slot.text.length, weight_limit) : 0));
      return nullptr;
    }
    if (state[id] == kOnPath) return "recursive structure found";
    if (state[id] == kDone) {
      credit(weight[id]);
      return nullptr;
    }
    if (path.size() == kMaxDepth) return "invalid value: nesting deeper than 4096 levels";
    if (const PackedReals* packed = packed_of(id)) {  // a leaf list: the list plus one per element
      state[id] = kDone;
      weight[id] = std::min<std::uint64_t>(1 + packed->size(), weight_limit + 1);
      credit(weight[id]);
      return nullptr;
    }
    state[id] = kOnPath;
    path.push_back({id, 0, 1});
    return nullptr;
  };

  if (const char* failure = visit(root_)) return failure;
  while (!path.empty()) {
    Frame& top = path.back();
    const std::vector<NodeId>& items = children_[slots_[top.id].children];
    if (top.next < items.size()) {
      if (const char* failure = visit(items[top.next++])) return failure;
      continue;
    }
    const Frame done = top;
    path.pop_back();
    state[done.id] = kDone;
    weight[done.id] = done.weight;
    credit(done.weight);
  }
  if (root_weight > weight_limit) return "invalid value: shared references expand the data too much";
  return std::nullopt;
}

}  // namespace tarnwick::persistence
