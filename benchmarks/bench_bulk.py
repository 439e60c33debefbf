"""Bulk sphere queries from NumPy: a robot arm of spheres against a scanned table scene and a collider.

Run after `pip install '.[bench]'`:  python benchmarks/bench_bulk.py [--configs 10000] [--repeat 3]
(the native comparison rows appear when benchmarks/native is built into build/bench, see its CMakeLists.txt)

The scene: a synthetic depth scan (one camera, rays against a floor, walls, a table with legs and a few
objects on it) of 10^4, 5*10^4 and 2*10^5 points, point radius 0.005, each cloud built with the explicit
r_range (0.02, 0.085) that covers every query radius plus the point radius. The robot: a 7-link arm standing
at the table, approximated by 59 spheres of radii 0.02-0.08, at --configs random joint configurations.

Rows (per sphere unless said otherwise; best of --repeat, all in one process):
  - `cloud.collides_spheres(centers, radii)` over every sphere of every configuration in one call, against
    cKDTree `query_ball_point(centers, radii + point_radius, return_length=True, workers=1)` on the same
    points and against a Python loop of `Sphere(c, r).collides(cloud)` (answers compared);
  - `cloud.any_collides_spheres` per configuration (one call each, the planner's validity check);
  - `workers=-1` against `workers=1`;
  - a `Collider` of 1,000 mixed primitives (`collides_spheres`) against python-fcl's
    DynamicAABBTreeCollisionManager, one `collide` per sphere;
  - the native eight-lane tree query on the same scene and spheres (benchmarks/native/bench_bulk), per
    sphere and per configuration, against the Python bulk calls.
Ratios are baseline time / tarnwick time: above 1 means tarnwick is faster. The machine's load average is
printed with the table: figures taken on a busy machine are slower and noisier than on an idle one.
"""
import argparse
import os
import pathlib
import subprocess
import tempfile
import time

import numpy as np
from scipy.spatial import cKDTree

import tarnwick as tw

POINT_RADIUS = 0.005
R_RANGE = (0.02, 0.085)
ROOT = pathlib.Path(__file__).resolve().parents[1]


def best(repeat, fn, clock=time.thread_time):
    """Best of `repeat` runs. Single-threaded rows use the thread's CPU time, which other processes on a
    shared machine do not inflate; rows that use the worker pool need wall time (clock=time.perf_counter)."""
    times = []
    for _ in range(repeat):
        start = clock()
        fn()
        times.append(clock() - start)
    return min(times)


# ---- the scene ------------------------------------------------------------------------------------------

# Axis-aligned boxes (centre, half extents): table top, four legs, objects on the table, walls.
BOXES = [
    ((0.65, 0.0, 0.72), (0.40, 0.60, 0.02)),
    ((0.30, -0.55, 0.35), (0.03, 0.03, 0.35)), ((0.30, 0.55, 0.35), (0.03, 0.03, 0.35)),
    ((1.00, -0.55, 0.35), (0.03, 0.03, 0.35)), ((1.00, 0.55, 0.35), (0.03, 0.03, 0.35)),
    ((0.55, 0.25, 0.82), (0.08, 0.06, 0.08)), ((0.80, -0.20, 0.80), (0.05, 0.12, 0.06)),
    ((2.2, 0.0, 1.5), (0.05, 2.5, 1.5)), ((0.5, 2.2, 1.5), (2.5, 0.05, 1.5)), ((0.5, -2.2, 1.5), (2.5, 0.05, 1.5)),
]
SPHERES = [((0.70, 0.05, 0.82), 0.08), ((0.45, -0.35, 0.79), 0.05)]


def depth_scan(n, rng):
    """n surface points seen by a camera above and behind the robot, looking at the table."""
    eye = np.array([-0.9, 0.0, 1.7])
    forward = np.array([0.65, 0.0, 0.72]) - eye
    forward /= np.linalg.norm(forward)
    right = np.cross(forward, [0, 0, 1.0])
    right /= np.linalg.norm(right)
    up = np.cross(right, forward)
    w = int(np.sqrt(n * 1.6 * 4 / 3)) + 1
    h = int(n * 1.6 / w) + 1
    u, v = np.meshgrid(np.linspace(-0.6, 0.6, w), np.linspace(-0.45, 0.45, h))
    dirs = forward + u.reshape(-1, 1) * right + v.reshape(-1, 1) * up
    dirs /= np.linalg.norm(dirs, axis=1, keepdims=True)
    t = np.full(len(dirs), np.inf)
    with np.errstate(divide="ignore", invalid="ignore"):
        floor = -eye[2] / dirs[:, 2]
        t = np.where(floor > 0, np.minimum(t, floor), t)
        for c, half in BOXES:
            lo = (np.asarray(c) - half - eye) / dirs
            hi = (np.asarray(c) + half - eye) / dirs
            near = np.minimum(lo, hi).max(axis=1)
            far = np.maximum(lo, hi).min(axis=1)
            hit = (near <= far) & (near > 0)
            t = np.where(hit, np.minimum(t, near), t)
        for c, r in SPHERES:
            oc = eye - c
            b = dirs @ oc
            disc = b * b - (oc @ oc - r * r)
            root = -b - np.sqrt(disc)
            t = np.where((disc >= 0) & (root > 0), np.minimum(t, root), t)
    pts = eye + dirs[np.isfinite(t)] * t[np.isfinite(t), None]
    pts += rng.normal(0, 0.001, pts.shape)  # sensor noise
    return pts[rng.choice(len(pts), n, replace=False)].astype(np.float32).astype(np.float64)


# ---- the robot ------------------------------------------------------------------------------------------

LINKS = [0.15, 0.30, 0.10, 0.30, 0.10, 0.20, 0.10]
PER_LINK = [6, 12, 5, 12, 5, 10, 9]
LINK_RADII = [0.08, 0.07, 0.06, 0.05, 0.04, 0.03, 0.02]
AXES = "zyzyzyz"


def rotations(axis, q):
    c, s = np.cos(q), np.sin(q)
    m = np.zeros((len(q), 3, 3))
    i, j = (0, 1) if axis == "z" else (2, 0)  # rotate the (i, j) plane
    k = 3 - i - j
    m[:, k, k] = 1
    m[:, i, i] = c
    m[:, i, j] = -s
    m[:, j, i] = s
    m[:, j, j] = c
    return m


def arm_spheres(configs, rng):
    """(configs, 59, 3) sphere centres and (59,) radii of an arm based at the table edge."""
    q = rng.uniform(-np.pi, np.pi, (configs, len(LINKS)))
    rot = np.broadcast_to(np.eye(3), (configs, 3, 3)).copy()
    pos = np.broadcast_to(np.array([0.0, 0.0, 0.75]), (configs, 3)).copy()
    centers, radii = [], []
    for link, (length, count, radius, axis) in enumerate(zip(LINKS, PER_LINK, LINK_RADII, AXES)):
        rot = rot @ rotations(axis, q[:, link])
        z = rot[:, :, 2]
        for t in np.linspace(0, length, count, endpoint=False) + length / count:
            centers.append(pos + z * t)
            radii.append(radius)
        pos = pos + z * length
    return np.stack(centers, axis=1), np.array(radii)


def random_collider(rng, n=1000):
    members = []
    for i in range(n):
        c = tuple(rng.uniform([-0.6, -1.2, 0.0], [1.6, 1.2, 1.6]))
        size = rng.uniform(0.02, 0.08)
        kind = i % 4
        if kind == 0:
            members.append(tw.Sphere(c, size))
        elif kind == 1:
            members.append(tw.Capsule(c, tuple(np.add(c, rng.normal(0, 0.08, 3))), size * 0.6))
        elif kind == 2:
            q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
            members.append(tw.Cuboid(c, [tuple(q[:, k]) for k in range(3)], tuple(rng.uniform(0.01, 0.06, 3))))
        else:
            members.append(tw.Cylinder(c, tuple(np.add(c, rng.normal(0, 0.08, 3))), size * 0.6))
    return members


def fcl_manager(members):
    import fcl

    objects = []
    for m in members:
        if isinstance(m, tw.Sphere):
            objects.append(fcl.CollisionObject(fcl.Sphere(m.radius), fcl.Transform(np.array(m.center))))
        elif isinstance(m, tw.Cuboid):
            axes = np.array([list(a) for a in m.axes]).T
            objects.append(fcl.CollisionObject(fcl.Box(*(2 * np.array(m.half_extents))),
                                               fcl.Transform(axes, np.array(m.center))))
        else:
            p1, p2 = np.array(m.p1), np.array(m.p2)
            d = p2 - p1
            length = float(np.linalg.norm(d))
            z = d / length
            x = np.cross(z, [1.0, 0, 0] if abs(z[0]) < 0.9 else [0, 1.0, 0])
            x /= np.linalg.norm(x)
            rot = np.stack([x, np.cross(z, x), z], axis=1)
            geom = (fcl.Capsule if isinstance(m, tw.Capsule) else fcl.Cylinder)(m.radius, length)
            objects.append(fcl.CollisionObject(geom, fcl.Transform(rot, (p1 + p2) / 2)))
    manager = fcl.DynamicAABBTreeCollisionManager()
    manager.registerObjects(objects)
    manager.setup()
    return manager


def fcl_answers(manager, centers, radii):
    import fcl

    probes = {r: fcl.CollisionObject(fcl.Sphere(float(r)), fcl.Transform()) for r in set(radii.tolist())}
    out = []
    for c, r in zip(centers, radii.tolist()):
        obj = probes[r]
        obj.setTranslation(c)  # python-fcl recomputes the probe's box here
        data = fcl.CollisionData(request=fcl.CollisionRequest())
        manager.collide(obj, data, fcl.defaultCollisionCallback)
        out.append(data.result.is_collision)
    return np.array(out)


# ---- native rows ----------------------------------------------------------------------------------------

def native_rows(points, centers, radii):
    exe = ROOT / "build" / "bench" / "bench_bulk"
    if not exe.exists():
        return None
    with tempfile.TemporaryDirectory() as d:
        paths = [pathlib.Path(d) / n for n in ("points.f32", "centers.f32", "radii.f32")]
        points.astype(np.float32).tofile(paths[0])
        centers.reshape(-1, 3).astype(np.float32).tofile(paths[1])
        radii.astype(np.float32).tofile(paths[2])
        cmd = [str(exe), *map(str, paths), str(centers.shape[1]), str(POINT_RADIUS), *map(str, R_RANGE)]
        out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    return dict(line.split("=") for line in out.split())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--configs", type=int, default=10_000)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--sizes", type=int, nargs="*", default=[10_000, 50_000, 200_000])
    args = ap.parse_args()
    rng = np.random.default_rng(19)

    arm, radii = arm_spheres(args.configs, rng)
    per_config = arm.shape[1]
    centers = arm.reshape(-1, 3)
    all_radii = np.tile(radii, args.configs)
    n = len(centers)
    loop_n = min(n, 20_000)
    spheres = [tw.Sphere(c, r) for c, r in zip(centers[:loop_n].tolist(), all_radii[:loop_n].tolist())]
    print(f"load average {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f} "
          f"on {os.cpu_count()} cores (other engineers share this machine)")
    print(f"arm: {per_config} spheres, radii {radii.min()}-{radii.max()}, {args.configs} configurations = {n} spheres")

    for size in args.sizes:
        pts = depth_scan(size, rng)
        cloud = tw.Pointcloud(pts, R_RANGE, POINT_RADIUS)
        kd = cKDTree(pts)
        ours = cloud.collides_spheres(centers, all_radii)
        theirs = kd.query_ball_point(centers, all_radii + POINT_RADIUS, return_length=True, workers=1) > 0
        loop = np.array([s.collides(cloud) for s in spheres])
        valid = [not cloud.any_collides_spheres(arm[k], radii) for k in range(args.configs)]
        print(f"\nscan of {size} points: {ours.sum()}/{n} spheres touch, {sum(valid)}/{args.configs} configurations "
              f"free; answers agree with cKDTree {np.sum(ours == theirs)}/{n}, with the loop "
              f"{np.sum(ours[:loop_n] == loop)}/{loop_n}")
        t_bulk = best(args.repeat, lambda: cloud.collides_spheres(centers, all_radii)) / n
        wall_1 = best(args.repeat, lambda: cloud.collides_spheres(centers, all_radii), time.perf_counter) / n
        t_par = best(args.repeat, lambda: cloud.collides_spheres(centers, all_radii, workers=-1), time.perf_counter) / n
        t_kd = best(args.repeat, lambda: kd.query_ball_point(centers, all_radii + POINT_RADIUS,
                                                              return_length=True, workers=1)) / n
        t_loop = best(args.repeat, lambda: [s.collides(cloud) for s in spheres]) / loop_n
        t_any = best(args.repeat, lambda: [cloud.any_collides_spheres(arm[k], radii)
                                           for k in range(args.configs)]) / args.configs
        print(f"  cloud.collides_spheres          {t_bulk * 1e9:9.1f} ns per sphere")
        print(f"  cKDTree.query_ball_point        {t_kd * 1e9:9.1f} ns per sphere   ratio {t_kd / t_bulk:7.1f}x")
        print(f"  loop of Sphere(...).collides    {t_loop * 1e9:9.1f} ns per sphere   ratio {t_loop / t_bulk:7.1f}x")
        print(f"  wall time workers=1 / -1        {wall_1 * 1e9:9.1f} / {t_par * 1e9:.1f} ns per sphere   "
              f"speed-up {wall_1 / t_par:5.2f}x")
        print(f"  cloud.any_collides_spheres      {t_any * 1e9:9.1f} ns per configuration")
        native = native_rows(pts, arm, radii)
        if native:
            n8, n8c = float(native["eight_lane_ns_per_sphere"]), float(native["eight_lane_ns_per_config"])
            n1 = float(native["single_ns_per_sphere"])
            print(f"  native single query             {n1:9.1f} ns per sphere")
            print(f"  native eight-lane query         {n8:9.1f} ns per sphere   bulk / native {t_bulk * 1e9 / n8:5.2f}x")
            print(f"  native eight-lane, any          {n8c:9.1f} ns per configuration   "
                  f"any_collides_spheres / native {t_any * 1e9 / n8c:5.2f}x")

    members = random_collider(rng)
    col = tw.Collider.from_any(members)
    ours = col.collides_spheres(centers, all_radii)
    fcl_n = min(n, 20_000)
    manager = fcl_manager(members)
    theirs = fcl_answers(manager, centers[:fcl_n], all_radii[:fcl_n])
    print(f"\ncollider of {len(members)} spheres, capsules, cuboids, cylinders: {ours.sum()}/{n} spheres touch; "
          f"answers agree with fcl {np.sum(ours[:fcl_n] == theirs)}/{fcl_n}")
    t_col = best(args.repeat, lambda: col.collides_spheres(centers, all_radii)) / n
    wall_1 = best(args.repeat, lambda: col.collides_spheres(centers, all_radii), time.perf_counter) / n
    t_col_par = best(args.repeat, lambda: col.collides_spheres(centers, all_radii, workers=-1), time.perf_counter) / n
    t_fcl = best(args.repeat, lambda: fcl_answers(manager, centers[:fcl_n], all_radii[:fcl_n])) / fcl_n
    print(f"  collider.collides_spheres       {t_col * 1e9:9.1f} ns per sphere")
    print(f"  fcl DynamicAABBTree, per sphere {t_fcl * 1e9:9.1f} ns per sphere   ratio {t_fcl / t_col:7.1f}x")
    print(f"  wall time workers=1 / -1        {wall_1 * 1e9:9.1f} / {t_col_par * 1e9:.1f} ns per sphere   "
          f"speed-up {wall_1 / t_col_par:5.2f}x")
    print(f"load average after the run {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
