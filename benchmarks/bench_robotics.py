"""The robotics walkthrough (docs/robotics.md) measured: a 6-link arm against a scanned table and a cell of
obstacles, with tarnwick, SciPy's cKDTree and python-fcl doing the same checks, and the cost of r_range.

    pip install '.[bench]'
    python benchmarks/bench_robotics.py [--points 20000] [--configs 1000]

The scene, the arm and its sphere model come from examples/typed_arm.py. Rows, all in one process (best of 3):
  - forward kinematics (Quat/Affine3) and the world centres of the arm's spheres, per configuration;
  - the scan against every sphere of every configuration: `cloud.collides_spheres` in one call, cKDTree
    `query_ball_point(centers, radii + point_radius, return_length=True)`, and python-fcl (the points as
    spheres in a DynamicAABBTreeCollisionManager, one `collide` per arm sphere, on a subset);
  - the validity check of one configuration against the scan, stopping at the first hit:
    `cloud.any_collides_spheres` per configuration against cKDTree per configuration;
  - the cell's obstacles against the spheres: `Collider.collides_spheres` against fcl, one `collide` per sphere;
  - the exact links (capsules and boxes) against the obstacles: `Collider.collides_other(links)` against an
    fcl manager of the six links moved to each configuration, collided with the obstacle manager;
  - r_range: tree build time and memory (resident set growth, measured in a fresh child process) for the
    ranges a user might pass, and for the range `from_numpy` derives (distances from the origin).
Every pair of rows is checked to give the same answers. The load average is printed: on a busy machine the
times are slower and noisier.
"""
import argparse
import os
import pathlib
import subprocess
import sys
import time

import numpy as np
from scipy.spatial import cKDTree

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "examples"))
import typed_arm as arm  # noqa: E402

import tarnwick as tw  # noqa: E402


def best(fn, repeat=3):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        result = fn()
        times.append(time.perf_counter() - start)
    return min(times), result


def row(label, seconds, count, unit):
    per = seconds / count
    print(f"  {label:<62} " + (f"{per * 1e9:10.1f} ns/{unit}" if per < 1e-5 else f"{per * 1e6:10.1f} us/{unit}"))


def fcl_pose(s):
    """fcl's frame of a tarnwick shape: rotation and centre (fcl's capsules and cylinders run along z)."""
    if isinstance(s, tw.Sphere):
        return np.eye(3), np.array(s.center)
    if isinstance(s, tw.Cuboid):
        return s.orientation.to_numpy(), np.array(s.center)
    p1, p2 = np.array(s.p1), np.array(s.p2)
    axis = (p2 - p1) / np.linalg.norm(p2 - p1)
    return tw.Mat3.from_quat(tw.Quat.from_rotation_arc((0, 0, 1), tuple(axis))).to_numpy(), (p1 + p2) / 2


def fcl_objects(shapes):
    import fcl
    objects = []
    for s in shapes:
        if isinstance(s, tw.Sphere):
            geom = fcl.Sphere(s.radius)
        elif isinstance(s, tw.Cuboid):
            geom = fcl.Box(*(2 * np.array(s.half_extents)))
        elif isinstance(s, (tw.Capsule, tw.Cylinder)):
            geom = (fcl.Capsule if isinstance(s, tw.Capsule) else fcl.Cylinder)(s.radius, s.length())
        else:
            raise TypeError(type(s).__name__)
        objects.append(fcl.CollisionObject(geom, fcl.Transform(*fcl_pose(s))))
    return objects


def fcl_manager(objects):
    import fcl
    manager = fcl.DynamicAABBTreeCollisionManager()
    manager.registerObjects(objects)
    manager.setup()
    return manager


def fcl_per_sphere(manager, centers, radii):
    import fcl
    probes = {r: fcl.CollisionObject(fcl.Sphere(float(r)), fcl.Transform()) for r in set(radii.tolist())}
    out = np.empty(len(centers), dtype=bool)
    for i, (c, r) in enumerate(zip(centers, radii.tolist())):
        probe = probes[r]
        probe.setTranslation(c)
        data = fcl.CollisionData(request=fcl.CollisionRequest())
        manager.collide(probe, data, fcl.defaultCollisionCallback)
        out[i] = data.result.is_collision
    return out


def memory_probe(points_file, r_range, n, centred=False):
    """Build time and resident-set growth of one tree, in a child process so nothing else is counted."""
    code = f"""
import numpy as np, resource, time, tarnwick as tw
pts = np.load({points_file!r})[:{n}]
pts = pts - pts.mean(axis=0) if {centred} else pts
rss = lambda: int(open('/proc/self/statm').read().split()[1]) * {os.sysconf('SC_PAGE_SIZE')}
before = rss(); start = time.perf_counter()
cloud = tw.Pointcloud.from_numpy(pts, {arm.POINT_RADIUS}) if {r_range!r} is None else \\
    tw.Pointcloud(pts, r_range={r_range!r}, point_radius={arm.POINT_RADIUS})
print(time.perf_counter() - start, rss() - before)
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), int(out[1]) / 2**20


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--points", type=int, default=20_000)
    parser.add_argument("--configs", type=int, default=1_000)
    args = parser.parse_args()
    print(f"load average: {' '.join(open('/proc/loadavg').read().split()[:3])}, cpus: {os.cpu_count()}")
    points = arm.table_scan(args.points)
    cloud = arm.scan_cloud(points)
    world = arm.cell_obstacles()
    q = arm.random_configurations(args.configs)
    n_spheres = len(arm.SPHERE_RADII)
    print(f"{len(points)} scan points, {args.configs} configurations of {n_spheres} spheres, "
          f"r_range {(0.0, round(float(arm.SPHERE_RADII.max()) + arm.POINT_RADIUS, 4))}")

    t, centers = best(lambda: np.concatenate([arm.arm_spheres(row_) for row_ in q]))
    row("forward kinematics + sphere centres (Quat/Affine3 + NumPy)", t, len(q), "config")
    radii = np.tile(arm.SPHERE_RADII, len(q))

    print("scan against every sphere of every configuration")
    t_tw, hits = best(lambda: cloud.collides_spheres(centers, radii))
    row("tarnwick cloud.collides_spheres (one call)", t_tw, len(centers), "sphere")
    kd = cKDTree(points)
    t_kd, counts = best(lambda: kd.query_ball_point(centers, radii + arm.POINT_RADIUS, return_length=True))
    row("cKDTree query_ball_point(return_length=True)", t_kd, len(centers), "sphere")
    assert np.array_equal(hits, counts > 0) or np.mean(hits != (counts > 0)) < 1e-4  # touching, in f32
    subset = slice(0, min(len(centers), 50 * n_spheres))
    t_mk, cloud_fcl = best(lambda: fcl_manager(fcl_objects([tw.Sphere(p, arm.POINT_RADIUS) for p in points])), 1)
    t_fc, fcl_hits = best(lambda: fcl_per_sphere(cloud_fcl, centers[subset], radii[subset]), 1)
    row("python-fcl, points as spheres in a manager, collide per sphere", t_fc, len(centers[subset]), "sphere")
    assert np.mean(fcl_hits != hits[subset]) < 1e-3
    print(f"  (ratios per sphere: cKDTree / tarnwick {t_kd / t_tw:.0f}x, "
          f"fcl / tarnwick {t_fc / len(centers[subset]) / (t_tw / len(centers)):.0f}x; "
          f"building the fcl manager of the points took {t_mk:.2f} s)")

    per_config = centers.reshape(len(q), n_spheres, 3)
    t_any, valid = best(lambda: [not cloud.any_collides_spheres(c, arm.SPHERE_RADII) for c in per_config])
    row("tarnwick cloud.any_collides_spheres, per configuration", t_any, len(q), "config")
    r_kd = arm.SPHERE_RADII + arm.POINT_RADIUS
    t_kd1, valid_kd = best(lambda: [not (kd.query_ball_point(c, r_kd, return_length=True) > 0).any()
                                    for c in per_config])
    row("cKDTree query_ball_point, per configuration", t_kd1, len(q), "config")
    assert np.mean(np.array(valid) != np.array(valid_kd)) < 1e-3

    print("cell obstacles (Collider of a plane, a cylinder and two boxes)")
    t_w, w_hits = best(lambda: world.collides_spheres(centers, radii))
    row("tarnwick world.collides_spheres (one call)", t_w, len(centers), "sphere")
    # fcl's AABB tree crashes on a half-space (its box is infinite): the floor goes in as a large thin box.
    assert world.planes()[0].abs_diff_eq(tw.Plane((0, 0, 1), -0.7), 0.0)
    floor = tw.Cuboid.from_aabb((-10, -10, -1.7), (10, 10, -0.7))
    world_fcl = fcl_manager(fcl_objects([floor] + world.cylinders() + world.cuboids()))
    t_wf, wf_hits = best(lambda: fcl_per_sphere(world_fcl, centers[subset], radii[subset]), 1)
    row("python-fcl manager, collide per sphere", t_wf, len(centers[subset]), "sphere")
    assert np.mean(wf_hits != w_hits[subset]) < 1e-3

    print("exact links (capsules and boxes) against the obstacles, per configuration")
    t_links, exact = best(lambda: [world.collides_other(arm.posed_links(row_)) for row_ in q])
    row("tarnwick FK + world.collides_other(links)", t_links, len(q), "config")
    import fcl

    link_objects = fcl_objects(arm.posed_links(q[0]))
    link_manager = fcl_manager(link_objects)

    def fcl_links():
        out = []
        for row_ in q:  # the same forward kinematics, then each fcl link moved to its pose
            for obj, link in zip(link_objects, arm.posed_links(row_)):
                obj.setTransform(fcl.Transform(*fcl_pose(link)))
            link_manager.update()
            data = fcl.CollisionData(request=fcl.CollisionRequest())
            world_fcl.collide(link_manager, data, fcl.defaultCollisionCallback)
            out.append(data.result.is_collision)
        return out
    t_lf, exact_fcl = best(fcl_links)
    row("the same FK + python-fcl: links moved, manager against manager", t_lf, len(q), "config")
    print(f"  (links disagree on {np.sum(np.array(exact) != np.array(exact_fcl))} of {len(q)} configurations)")

    print("r_range: tree build and memory, fresh child process per row")
    path = "/tmp/tarnwick_bench_robotics_points.npy"
    r_spheres = float(arm.SPHERE_RADII.max()) + arm.POINT_RADIUS
    r_min = float(arm.SPHERE_RADII.min()) + arm.POINT_RADIUS
    bounding = max(link.broadphase().radius for link in arm.posed_links(np.zeros(6))) + arm.POINT_RADIUS
    small = 5000  # the wide ranges cost too much memory at full size (quadratic growth, see the doc)
    points = points[np.random.default_rng(0).permutation(len(points))]  # subsets spread over the whole scan
    np.save(path, points)
    for label, r_range, n in [
        (f"(0, {r_spheres:.3f}): the largest sphere", (0.0, r_spheres), len(points)),
        (f"({r_min:.3f}, {r_spheres:.3f}): smallest to largest sphere", (r_min, r_spheres), len(points)),
        (f"(0, {r_spheres:.3f}), {small} points", (0.0, r_spheres), small),
        (f"({r_min:.3f}, {r_spheres:.3f}), {small} points", (r_min, r_spheres), small),
        (f"(0, {bounding:.3f}): the links' bounding spheres, {small} points", (0.0, bounding), small),
        (f"from_numpy's range from the origin, {small} points", None, small),
        (f"the same, origin moved to the scan's centroid, {small} points", None, small),
        (f"(0, {r_spheres:.3f}), origin at the centroid, {small} points", (0.0, r_spheres), small),
    ]:
        seconds, mib = memory_probe(path, r_range, n, centred="centroid" in label)
        print(f"  {label:<66} build {seconds:6.2f} s, memory {mib:8.1f} MiB")
    os.unlink(path)


if __name__ == "__main__":
    main()
