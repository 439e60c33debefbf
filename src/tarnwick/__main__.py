"""A short tour of tarnwick: `python -m tarnwick`."""
import math
import pickle
import random
import time
from typing import Callable

import tarnwick as tw


def timed(label: str, fn: Callable[[], object], n: int = 100_000) -> None:
    start = time.perf_counter()
    for _ in range(n):
        fn()
    per_call = (time.perf_counter() - start) / n * 1e9
    print(f"  {label:<34} {per_call:7.1f} ns/call")


def vectors() -> None:
    print("vectors")
    a, b = tw.Vec3(1, 2, 3), tw.Vec3(-2, 0.5, 4)
    print(f"  a = {a!r}, b = {b!r}")
    print(f"  a + b = {a + b}, 2 - a = {2 - a}, a * b = {a * b}")
    print(f"  a.dot(b) = {a.dot(b)}, a.cross(b) = {a.cross(b)!r}, |a| = {a.length():.6f}")
    print(f"  a.slerp(b, 0.5) = {a.slerp(b, 0.5)!r}")
    print(f"  Vec2(1, 0).angle_to(Vec2(0, 1)) = {tw.Vec2(1, 0).angle_to(tw.Vec2(0, 1))}")
    print(f"  a.to_json() = {a.to_json()}, Vec3.from_json('[1, 2, 3]') = {tw.Vec3.from_json('[1, 2, 3]')!r}")
    print(f"  hash(a) = {hash(a)} (the same in every process)")


def rotations() -> None:
    print("rotations and matrices")
    q = tw.Quat.from_euler(tw.EulerRot.ZYX, 0.3, 1.2, -0.4)
    print(f"  q = Quat.from_euler(EulerRot.ZYX, 0.3, 1.2, -0.4) = {q!r}")
    print(f"  q.to_euler(EulerRot.ZYX) = {q.to_euler(tw.EulerRot.ZYX)}")
    print(f"  q * Vec3.X = {q * tw.Vec3.X!r}")
    m = tw.Mat3.from_quat(q)
    print(f"  Mat3.from_quat(q) = {m!r}")
    print(f"  determinant = {m.determinant():.15f}, m * m.inverse() ~ identity: "
          f"{(m * m.inverse()).abs_diff_eq(tw.Mat3.IDENTITY, 1e-12)}")
    view = tw.Affine3.look_at_rh(tw.Vec3(0, 0, 5), tw.Vec3.ZERO, tw.Vec3.Y)
    print(f"  Affine3.look_at_rh(...) = {view!r}")
    proj = tw.Mat4.perspective_rh_gl(math.pi / 3, 16 / 9, 0.1, 100.0)
    print(f"  Mat4.perspective_rh_gl(60 deg, 16:9, 0.1, 100).project_point3((0, 0, -1)) = "
          f"{proj.project_point3(tw.Vec3(0, 0, -1))!r}")
    print(f"  Mat3.from_quat(q).to_numpy() =\n{m.to_numpy()}")


def shapes() -> None:
    print("shapes (single precision; touching counts as colliding)")
    ball = tw.Sphere(tw.Vec3(0, 0, 0), 1.0)
    other = tw.Sphere((2, 0, 0), 1.0)
    pill = tw.Capsule((0, 3, -1), (0, 3, 1), 0.5)
    box = tw.Cuboid.from_aabb((1.1, -0.5, -0.5), (2.1, 0.5, 0.5))
    print(f"  {ball!r} touches {other!r}: {ball.collides(other)}")
    print(f"  {ball!r} vs {pill!r}: {ball.collides(pill)}; moved down by 1.5: "
          f"{ball.collides(pill.translated((0, -1.5, 0)))}")
    print(f"  the ball vs {box!r}: {ball.collides(box)}")
    turned = box.rotated_quat(tw.Quat.from_rotation_z(math.pi / 4))
    print(f"  the box turned 45 deg about its center reaches the ball with a corner: {ball.collides(turned)}")
    print(f"  the capsule's aabb {pill.aabb()!r}, obb axes {pill.obb().axes}, broadphase {pill.broadphase()!r}")
    ray = tw.Ray((-5, 0, 0), (1, 0, 0))
    print(f"  {ray!r} hits the ball: {ray.collides(ball)}; the floor {tw.Plane((0, 0, 1), -1.0)!r} "
          f"touches it: {tw.Plane((0, 0, 1), -1.0).collides(ball)}")


def sweeps() -> None:
    print("sweeps: a moving shape becomes static shapes covering its path")
    pill = tw.Capsule((0, 0, 0), (0, 0, 1), 0.25)
    pieces = pill.stretch((2, 0, 0))
    print(f"  {pill!r}.stretch((2, 0, 0)) -> {[type(p).__name__ for p in pieces]}")
    probe = tw.Sphere((1, 0, 0.5), 0.1)
    print(f"  a probe on the path {probe!r} hits the sweep: {any(p.collides(probe) for p in pieces)}; "
          f"the capsule at rest misses it: {not pill.collides(probe)}")
    cube = tw.Cuboid.from_aabb((0, 0, 0), (1, 1, 1))
    print(f"  the unit cube swept by (2, 0, 0): {cube.stretch((2, 0, 0))}")
    print(f"  and by (2, 1, 0): {cube.stretch((2, 1, 0))}")


def clouds_and_colliders() -> None:
    print("point clouds and colliders")
    rng = random.Random(1)
    points = [(rng.uniform(-5, 5), rng.uniform(-5, 5), rng.uniform(0, 2)) for _ in range(5000)]
    # A tree answers exactly for query radii inside the r_range it was built for: give it explicitly.
    start = time.perf_counter()
    cloud = tw.Pointcloud(points, r_range=(0.0, 1.0), point_radius=0.02)
    print(f"  {cloud!r} of {len(points)} points, r_range (0, 1), built in "
          f"{(time.perf_counter() - start) * 1e3:.1f} ms; bounds {cloud.aabb()!r}")
    ball = tw.Sphere((0, 0, 1), 0.3)
    far = tw.Sphere((0, 0, 10), 0.3)
    print(f"  {ball!r} touches the cloud: {ball.collides(cloud)}; {far!r}: {far.collides(cloud)}")
    moved = cloud.translated((0, 0, 9))
    print(f"  the cloud moved up by 9 (no rebuild): touches the far ball {far.collides(moved)}, "
          f"the near one {ball.collides(moved)}")
    scene = tw.Collider.from_any([
        tw.Cuboid.from_aabb((-6, -6, -1), (6, 6, 0)),
        tw.Capsule((3, 3, 0), (3, 3, 2), 0.2),
        tw.Sphere((-3, 2, 1), 0.5),
        cloud,
    ])
    print(f"  {scene!r}: bounding sphere {scene.broadphase()!r}")
    print(f"  a sphere at (3, 3, 1) radius 0.1 hits the scene: {scene.collides(tw.Sphere((3, 3, 1), 0.1))}")
    arm = tw.Capsule((-8, 0, 3), (-7, 0, 3), 0.1)
    swept = tw.Collider.from_any(arm.stretch((14, 0, 0)))
    print(f"  a small capsule swept across above the cloud hits the scene: {scene.collides_other(swept)}; "
          f"swept through the cloud's height: {scene.collides_other(swept.translated((0, 0, -2)))}")
    timed("Sphere.collides(5000-point cloud)", lambda: ball.collides(cloud))
    timed("Collider.collides(sphere)", lambda: scene.collides(ball))


def curves() -> None:
    print("curves")
    c = tw.CubicBezier((0, 0, 0), (1, 2, 0), (3, 2, 0), (4, 0, 0))
    length = c.length()
    t = c.t_at_distance(length / 2)
    near = c.nearest((2, 3, 0))
    print(f"  {c!r}: length {length:.6f}, half way at t = {t:.6f}, point {c.point(t)!r}")
    print(f"  nearest to (2, 3, 0): {near!r}")
    line = tw.Polyline([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    print(f"  {line!r}: length {line.length()}, point at distance 1.5 {line.point_at_distance(1.5)!r}")
    timed("CubicBezier.point(t)", lambda: c.point(0.3))
    timed("CubicBezier.nearest(p)", lambda: c.nearest((2, 3, 0)), n=20_000)


def persistence() -> None:
    print("pickle states")
    a = tw.Vec3(1, 2, 3)
    state = a.__getnewargs_ex__()[1]["__pickle_state__"]
    print(f"  state of {a!r} ({len(state)} bytes): {state.hex(' ')}")
    print(f"  pickle.loads(state) = {pickle.loads(state)} (plain data); round trip: {pickle.loads(pickle.dumps(a))!r}")
    try:
        tw.Vec3(__pickle_state__=pickle.dumps([1, 2]))
    except ValueError as e:
        print(f"  a bad state: ValueError: {e}")


def timings() -> None:
    print("timings")
    a, b = tw.Vec3(1.0, 2.0, 3.0), tw.Vec3(4.0, 5.0, 6.0)
    q = tw.Quat.from_rotation_y(0.5)
    m = tw.Mat4.from_rotation_x(0.25)
    timed("Vec3(1.0, 2.0, 3.0)", lambda: tw.Vec3(1.0, 2.0, 3.0))
    timed("a + b", lambda: a + b)
    timed("a.dot(b)", lambda: a.dot(b))
    timed("q * a", lambda: q * a)
    timed("m4 * m4", lambda: m * m)
    timed("pickle.loads(pickle.dumps(a))", lambda: pickle.loads(pickle.dumps(a)), n=20_000)
    s1, s2 = tw.Sphere((0, 0, 0), 1.0), tw.Sphere((1.5, 0.5, 0), 1.0)
    c1, c2 = tw.Capsule((0, 0, 0), (1, 2, 0), 0.5), tw.Capsule((1, 0, 1), (0, 2, -1), 0.5)
    timed("Sphere.collides(Sphere)", lambda: s1.collides(s2))
    timed("Capsule.collides(Capsule)", lambda: c1.collides(c2))


def main() -> None:
    vectors()
    rotations()
    shapes()
    sweeps()
    clouds_and_colliders()
    curves()
    persistence()
    timings()


if __name__ == "__main__":
    main()
