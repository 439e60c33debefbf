// The SphereCollection class as other bindings see it: a collider hands its spheres out as one and takes
// a collection's spheres in.
#pragma once
#include "bindings/mutable_class.hpp"
#include "collision/collider/spheres_soa.hpp"

namespace tarnwick::py {

// The native record of a SphereCollection instance: the set and its access flag.
using SphereCollectionRecord = Guarded<collision::SpheresSoA>;

// A new SphereCollection holding `set`.
PyObject* new_sphere_collection(collision::SpheresSoA set);
// The record of an exact SphereCollection instance, or null for any other object.
SphereCollectionRecord* sphere_collection_record(PyObject* o);

}  // namespace tarnwick::py
