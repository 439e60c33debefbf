// The pickle record of a collider (ColliderHelper): its members kind by kind and its sphere set. The other
// sphere sets, the mask and the bounding sphere are not stored; a restored collider rebuilds them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "collision/collider/collider.hpp"
#include "persistence/state_writer.hpp"

namespace tarnwick::collision {

std::string encode_state(const Collider& c);
void encode_state(const Collider& c, persistence::StateBuffer& out);
std::optional<std::string> decode_state(std::string_view bytes, Collider* out);

}  // namespace tarnwick::collision
