// The pickle record of a sphere set (Helper): the four component arrays at full stride, padding included,
// and the live count. A restored set whose arrays disagree in length or whose count exceeds the stride is
// a decoding failure, so no later scan can index outside its storage.
#pragma once
#include "collision/collider/spheres_soa.hpp"
#include "persistence/state_reader.hpp"
#include "persistence/state_writer.hpp"

namespace tarnwick::collision {

void write_record(persistence::StateWriter& w, const SpheresSoA& s);
void read_record(persistence::Node n, SpheresSoA* out);

}  // namespace tarnwick::collision
