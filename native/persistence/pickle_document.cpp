#include "persistence/pickle_document.hpp"

#include <algorithm>

namespace tarnwick::persistence {
namespace {
// Deeper than anything Python's own pickler writes under its default recursion limit; the walk is
// iterative, so the limit only bounds the work, never the C stack.
constexpr std::size_t kMaxDepth = 4096;  // also named in the failure text below
}  // namespace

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
