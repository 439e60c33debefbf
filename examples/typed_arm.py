"""A robot arm against a scanned table scene, fully typed (CI checks it with `mypy --strict` and pyright).

A synthetic depth camera scans a table with a box, a bottle and a ball on it (a `Pointcloud`); the fixed parts
of the cell (floor, pedestal, wall, shelf) are gathered in a `Collider`. A 6-link arm of capsules and boxes is
posed by forward kinematics (`Quat`, `Affine3`), approximated by spheres, and random configurations are
checked with the bulk sphere queries. A tool path along a `Spline` is checked the same way.

    python examples/typed_arm.py [points] [configurations]

docs/robotics.md walks through the same steps; benchmarks/bench_robotics.py and docs/make_robotics_figure.py
import this module.
"""
from __future__ import annotations

import math
import sys
import time
from dataclasses import dataclass
from typing import Union

import numpy as np
import numpy.typing as npt

import tarnwick as tw

FloatArray = npt.NDArray[np.float64]
Link = Union[tw.Capsule, tw.Cuboid]

POINT_RADIUS = 0.005  # metres: the scan's noise, so a point stands for a small ball
CAMERA = np.array([1.7, -0.4, 0.55])
TARGET = np.array([0.6, 0.0, -0.15])

# Boxes of the scanned scene as (min corner, max corner): table top and the objects on it.
TABLE_TOP = (np.array([0.30, -0.50, -0.09]), np.array([1.10, 0.50, -0.05]))
BOX = (np.array([0.45, -0.30, -0.05]), np.array([0.60, -0.12, 0.10]))
BOTTLE = (np.array([0.72, 0.18, -0.05]), 0.04, 0.20)  # base centre, radius, height
BALL = (np.array([0.88, -0.22, 0.01]), 0.06)


def _ray_box(origin: FloatArray, dirs: FloatArray, lo: FloatArray, hi: FloatArray) -> FloatArray:
    """Distance along each unit ray to an axis-aligned box (inf where it misses)."""
    with np.errstate(divide="ignore", invalid="ignore"):
        t1 = (lo - origin) / dirs
        t2 = (hi - origin) / dirs
    near = np.nanmax(np.minimum(t1, t2), axis=1)
    far = np.nanmin(np.maximum(t1, t2), axis=1)
    return np.where((near <= far) & (far > 0), near, np.inf)


def _ray_sphere(origin: FloatArray, dirs: FloatArray, center: FloatArray, radius: float) -> FloatArray:
    oc = origin - center
    b = dirs @ oc
    disc = b * b - (oc @ oc - radius * radius)
    t = -b - np.sqrt(np.maximum(disc, 0.0))
    return np.where((disc >= 0) & (t > 0), t, np.inf)


def _ray_bottle(origin: FloatArray, dirs: FloatArray) -> FloatArray:
    base, radius, height = BOTTLE
    o = origin[:2] - base[:2]
    d = dirs[:, :2]
    a = np.einsum("ij,ij->i", d, d)
    b = d @ o
    disc = b * b - a * (o @ o - radius * radius)
    with np.errstate(divide="ignore", invalid="ignore"):
        t = (-b - np.sqrt(np.maximum(disc, 0.0))) / a
    z = origin[2] + t * dirs[:, 2]
    return np.where((disc >= 0) & (t > 0) & (z >= base[2]) & (z <= base[2] + height), t, np.inf)


def table_scan(n_points: int, seed: int = 0) -> FloatArray:
    """About `n_points` (N, 3) points of a depth camera looking at the table, with 2 mm noise along each ray."""
    rng = np.random.default_rng(seed)
    forward = (TARGET - CAMERA) / np.linalg.norm(TARGET - CAMERA)
    right = np.cross(forward, [0.0, 0.0, 1.0])
    right /= np.linalg.norm(right)
    up = np.cross(right, forward)
    side = int(math.sqrt(n_points * 1.8)) + 1  # a little over half of the rays land on the scene
    u, v = np.meshgrid(np.linspace(-0.45, 0.45, side), np.linspace(-0.3, 0.3, side))
    dirs = forward + u.reshape(-1, 1) * right + v.reshape(-1, 1) * up
    dirs /= np.linalg.norm(dirs, axis=1, keepdims=True)
    hits = np.stack([
        _ray_box(CAMERA, dirs, *TABLE_TOP), _ray_box(CAMERA, dirs, *BOX),
        _ray_bottle(CAMERA, dirs), _ray_sphere(CAMERA, dirs, *BALL),
    ]).min(axis=0)
    seen = np.isfinite(hits)
    depth = hits[seen] + rng.normal(0.0, 0.002, seen.sum())
    points: FloatArray = CAMERA + dirs[seen] * depth[:, None]
    return points[:n_points]


def cell_obstacles() -> tw.Collider:
    """The fixed parts of the cell: floor (a solid half-space), pedestal, back wall and a shelf."""
    world = tw.Collider()
    world.add(tw.Plane(normal=(0, 0, 1), d=-0.70))
    world.add(tw.Cylinder(p1=(0, 0, -0.70), p2=(0, 0, -0.10), radius=0.10))
    world.add(tw.Cuboid.from_aabb((-0.45, -0.8, -0.7), (-0.40, 0.8, 0.9)))
    world.add(tw.Cuboid.from_aabb((0.30, 0.35, 0.45), (0.70, 0.60, 0.48)))
    return world


@dataclass(frozen=True)
class Joint:
    offset: tuple[float, float, float]  # from the previous frame, in that frame (metres)
    axis: tuple[float, float, float]  # rotation axis in the joint's frame
    link: Link  # the link's shape in the joint's frame


ARM: tuple[Joint, ...] = (
    Joint((0, 0, 0.0), (0, 0, 1), tw.Capsule((0, 0, 0.0), (0, 0, 0.16), 0.06)),
    Joint((0, 0, 0.16), (0, 1, 0), tw.Capsule((0, 0, 0.0), (0, 0, 0.42), 0.05)),
    Joint((0, 0, 0.42), (0, 1, 0), tw.Capsule((0, 0, 0.0), (0, 0, 0.38), 0.04)),
    Joint((0, 0, 0.38), (0, 0, 1), tw.Cuboid.from_aabb((-0.04, -0.04, 0.0), (0.04, 0.04, 0.10))),
    Joint((0, 0, 0.10), (0, 1, 0), tw.Capsule((0, 0, 0.0), (0, 0, 0.08), 0.035)),
    Joint((0, 0, 0.08), (0, 0, 1), tw.Cuboid.from_aabb((-0.06, -0.02, 0.0), (0.06, 0.02, 0.10))),
)
LIMITS = np.array([[-math.pi, math.pi], [-2.0, 2.0], [-2.5, 2.5], [-math.pi, math.pi], [-2.0, 2.0],
                   [-math.pi, math.pi]])


def forward_kinematics(q: npt.ArrayLike) -> list[tw.Affine3]:
    """World pose of every joint frame for joint angles `q` (radians)."""
    pose = tw.Affine3.IDENTITY
    poses: list[tw.Affine3] = []
    for joint, angle in zip(ARM, np.asarray(q, dtype=float)):
        step = tw.Affine3.from_rotation_translation(tw.Quat.from_axis_angle(joint.axis, float(angle)), joint.offset)
        pose = pose * step
        poses.append(pose)
    return poses


def posed_links(q: npt.ArrayLike) -> list[Link]:
    """The arm's shapes in the world for joint angles `q` (rigid maps: radii and half extents are kept)."""
    return [joint.link.transformed(pose) for joint, pose in zip(ARM, forward_kinematics(q))]


def _link_spheres(link: Link) -> tuple[FloatArray, FloatArray]:
    """Spheres on a line through the link, in its own frame, that together cover it (a little larger)."""
    if isinstance(link, tw.Capsule):
        ends = np.array([link.p1.to_list(), link.p2.to_list()])
        count = max(2, math.ceil(link.length() / link.radius) + 1)
        gap = link.length() / (count - 1) / 2  # farthest a point of the axis is from a centre
        radius = math.hypot(link.radius, gap)
    else:
        half = np.array(link.half_extents)
        long_axis = int(np.argmax(half))
        across = np.delete(half, long_axis)
        step = float(across.min())  # centres run along the long axis, inset by this much from each end
        ends = np.array([link.center.to_list()] * 2)
        ends[0, long_axis] -= half[long_axis] - step
        ends[1, long_axis] += half[long_axis] - step
        count = max(2, math.ceil((half[long_axis] - step) / step) + 1)
        radius = math.sqrt(step * step + float(across @ across))
    s = np.linspace(0.0, 1.0, count)[:, None]
    centers: FloatArray = ends[0] + s * (ends[1] - ends[0])
    return centers, np.full(count, radius)


LINK_SPHERES = [_link_spheres(joint.link) for joint in ARM]
SPHERE_RADII: FloatArray = np.concatenate([radii for _, radii in LINK_SPHERES])


def arm_spheres(q: npt.ArrayLike) -> FloatArray:
    """(S, 3) world centres of the arm's spheres for joint angles `q`; their radii are SPHERE_RADII."""
    parts = []
    for (centers, _), pose in zip(LINK_SPHERES, forward_kinematics(q)):
        m = pose.to_numpy()
        parts.append(centers @ m[:, :3].T + m[:, 3])
    return np.concatenate(parts)


def random_configurations(count: int, seed: int = 1) -> FloatArray:
    rng = np.random.default_rng(seed)
    q: FloatArray = rng.uniform(LIMITS[:, 0], LIMITS[:, 1], size=(count, len(ARM)))
    return q


def scan_cloud(points: FloatArray) -> tw.Pointcloud:
    """The cloud, with a tree built for the sphere radii the arm will ask about (plus the point radius)."""
    r_max = float(SPHERE_RADII.max()) + POINT_RADIUS
    return tw.Pointcloud(points, r_range=(0.0, r_max), point_radius=POINT_RADIUS)


def free_configurations(q: FloatArray, cloud: tw.Pointcloud, world: tw.Collider) -> npt.NDArray[np.bool_]:
    """Which configurations keep every arm sphere off the cloud and the obstacles (one bulk call each)."""
    centers = np.concatenate([arm_spheres(row) for row in q])
    radii = np.tile(SPHERE_RADII, len(q))
    blocked = cloud.collides_spheres(centers, radii) | world.collides_spheres(centers, radii)
    return np.asarray(~blocked.reshape(len(q), -1).any(axis=1), dtype=np.bool_)


def path_is_free(path: tw.Spline, cloud: tw.Pointcloud, radius: float, steps: int) -> bool:
    """Whether a tool of `radius` stays clear of the scan along `path`, sampled by arc length."""
    length = path.length()
    centers = np.array([path.point_at_distance(length * i / (steps - 1)).to_list() for i in range(steps)])
    return not cloud.any_collides_spheres(centers, radius)


def main(n_points: int = 20_000, n_configs: int = 2_000) -> None:
    points = table_scan(n_points)
    start = time.perf_counter()
    cloud = scan_cloud(points)
    print(f"scan: {len(points)} points, tree built in {(time.perf_counter() - start) * 1e3:.1f} ms")
    world = cell_obstacles()
    home = np.array([0.0, -0.3, 1.2, 0.0, 0.8, 0.0])
    links = posed_links(home)
    print(f"home pose: {len(SPHERE_RADII)} spheres, tool at {forward_kinematics(home)[-1].translation!r}, "
          f"links hit the cell: {world.collides_other(links)}")
    q = random_configurations(n_configs)
    start = time.perf_counter()
    free = free_configurations(q, cloud, world)
    elapsed = time.perf_counter() - start
    print(f"{free.sum()} of {len(q)} random configurations are free ({elapsed / len(q) * 1e6:.1f} us each, "
          f"forward kinematics included)")
    path = tw.Spline([(0.5, 0.3, 0.3), (0.6, 0.0, 0.2), (0.8, -0.3, 0.25), (0.9, -0.4, 0.4)])
    print(f"tool path of {path.length():.3f} m clear of the scan: {path_is_free(path, cloud, 0.03, 100)}")


if __name__ == "__main__":
    main(*(int(arg) for arg in sys.argv[1:3]))
