"""Calls the runtime accepts must type-check, and calls it refuses must not: checked by `mypy --strict` and
pyright in CI (this file is never imported by the test suite). A `# type: ignore[...]` below marks a call the
stubs must reject; both checkers report an ignore that is not needed, so a stub that became too loose fails."""
# pyright: reportUnnecessaryTypeIgnoreComment=true
from __future__ import annotations

import numpy as np
import numpy.typing as npt

import tarnwick as tw

points: npt.NDArray[np.float64] = np.zeros((4, 3))
vec: npt.NDArray[np.float32] = np.ones(3, dtype=np.float32)

# Arrays pass wherever the runtime reads them.
cloud = tw.Pointcloud(points, r_range=(0.0, 0.5), point_radius=0.01)
tw.Pointcloud.from_list(points, 0.01)
tw.Pointcloud.from_numpy(points)
tw.Spline(points)
tw.Polyline(points)
tw.Cuboid(vec, np.eye(3), np.full(3, 0.5))
tw.ConvexPolygon(vec, np.array([0.0, 0.0, 1.0]), np.array([[0.0, 0.0], [1.0, 0.0], [0.0, 1.0]]))
tw.ConvexPolytope([(vec, 1.0)], points)
tw.Sphere(vec, 1.0)
tw.Vec3.from_array(vec)
tw.Mat3.from_cols_array(np.arange(9.0))
tw.Mat3.from_cols_array_2d(np.eye(3))

# Affine3 takes its linear part as a Mat3, not a quaternion.
pose = tw.Affine3(translation=(1.0, 2.0, 3.0), rotation=tw.Mat3.from_rotation_z(0.5))
tw.Affine3(translation=(1.0, 2.0, 3.0), rotation=tw.Quat.from_rotation_z(0.5))  # type: ignore[arg-type]

# Bulk sphere queries: arrays in, a bool array or a bool out.
hits: npt.NDArray[np.bool_] = cloud.collides_spheres(points, 0.1, workers=-1)
any_hit: bool = tw.Collider.from_any(cloud).any_collides_spheres(points, np.full(4, 0.1))

# Return types stay precise.
moved: tw.Sphere = tw.Sphere(vec, 1.0).transformed(pose)
center: tw.Vec3 = moved.center
radius: float = moved.radius
pieces: list[tw.Sphere | tw.Capsule] = moved.stretch(vec)
not_a_vec3: tw.Vec3 = pose.matrix3  # type: ignore[assignment]
