// A handle to an immutable record that owns lists (polytopes, polygons, point clouds). Records never change
// after construction, so copies share one allocation: copying a shape into the shape union or into a
// collider costs a reference count, not a deep copy, and is indistinguishable from one.
#pragma once
#include <memory>
#include <utility>

namespace tarnwick::collision {

template <class D>
struct Shared {
  std::shared_ptr<const D> data;

  Shared() = default;
  explicit Shared(D d) : data(std::make_shared<const D>(std::move(d))) {}
  const D& operator*() const { return *data; }
  const D* operator->() const { return data.get(); }
};

}  // namespace tarnwick::collision
