"""Float64 distances between the axis segment of a capsule or cylinder and the other primitives.

Every distance here is the minimum of a convex function of one parameter (the position along a segment,
or along the part of a line near the other shape): the distance from a point to a convex set is convex in
the point, and so along any segment. It is minimised by bounded Brent search with a tolerance far below
single precision, and the ends of the range and the kinks the function is known to have (face crossings
of a box) are evaluated too, so a minimum on a kink or at an end is exact. Nothing here repeats the
single-precision algorithms under test.

Shapes are plain float64 numpy arrays: a box is (center, axes as rows, half extents), a cylinder is
(p1, p2, radius) with flat caps.
"""
import math

import numpy as np
from scipy.optimize import minimize_scalar

XATOL = 1e-13  # in the unit parameter; far below the ~6e-8 resolution of the shapes under test


def _convex_min(f, lo, hi, extra=()):
    """Minimum of a convex function on [lo, hi]: Brent's bounded search plus the ends and known kinks."""
    best = min(f(lo), f(hi), *(f(t) for t in extra if lo < t < hi))
    if hi > lo:
        res = minimize_scalar(f, bounds=(lo, hi), method="bounded", options={"xatol": XATOL * max(1.0, hi - lo)})
        best = min(best, float(res.fun))
    return best


# ---- points ----------------------------------------------------------------------------------------------


def point_box_distance(q, center, axes, h):
    local = np.asarray(axes, float) @ (np.asarray(q, float) - center)
    gap = np.maximum(np.abs(local) - np.maximum(h, 0.0), 0.0)
    return float(math.sqrt(gap @ gap))


def point_cylinder_distance(q, p1, p2, r):
    """Distance from q to the solid cylinder with flat caps (a ball of radius r when p1 == p2)."""
    axis = p2 - p1
    length = float(np.linalg.norm(axis))
    w = np.asarray(q, float) - p1
    if length == 0.0:
        return max(float(np.linalg.norm(w)) - r, 0.0)
    u = axis / length
    along = float(w @ u)
    radial = float(np.linalg.norm(w - along * u))
    return math.hypot(max(-along, along - length, 0.0), max(radial - r, 0.0))


def point_segment_distance(q, a, b):
    d = b - a
    dd = float(d @ d)
    t = 0.0 if dd == 0.0 else min(max(float((q - a) @ d) / dd, 0.0), 1.0)
    return float(np.linalg.norm(q - (a + t * d)))


# ---- segments --------------------------------------------------------------------------------------------


def segment_box_distance(a, b, center, axes, h):
    """Distance from the segment a-b to the solid box."""
    axes = np.asarray(axes, float)
    d0, dv = axes @ (a - center), axes @ (b - a)
    kinks = [(s * hk - d) / v for d, v, hk in zip(d0, dv, h) for s in (1.0, -1.0) if v != 0.0]
    return _convex_min(lambda t: point_box_distance(a + t * (b - a), center, axes, h), 0.0, 1.0, kinks)


def segment_cylinder_distance(a, b, p1, p2, r):
    """Distance from the segment a-b to the solid cylinder with flat caps."""
    return _convex_min(lambda t: point_cylinder_distance(a + t * (b - a), p1, p2, r), 0.0, 1.0)


def segment_segment_distance(a, b, c, d):
    return _convex_min(lambda t: point_segment_distance(a + t * (b - a), c, d), 0.0, 1.0)


def line_range_near(o, v, tmin, tmax, center, reach):
    """The part [lo, hi] of o + t v, t in [tmin, tmax], that can come within `reach` of `center`."""
    vv = float(v @ v)
    if vv == 0.0:
        return 0.0, 0.0
    t0 = float((center - o) @ v) / vv
    span = (reach + float(np.linalg.norm(center - o))) / math.sqrt(vv)
    lo, hi = max(tmin, t0 - span), min(tmax, t0 + span)
    if lo > hi:
        lo = hi = min(max(t0, tmin), tmax)
    return lo, hi


def linelike_distance(o, v, tmin, tmax, point_distance, center, reach):
    """Distance from the points o + t v, t in [tmin, tmax], to a convex set given by its point distance."""
    lo, hi = line_range_near(o, v, tmin, tmax, center, reach)
    return _convex_min(lambda t: point_distance(o + t * v), lo, hi)
