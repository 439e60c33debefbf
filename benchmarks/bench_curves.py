"""Per-call cost of the curve queries against the bezier package, geomdl and NumPy.

Run after `pip install '.[bench]'`:  python benchmarks/bench_curves.py [--repeat 5] [--scale 1.0]

Each row times one statement (timeit, best of --repeat runs; no wrapper function around the call) on tarnwick
and on its baselines, in one process and one run. The ratio columns are baseline time / tarnwick time, so a
value above 1 means tarnwick is faster; a baseline without the operation prints nan.

What the baselines compute differs in places, and the row names say so:
- bezier: `Curve.evaluate`, the `Curve.length` property (adaptive quadrature in float64), `Curve.locate` of
  a point on the curve (the package has no nearest-point query for points off the curve), and for the
  parameter at a distance a scipy `brentq` root search over `specialize(0, t).length`, since the package has
  no such query.
- geomdl (if installed): `evaluate_single` on the equivalent B-spline, and `length_curve`, which sums the
  chords between the curve's cached evaluation points rather than integrating. It has neither a nearest-point
  nor a parameter-at-distance query.
- NumPy: vectorised polyline length and exact nearest point over all segments.

The last table has no baseline: it gives the per-call cost on the hard curves, where a plain Newton step on
the arc length leaves its bracket (cusps, segments of very different lengths) and where the coarse pass of
the nearest-point search has several local minima (closed and looping curves, queries on a far branch),
next to the same query on a benign curve for scale.
"""
import argparse
import math
import timeit

import numpy as np

import tarnwick as tw

try:
    import bezier
except ImportError:  # pragma: no cover - the bench extras install it
    bezier = None
try:
    from geomdl import BSpline, operations
except ImportError:
    BSpline = operations = None

CONTROL = [(0.0, 0.0, 0.0), (1.0, 2.0, 0.0), (2.0, -1.0, 1.0), (3.0, 0.0, 0.0)]


def geomdl_curve():
    c = BSpline.Curve()
    c.degree = 3
    c.ctrlpts = [list(p) for p in CONTROL]
    c.knotvector = [0, 0, 0, 0, 1, 1, 1, 1]
    c.evaluate()  # fills the cached evaluation points length_curve reads
    return c


def bezier_t_at_distance(curve, s):
    from scipy.optimize import brentq

    total = curve.length
    s = min(max(s, 0.0), total)
    if s <= 0.0:
        return 0.0
    if s >= total:
        return 1.0
    return brentq(lambda t: curve.specialize(0.0, t).length - s, 0.0, 1.0, xtol=1e-7)


def numpy_polyline_length(p):
    return np.linalg.norm(np.diff(p, axis=0), axis=1).sum()


def numpy_polyline_nearest(p, q):
    a, d = p[:-1], np.diff(p, axis=0)
    dd = np.einsum("ij,ij->i", d, d)
    r = np.clip(np.einsum("ij,ij->i", d, q - a) / np.where(dd > 0, dd, 1.0), 0.0, 1.0)
    c = a + r[:, None] * d
    e = np.einsum("ij,ij->i", q - c, q - c)
    k = int(np.argmin(e))
    return (k + r[k]) / (len(p) - 1), c[k], e[k]


def cubic_rows():
    c = tw.CubicBezier(*CONTROL)
    q = tw.Vec3(1.5, 1.0, 0.5)
    on_curve = c.point(0.37)
    s = c.length() * 0.4
    names = dict(c=c, q=q, s=s, on_curve=on_curve, bezier_t_at_distance=bezier_t_at_distance)
    if bezier:
        names["bc"] = bezier.Curve(np.asfortranarray(np.array(CONTROL).T), degree=3)
        names["bq"] = np.asfortranarray([[on_curve.x], [on_curve.y], [on_curve.z]])
    if BSpline:
        names["gc"] = geomdl_curve()
        names["operations"] = operations
    # (row, tarnwick, bezier, geomdl, number of calls per run)
    return names, [
        ("point(t)", "c.point(0.37)", "bc.evaluate(0.37)", "gc.evaluate_single(0.37)", 100_000),
        ("length()", "c.length()", "bc.length", "operations.length_curve(gc)", 5_000),
        ("nearest(q) [bezier: locate]", "c.nearest(q)", "bc.locate(bq)", None, 5_000),
        ("t_at_distance(s) [bezier: brentq]", "c.t_at_distance(s)", "bezier_t_at_distance(bc, s)", None, 500),
    ]


def polyline_rows():
    rng = np.random.default_rng(1)
    pts = np.cumsum(rng.normal(size=(10_000, 3)), axis=0)
    p = tw.Polyline([tuple(v) for v in pts])
    q = tw.Vec3(3.0, -2.0, 5.0)
    names = dict(p=p, q=q, pts=pts, nq=np.array([3.0, -2.0, 5.0]), numpy_polyline_length=numpy_polyline_length,
                 numpy_polyline_nearest=numpy_polyline_nearest)
    return names, [
        ("Polyline(10k).length()", "p.length()", "numpy_polyline_length(pts)", 1_000),
        ("Polyline(10k).nearest(q)", "p.nearest(q)", "numpy_polyline_nearest(pts, nq)", 500),
    ]


def hard_rows():
    cusp = tw.CubicBezier((0, 0, 0), (0.2, 1, 0), (-0.8, 1, 0), (1, 0, 0))
    closed = tw.CubicBezier((0, 0, 0), (2, 2, 0), (-2, 2, 0), (0, 0, 0))
    ring = tw.Spline([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 0)])
    rng = np.random.default_rng(5)
    wiggle = tw.Spline([tuple(p) for p in rng.uniform(-1, 1, (7, 3))])
    names = dict(
        cusp=cusp, cusp_half=cusp.length() / 2,
        kink=tw.Spline([(0, 0, 0), (1, 0, 0), (1, 1, 0), (9, 1, 0)]),
        uneven=tw.Spline([(0, 0, 0), (1, 0, 0), (10, 0, 0)]),
        closed=closed, closed_q=closed.point(0.995),
        ring=ring, ring_q=ring.point(0.995),
        wiggle=wiggle, wiggle_q=tw.Vec3(0.1, -0.2, 0.3),
        wiggle_s=wiggle.length() * 0.4,
        tri=tw.Spline([(0, 0, 0), (1, 0, 0), (1, 1, 0)]),
        big=tw.Spline([tuple(p) for p in rng.uniform(-1, 1, (100, 3))]),
    )
    return names, [
        ("cusp cubic t_at_distance(L/2)", "cusp.t_at_distance(cusp_half)", 500),
        ("Spline(4) t_at_distance [kink]", "kink.t_at_distance(6.385)", 500),
        ("Spline(3) t_at_distance [uneven]", "uneven.t_at_distance(1.0176)", 500),
        ("Spline(7) t_at_distance [benign]", "wiggle.t_at_distance(wiggle_s)", 500),
        ("closed cubic nearest(point(0.995))", "closed.nearest(closed_q)", 5_000),
        ("closed Spline(5) nearest", "ring.nearest(ring_q)", 5_000),
        ("Spline(7) nearest(q)", "wiggle.nearest(wiggle_q)", 5_000),
        ("Spline(3).aabb()", "tri.aabb()", 50_000),
        ("Spline(100).aabb()", "big.aabb()", 5_000),
    ]


def best(stmt, names, number, repeat):
    return min(timeit.repeat(stmt, globals=names, number=number, repeat=repeat)) / number


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--scale", type=float, default=1.0, help="multiplies every row's call count")
    args = parser.parse_args()
    if not bezier:
        print("note: the bezier package is not installed; its columns print nan")
    if not BSpline:
        print("note: geomdl is not installed (pip install geomdl); its columns print nan")

    names, rows = cubic_rows()
    print(f"{'cubic Bezier':<36}{'tarnwick ns':>13}{'bezier ns':>12}{'geomdl ns':>12}{'bezier/tw':>11}"
          f"{'geomdl/tw':>11}")
    for name, ours, bz, gd, number in rows:
        number = max(1, int(number * args.scale))
        t = best(ours, names, number, args.repeat)
        b = best(bz, names, max(1, number // 10), args.repeat) if bezier and bz else math.nan
        g = best(gd, names, max(1, number // 10), args.repeat) if BSpline and gd else math.nan
        print(f"{name:<36}{t * 1e9:>13.1f}{b * 1e9:>12.1f}{g * 1e9:>12.1f}{b / t:>11.2f}{g / t:>11.2f}")
    print()

    names, rows = polyline_rows()
    print(f"{'polyline':<36}{'tarnwick ns':>13}{'NumPy ns':>12}{'NumPy/tw':>11}")
    for name, ours, plain, number in rows:
        number = max(1, int(number * args.scale))
        t = best(ours, names, number, args.repeat)
        n = best(plain, names, number, args.repeat)
        print(f"{name:<36}{t * 1e9:>13.1f}{n * 1e9:>12.1f}{n / t:>11.2f}")
    print()

    names, rows = hard_rows()
    print(f"{'hard curves (no baseline)':<36}{'tarnwick ns':>13}")
    for name, ours, number in rows:
        number = max(1, int(number * args.scale))
        print(f"{name:<36}{best(ours, names, number, args.repeat) * 1e9:>13.1f}")


if __name__ == "__main__":
    main()
