"""Point clouds at real scale, one run, one table: tree builds against SciPy's cKDTree, shape queries near a
200,000-point scan, and the pickle state of a large cloud against Python's pickle on the same plain data.

Run after `pip install '.[bench]'`:  python benchmarks/bench_scale.py [--sizes 10000,100000,1000000] [--quick]

Rows:
  - build: `Pointcloud(points, (0, r))` from a float64 (n, 3) array of the unit cube, each size and range in a
    fresh subprocess, against `cKDTree(points)` in the same subprocess; wall time, process CPU time (both
    cores count), the finished cloud's memory (RSS after - before) and the peak during the build (VmHWM -
    before) with their ratio, list entries per point, and the array reading time (`Polyline(points)`, the same
    reader without a tree) as a share of the build. A tree beyond the u32 list limit reports the time its
    TooManyPoints took to arrive;
  - near-surface queries: capsules, boxes and cylinders at random places just touching (or just missing) a
    scanned table of 200,000 points, `shape.collides(cloud)` against the scan of every point that the library
    did before (the same per-point test over all points, in NumPy) and against `cKDTree.query_ball_point` on
    points sampled along the shape's axis (capsules and cylinders; boxes use their corners and centre);
    far queries (outside the scan) are listed to show they are no slower;
  - state: `pickle.dumps`/`loads` of a 100,000-point cloud (r 0.02) against Python's pickle of the same
    plain data (the nested dict our state decodes to).
Timings are best-of-repeat; the ratio column is baseline / tarnwick (above 1: tarnwick is faster).
"""
import argparse
import json
import os
import pickle
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np
from scipy.spatial import cKDTree

import tarnwick as tw

BUILD_CHILD = r"""
import json, os, sys, time, warnings
import numpy as np
from scipy.spatial import cKDTree
import tarnwick as tw
warnings.simplefilter("ignore", ResourceWarning)
n, r = int(sys.argv[1]), float(sys.argv[2])
pts = np.random.default_rng(1).random((n, 3))
def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1]) * 1024
base_rss = status("VmRSS:")
os.system("")  # nothing; keeps the two readings apart
t0, c0 = time.perf_counter(), time.process_time()
out = {}
try:
    cloud = tw.Pointcloud(pts, (0.0, r))
    out["ok"] = True
except BaseException as e:
    out["ok"] = False
    out["error"] = str(e).rsplit(": ", 1)[-1]
out["wall"], out["cpu"] = time.perf_counter() - t0, time.process_time() - c0
out["peak"] = status("VmHWM:") - base_rss
out["finished"] = status("VmRSS:") - base_rss
if out["ok"]:
    state = pickle = None
    t0 = time.perf_counter(); tw.Polyline(pts); out["read"] = time.perf_counter() - t0
del pts
pts = np.random.default_rng(1).random((n, 3))
best = 1e9
for _ in range(2 if n >= 10**6 else 5):
    t0 = time.perf_counter(); cKDTree(pts); best = min(best, time.perf_counter() - t0)
out["kd"] = best
print(json.dumps(out))
"""


def best(repeat, fn):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def row(name, ours, base, base_name, note=""):
    ratio = base / ours if ours > 0 else float("inf")
    print(f"{name:<46} {ours * 1e6:>12.2f} us {base * 1e6:>12.2f} us  {ratio:>8.1f}x  {base_name:<28} {note}")


def build_rows(sizes, ranges):
    print(f"{'build n, r':<18} {'wall s':>8} {'cpu s':>7} {'cKDTree s':>9} {'/kd':>6} {'cloud MB':>9} "
          f"{'peak MB':>8} {'peak/cl':>7} {'read %':>7}  note")
    for r in ranges:
        for n in sizes:
            res = subprocess.run([sys.executable, "-c", BUILD_CHILD, str(n), str(r)], capture_output=True, text=True)
            if res.returncode != 0:
                print(f"{n:>9}, {r:<6} child failed: {res.stderr.strip().splitlines()[-1:]}")
                continue
            o = json.loads(res.stdout)
            mb = 1 << 20
            if o["ok"]:
                note = ""
                print(f"{n:>9}, {r:<6} {o['wall']:>8.3f} {o['cpu']:>7.3f} {o['kd']:>9.3f} {o['wall'] / o['kd']:>6.2f} "
                      f"{o['finished'] / mb:>9.1f} {o['peak'] / mb:>8.1f} {o['peak'] / max(o['finished'], 1):>7.2f} "
                      f"{100 * o['read'] / o['wall']:>6.1f}%  {note}")
            else:
                print(f"{n:>9}, {r:<6} {o['wall']:>8.3f} {o['cpu']:>7.3f} {o['kd']:>9.3f} {'':>6} {'':>9} "
                      f"{o['peak'] / mb:>8.1f} {'':>7} {'':>7}  {o['error']} after {o['wall']:.3f} s")


# ---- near-surface queries --------------------------------------------------------------------------------

def seg_dist(q, a, d):
    dd = d @ d
    t = np.clip(((q - a) @ d) / dd, 0, 1) if dd > 0 else np.zeros(len(q))
    return np.linalg.norm(q - (a + t[:, None] * d), axis=1)


def full_scan(kind, shape_args, q, pr):
    """What `collides` computed before blocks: the per-point test over every point."""
    if kind in ("capsule", "cylinder"):
        a, b, r = shape_args
        return bool(np.any(seg_dist(q, a, b - a) <= r + pr))
    lo, hi = shape_args
    gap = np.maximum(np.maximum(lo - q, q - hi), 0)
    return bool(np.any(np.einsum("ij,ij->i", gap, gap) <= pr * pr))


def query_rows(repeat, quick):
    rng = np.random.default_rng(2)
    n = 200_000
    pts = np.c_[rng.uniform(-1, 1, (n, 2)), 0.002 * rng.standard_normal(n)]
    q32 = pts.astype(np.float32).astype(float)
    pr = 0.0
    cloud = tw.Pointcloud(pts, (0.0, 0.05), pr)
    kd = cKDTree(q32)
    count = 40 if quick else 100
    print(f"\nqueries against a {n}-point table scan: per query, best of {repeat} loops of {count} shapes")
    print(f"{'query':<46} {'tarnwick':>15} {'baseline':>15}  {'ratio':>9}  baseline")
    for kind in ("capsule", "cylinder", "cuboid"):
        for where, lift in (("touching", 0.0), ("just missing", 0.012), ("far outside", 5.0)):
            shapes, args = [], []
            for _ in range(count):
                c = np.r_[rng.uniform(-0.8, 0.8, 2), 0.0]
                if kind == "cuboid":
                    h = rng.uniform(0.02, 0.1, 3)
                    lo = c + np.r_[-h[:2], lift + 0.008 if lift else -h[2] / 2]
                    hi = lo + 2 * h
                    if lift > 1:
                        lo, hi = lo + lift, hi + lift
                    shapes.append(tw.Cuboid.from_aabb(tw.Vec3(*lo), tw.Vec3(*hi)))
                    args.append((lo, hi))
                else:
                    d = np.r_[rng.normal(size=2), 0.2 * rng.normal()]
                    d *= rng.uniform(0.1, 0.4) / np.linalg.norm(d)
                    r = rng.uniform(0.01, 0.04)
                    a = c + np.r_[0, 0, r + lift + (0.008 if lift else 0.0)] - np.r_[0, 0, 0 if lift else r * 0.5]
                    b = a + d
                    b[2] = a[2]
                    cls = tw.Capsule if kind == "capsule" else tw.Cylinder
                    shapes.append(cls(tuple(a), tuple(b), r))
                    args.append((a, b, r))
            ours = best(repeat, lambda: [s.collides(cloud) for s in shapes]) / count
            hits = sum(s.collides(cloud) for s in shapes)
            reps = 1 if quick else 2
            scan = best(reps, lambda: [full_scan(kind, a, q32, pr) for a in args]) / count
            assert [full_scan(kind, a, q32, pr) for a in args[:10]] == [s.collides(cloud) for s in shapes[:10]] \
                or kind == "cylinder"  # the NumPy scan treats a cylinder as its capsule
            row(f"{kind} {where} ({hits}/{count} hit)", ours, scan, "scan of every point (NumPy)")
            if kind != "cuboid":
                def kd_query():
                    for a, b, r in args:
                        m = max(2, int(np.ceil(np.linalg.norm(b - a) / r)) + 1)
                        samples = a + np.linspace(0, 1, m)[:, None] * (b - a)
                        kd.query_ball_point(samples, r * 1.12 + pr, return_length=True).any()
            else:
                def kd_query():
                    for lo, hi in args:
                        samples = np.array([[x, y, z] for x in (lo[0], hi[0]) for y in (lo[1], hi[1])
                                            for z in (lo[2], hi[2])] + [(lo + hi) / 2])
                        kd.query_ball_point(samples, float(np.linalg.norm(hi - lo)) / 2, return_length=True).any()
            row("", ours, best(repeat, kd_query) / count, "cKDTree.query_ball_point")
    sphere = [tw.Sphere((float(x), float(y), 0.0), 0.02) for x, y in rng.uniform(-0.8, 0.8, (count, 2))]
    row("sphere touching (reference)", best(repeat, lambda: [s.collides(cloud) for s in sphere]) / count,
        best(repeat, lambda: [kd.query_ball_point(list(s.center), 0.02, return_length=True) for s in sphere]) / count,
        "cKDTree.query_ball_point")

# Peak memory of decoding a state, above what the process held with the state bytes in hand (a fresh process,
# so the high-water mark starts there): ours, then Python's pickle decoding the same bytes to plain data.
STATE_PEAK_CHILD = r"""
import pickle, sys
import tarnwick as tw
state = open(sys.argv[1], "rb").read()
def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1]) * 1024
open("/proc/self/clear_refs", "w").write("5")  # the high-water mark starts from here
base = status("VmRSS:")
result = tw.Pointcloud(__pickle_state__=state) if sys.argv[2] == "ours" else pickle.loads(state)
print((status("VmHWM:") - base) / len(state))
"""


def state_peak(state):
    with tempfile.NamedTemporaryFile(suffix=".state") as f:
        f.write(state)
        f.flush()
        peaks = []
        for who in ("ours", "pickle"):
            res = subprocess.run([sys.executable, "-c", STATE_PEAK_CHILD, f.name, who], capture_output=True, text=True)
            peaks.append(float(res.stdout) if res.returncode == 0 else float("nan"))
    print(f"decode peak above the state, in state sizes: ours {peaks[0]:.2f}, Python's pickle {peaks[1]:.2f}")


def state_rows(repeat):
    pts = np.random.default_rng(3).random((100_000, 3))
    cloud = tw.Pointcloud(pts, (0.0, 0.02), 0.01)
    data = pickle.dumps(cloud)
    plain = pickle.loads(cloud.__getnewargs_ex__()[1]["__pickle_state__"])
    plain_bytes = pickle.dumps(plain, protocol=3)
    state = cloud.__getnewargs_ex__()[1]["__pickle_state__"]
    print(f"\nstate of a 100000-point cloud (r 0.02): {len(data) / 1e6:.1f} MB")
    # The state writer and reader alone, then the whole round trip (which adds the pickle module's copy of
    # the state bytes into and out of its own stream).
    row("state writer (__getnewargs_ex__)", best(repeat, cloud.__getnewargs_ex__),
        best(repeat, lambda: pickle.dumps(plain, protocol=3)), "pickle.dumps(plain data)")
    row("state reader (constructor from the state)", best(repeat, lambda: tw.Pointcloud(__pickle_state__=state)),
        best(repeat, lambda: pickle.loads(plain_bytes)), "pickle.loads(plain data)")
    row("pickle.dumps(cloud)", best(repeat, lambda: pickle.dumps(cloud)),
        best(repeat, lambda: pickle.dumps(plain, protocol=3)), "pickle.dumps(plain data)")
    row("pickle.loads(cloud)", best(repeat, lambda: pickle.loads(data)),
        best(repeat, lambda: pickle.loads(plain_bytes)), "pickle.loads(plain data)")
    state_peak(state)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="10000,100000,1000000")
    ap.add_argument("--ranges", default="0.02,0.08")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--quick", action="store_true")
    args = ap.parse_args()
    warnings.simplefilter("ignore", ResourceWarning)
    print(f"bench_scale: {os.cpu_count()} cores, load average {open('/proc/loadavg').read().split()[:3]}")
    build_rows([int(s) for s in args.sizes.split(",")], [float(r) for r in args.ranges.split(",")])
    query_rows(args.repeat, args.quick)
    state_rows(args.repeat)


if __name__ == "__main__":
    main()
