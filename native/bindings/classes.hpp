// Type creation entry points of the shape, collider and curve classes.
#pragma once
#include "module/types.hpp"

namespace tarnwick::py {

PyTypeObject* create_shape_type();

}  // namespace tarnwick::py
