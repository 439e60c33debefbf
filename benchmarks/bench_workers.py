"""Parallel runs: a point tree build and a bulk sphere query (against 50,000 points) on one thread and on every core.

    python benchmarks/bench_workers.py [--points 300000] [--spheres 2000000]

The build always uses every core; its CPU time against its wall time shows how much ran in parallel. The bulk
query is timed with workers=1 and workers=-1 (wall time). The machine's load is printed: on a busy machine the
ratios shrink.
"""
import argparse
import os
import time

import numpy as np

import tarnwick as tw


def timed(f):
    wall, cpu = time.perf_counter(), time.process_time()
    result = f()
    return time.perf_counter() - wall, time.process_time() - cpu, result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--points", type=int, default=300_000, help="points of the timed build (r_range (0, 0.02))")
    ap.add_argument("--spheres", type=int, default=2_000_000)
    args = ap.parse_args()
    print(f"bench_workers: {os.cpu_count()} cores, load average {os.getloadavg()}")
    rng = np.random.default_rng(0)
    pts = rng.random((args.points, 3))
    wall, cpu, _ = timed(lambda: tw.Pointcloud(pts, r_range=(0.0, 0.02), point_radius=0.0))
    print(f"build of {args.points} points: wall {wall:.3f} s, CPU {cpu:.3f} s (CPU / wall {cpu / wall:.2f})")
    # The queried cloud covers the query radii (0.02-0.08 plus its point radius).
    cloud = tw.Pointcloud(rng.random((50_000, 3)), r_range=(0.0, 0.1), point_radius=0.005)
    centers = rng.random((args.spheres, 3))
    radii = rng.uniform(0.02, 0.08, args.spheres)
    times = {}
    for workers in (1, -1):
        best = min(timed(lambda: cloud.collides_spheres(centers, radii, workers=workers))[0] for _ in range(3))
        times[workers] = best
        print(f"collides_spheres of {args.spheres} spheres, workers={workers:>2}: {best:.3f} s")
    print(f"speed-up workers=-1 / 1: {times[1] / times[-1]:.2f}x; load average after {os.getloadavg()}")


if __name__ == "__main__":
    main()
