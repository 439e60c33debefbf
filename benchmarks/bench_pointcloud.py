"""Point clouds and sphere sets against SciPy's k-d tree and NumPy, per call from Python.

Run after `pip install '.[bench]'`:  python benchmarks/bench_pointcloud.py [--points 100000] [--repeat 5]

Rows, all in one process and run (best of --repeat, each a loop over prebuilt arguments):
  - `Sphere(...).collides(cloud)` against `cKDTree.query_ball_point(c, r, return_length=True)` on the same
    points and radii (radii inside the cloud's r_range, so both answer the same question exactly; the
    answers are compared);
  - building the tree against `cKDTree(points)`, and the tree's bytes per point;
  - `SphereCollection.any_collides_sphere` over the whole set against the vectorised NumPy test (a query that
    touches nothing, so both visit every sphere);
  - pushing spheres one by one: ns per push over the first 1,000 and over all of them (growth must stay
    linear, so the two should be about equal).
Ratios are baseline time / tarnwick time: above 1 means tarnwick is faster.
"""
import argparse
import pickle
import time

import numpy as np
from scipy.spatial import cKDTree

import tarnwick as tw


def best(repeat, fn):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def tree_bytes(cloud):
    tree = pickle.loads(cloud.__getnewargs_ex__()[1]["__pickle_state__"])["tree"]
    leaves = len(tree["aabbs"])
    return 4 * len(tree["tests"]) + 24 * leaves + 4 * len(tree["starts"]) + 12 * len(tree["afforded"][0]), leaves


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--points", type=int, default=100_000)
    ap.add_argument("--queries", type=int, default=20_000)
    ap.add_argument("--repeat", type=int, default=5)
    args = ap.parse_args()
    rng = np.random.default_rng(5)
    n, q = args.points, args.queries

    pts = rng.uniform(0, 1, (n, 3)).astype(np.float32).astype(np.float64)
    r_min, r_max = 0.005, 0.02
    cloud = tw.Pointcloud(pts, (r_min, r_max), 0.0)
    kd = cKDTree(pts)

    centres = rng.uniform(0, 1, (q, 3)).astype(np.float32).astype(np.float64)
    radii = rng.uniform(r_min, r_max, q).astype(np.float32).astype(np.float64)
    spheres = [tw.Sphere(c, r) for c, r in zip(centres.tolist(), radii.tolist())]
    pairs = list(zip(centres, radii.tolist()))
    ours = [s.collides(cloud) for s in spheres]
    theirs = [kd.query_ball_point(c, r, return_length=True) > 0 for c, r in pairs]
    agree = sum(a == b for a, b in zip(ours, theirs))

    t_ours = best(args.repeat, lambda: [s.collides(cloud) for s in spheres]) / q
    t_kd = best(args.repeat, lambda: [kd.query_ball_point(c, r, return_length=True) for c, r in pairs]) / q
    print(f"sphere query, {n} points, r in [{r_min}, {r_max}] ({sum(ours)}/{q} hit, {agree}/{q} answers agree)")
    print(f"  Sphere.collides(cloud)          {t_ours * 1e9:9.1f} ns per call")
    print(f"  cKDTree.query_ball_point        {t_kd * 1e9:9.1f} ns per call   ratio {t_kd / t_ours:6.1f}x")

    rows = pts.tolist()  # the constructor reads a list of rows (from_numpy derives its own range)
    t_build = best(max(1, args.repeat // 2), lambda: tw.Pointcloud(rows, (r_min, r_max), 0.0))
    t_kd_build = best(max(1, args.repeat // 2), lambda: cKDTree(pts))
    size, leaves = tree_bytes(cloud)
    print(f"build, {n} points")
    print(f"  Pointcloud(rows, r_range)       {t_build * 1e3:9.1f} ms   tree {size / n:.1f} bytes per point "
          f"({leaves} leaves)")
    print(f"  cKDTree(points)                 {t_kd_build * 1e3:9.1f} ms   ratio {t_kd_build / t_build:6.2f}x")

    xyz = rng.uniform(-100, 100, (n, 3)).astype(np.float32)
    rad = rng.uniform(0.1, 1.0, n).astype(np.float32)
    coll = tw.SphereCollection.from_slice([tw.Sphere(c, r) for c, r in zip(xyz.tolist(), rad.tolist())])
    miss = tw.Sphere((500, 500, 500), 1.0)
    qc, qr = np.array([500, 500, 500], np.float32), np.float32(1.0)
    assert not coll.any_collides_sphere(miss)
    number = 50
    t_set = best(args.repeat, lambda: [coll.any_collides_sphere(miss) for _ in range(number)]) / number
    t_np = best(args.repeat, lambda: [bool(np.any(((qc - xyz) ** 2).sum(axis=1) <= (rad + qr) ** 2))
                                      for _ in range(number)]) / number
    print(f"any_collides_sphere over {n} spheres (a query that misses every one)")
    print(f"  SphereCollection                {t_set * 1e6:9.1f} us per call")
    print(f"  NumPy vectorised                {t_np * 1e6:9.1f} us per call   ratio {t_np / t_set:6.1f}x")

    items = [tw.Sphere(c, r) for c, r in zip(xyz.tolist(), rad.tolist())]
    first = items[:1000]

    def push_first():
        c = tw.SphereCollection()
        for s in first:
            c.push(s)

    def push_all():
        c = tw.SphereCollection()
        for s in items:
            c.push(s)

    t_first = best(args.repeat, push_first) / len(first)
    t_all = best(args.repeat, push_all) / len(items)
    print("push one by one")
    print(f"  first 1,000 pushes              {t_first * 1e9:9.1f} ns per push")
    print(f"  all {n:,} pushes            {t_all * 1e9:9.1f} ns per push")


if __name__ == "__main__":
    main()
