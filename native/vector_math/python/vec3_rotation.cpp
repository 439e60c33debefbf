// Vec3 methods built on the rotation classes.
#include "vector_math/python/classes.hpp"

namespace tarnwick::py {

std::vector<MethodEntry> vec3_extra_methods() { return {}; }

}  // namespace tarnwick::py
