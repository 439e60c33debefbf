"""Cost of ConvexPolytope.stretch as the plane count grows, against SciPy's convex hull of the swept vertices.

Run after `pip install '.[bench]'`:  python benchmarks/bench_polytope_stretch.py [--repeat 3] [--max-planes 1600]

Each polytope is the convex hull of points spread evenly over the unit sphere (its facets are the planes,
with unit normals, its points the vertices), swept along a fixed oblique translation. The baseline is
`scipy.spatial.ConvexHull` of the swept vertex set (the exact hull of the sweep, which stretch
approximates with face normals and their pairwise edge directions), timed in the same run. A row with
normals of length 2 (the same solid, every offset doubled) and a row with a NaN translation show inputs
that a pickle state can carry. Each figure is the best of --repeat runs; a run over 2 s is not repeated.
The ratio column is baseline time / tarnwick time, so a value above 1 means tarnwick is faster.
"""
import argparse
import math
import time

import numpy as np
from scipy.spatial import ConvexHull

import tarnwick as tw

TRANSLATION = (0.7, -0.4, 1.3)


def sphere_points(n):
    i = np.arange(n) + 0.5
    phi = np.arccos(1 - 2 * i / n)
    theta = math.pi * (1 + 5 ** 0.5) * i
    return np.stack([np.cos(theta) * np.sin(phi), np.sin(theta) * np.sin(phi), np.cos(phi)], axis=1)


def polytope(points, normal_length=1.0):
    hull = ConvexHull(points)
    planes = [(list(eq[:3] * normal_length), float(-eq[3] * normal_length)) for eq in hull.equations]
    return tw.ConvexPolytope(planes, points.tolist()), points


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
        if times[-1] > 2.0:
            break
    return min(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--max-planes", type=int, default=1600)
    args = parser.parse_args()
    swept = np.asarray(TRANSLATION)
    rows = []
    for planes in (100, 400, 1600, 6400):
        if planes > args.max_planes:
            break
        rows.append((f"{planes} unit normals", planes, 1.0, TRANSLATION))
    if args.max_planes >= 1600:
        rows.append(("1600 normals of length 2", 1600, 2.0, TRANSLATION))
        rows.append(("1600 unit normals, NaN translation", 1600, 1.0, (math.nan, 0.0, 1.0)))
    print(f"{'row':38} {'planes':>7} {'out planes':>10} {'tarnwick s':>11} {'scipy hull s':>12} {'ratio':>8}")
    for name, planes, normal_length, t in rows:
        poly, points = polytope(sphere_points(planes // 2 + 2), normal_length)
        (result,) = poly.stretch(t)
        ours = best(lambda: poly.stretch(t), args.repeat)
        cloud = np.concatenate([points, points + swept])
        theirs = best(lambda: ConvexHull(cloud), args.repeat)
        print(f"{name:38} {len(poly.planes):7d} {len(result.planes):10d} {ours:11.4f} {theirs:12.4f} "
              f"{theirs / ours:8.3f}")


if __name__ == "__main__":
    main()
