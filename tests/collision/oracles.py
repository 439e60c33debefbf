"""Float64 reference geometry for the collision tests.

Shapes are described here as plain tuples of float64 numpy arrays, independent of the extension:

    ("sphere", c, r)
    ("capsule", p1, p2, r)
    ("cuboid", c, axes, h)          axes: 3x3, row k is the box's local axis k
    ("cylinder", p1, p2, r)
    ("linelike", o, v, tmin, tmax)  line: (-inf, inf), ray: (0, inf), segment: (0, 1)
    ("plane", n, d)                 solid half-space n.x <= d, n of unit length

The references compute true distances (bounded least squares, golden-section search on convex
functions, closed forms) and never reproduce the single-precision algorithms under test.
"""
import math

import numpy as np
from scipy.optimize import lsq_linear

F32_EPS = float(np.finfo(np.float32).eps)
SLACK = 1e-9  # solver round-off allowed when a distance of zero is reported as a tiny positive one


def f32(x):
    """The double nearest to the single-precision value nearest to x."""
    return float(np.float32(x))


def v32(v):
    return np.array([f32(c) for c in v], dtype=np.float64)


def next_up32(x):
    return float(np.nextafter(np.float32(x), np.float32(np.inf)))


def next_down32(x):
    return float(np.nextafter(np.float32(x), np.float32(-np.inf)))


def fmt32(x):
    """Shortest round-trip decimal of a single-precision number in plain positional notation."""
    x = np.float32(x)
    if np.isnan(x):
        return "NaN"
    if np.isinf(x):
        return "inf" if x > 0 else "-inf"
    return np.format_float_positional(x, unique=True, trim="-")


# ---------------------------------------------------------------------------------------------
# Convex sets as affine images of boxes: origin + M @ params, lo <= params <= hi, swept radius.


def _affine_form(shape):
    kind = shape[0]
    if kind == "sphere":
        _, c, r = shape
        return c, np.zeros((3, 0)), np.zeros(0), np.zeros(0), r
    if kind == "capsule":
        _, p1, p2, r = shape
        return p1, (p2 - p1).reshape(3, 1), np.zeros(1), np.ones(1), r
    if kind == "cuboid":
        _, c, axes, h = shape
        h = np.maximum(np.asarray(h, dtype=np.float64), 0.0)
        return c, np.asarray(axes, dtype=np.float64).T, -h, h, 0.0
    if kind == "linelike":
        _, o, v, tmin, tmax = shape
        return o, np.asarray(v, dtype=np.float64).reshape(3, 1), np.array([tmin]), np.array([tmax]), 0.0
    raise ValueError(kind)


def core_distance(a, b):
    """Distance between the cores of two affine-box shapes, and the sum of their swept radii."""
    oa, ma, loa, hia, ra = _affine_form(a)
    ob, mb, lob, hib, rb = _affine_form(b)
    m = np.hstack([ma, -mb])
    rhs = ob - oa
    if m.shape[1] == 0:
        return float(np.linalg.norm(rhs)), ra + rb
    lo = np.concatenate([loa, lob])
    hi = np.concatenate([hia, hib])
    # Degenerate columns (zero direction, zero half extent) are dropped: bvls dislikes lo == hi.
    keep = (hi > lo) & (np.linalg.norm(m, axis=0) > 0)
    if not keep.any():
        return float(np.linalg.norm(rhs - m @ np.clip(0.0, lo, hi))), ra + rb
    fixed = m[:, ~keep] @ np.clip(0.0, lo[~keep], hi[~keep])
    res = lsq_linear(m[:, keep], rhs - fixed, bounds=(lo[keep], hi[keep]), method="bvls", tol=1e-14)
    resid = m[:, keep] @ res.x - (rhs - fixed)
    return float(np.linalg.norm(resid)), ra + rb


# ---------------------------------------------------------------------------------------------
# Cylinder with flat caps.


def point_cylinder_distance(q, p1, p2, r):
    axis = p2 - p1
    length = float(np.linalg.norm(axis))
    w = q - p1
    if length == 0.0:
        return max(float(np.linalg.norm(w)) - r, 0.0)
    u = axis / length
    axial = float(w @ u)
    radial = float(np.linalg.norm(w - axial * u))
    da = max(-axial, axial - length, 0.0)
    dr = max(radial - r, 0.0)
    return math.hypot(da, dr)


def _golden_min(f, lo, hi, iters=200):
    g = (math.sqrt(5) - 1) / 2
    a, b = lo, hi
    c, d = b - g * (b - a), a + g * (b - a)
    fc, fd = f(c), f(d)
    for _ in range(iters):
        if fc <= fd:
            b, d, fd = d, c, fc
            c = b - g * (b - a)
            fc = f(c)
        else:
            a, c, fc = c, d, fd
            d = a + g * (b - a)
            fd = f(d)
    return min(fc, fd, f(lo), f(hi))


def linelike_cylinder_distance(line, cyl):
    _, o, v, tmin, tmax = line
    _, p1, p2, r = cyl
    vv = float(v @ v)
    if vv == 0.0:
        return point_cylinder_distance(o, p1, p2, r)
    # Only the part of the line within a generous ball around the cylinder matters.
    mid = (p1 + p2) / 2
    reach = float(np.linalg.norm(p2 - p1)) + r + float(np.linalg.norm(o - mid)) + 10.0
    t0 = float((mid - o) @ v) / vv
    span = reach / math.sqrt(vv)
    lo, hi = max(tmin, t0 - span), min(tmax, t0 + span)
    if lo > hi:
        lo = hi = min(max(t0, tmin), tmax)
    return _golden_min(lambda t: point_cylinder_distance(o + t * v, p1, p2, r), lo, hi)


# ---------------------------------------------------------------------------------------------
# Half-spaces: the lowest value of n.x over a shape.


def lowest_along(n, shape):
    kind = shape[0]
    if kind == "sphere":
        return float(n @ shape[1]) - shape[2]
    if kind == "capsule":
        return min(float(n @ shape[1]), float(n @ shape[2])) - shape[3]
    if kind == "cuboid":
        _, c, axes, h = shape
        return float(n @ c) - sum(abs(float(n @ axes[k])) * max(h[k], 0.0) for k in range(3))
    if kind == "cylinder":
        _, p1, p2, r = shape
        axis = p2 - p1
        length = float(np.linalg.norm(axis))
        k = 1.0 if length == 0 else math.sqrt(max(0.0, 1.0 - (float(n @ axis) / length) ** 2))
        return min(float(n @ p1), float(n @ p2)) - r * k
    if kind == "linelike":
        _, o, v, tmin, tmax = shape
        s = float(n @ v)
        vals = []
        for t in (tmin, tmax):
            if math.isinf(t):
                if s != 0 and (t < 0) == (s > 0):
                    return -math.inf
                if s == 0:
                    vals.append(float(n @ o))
            else:
                vals.append(float(n @ (o + t * v)))
        return min(vals)
    raise ValueError(kind)


# ---------------------------------------------------------------------------------------------


def inflate(shape, m):
    """Grow (m > 0) or shrink (m < 0) a shape by m in every direction (boxes: half extents)."""
    kind = shape[0]
    if kind == "sphere":
        return (kind, shape[1], shape[2] + m)
    if kind == "capsule":
        return (kind, shape[1], shape[2], shape[3] + m)
    if kind == "cuboid":
        return (kind, shape[1], shape[2], np.asarray(shape[3]) + m)
    if kind == "cylinder":
        _, p1, p2, r = shape
        axis = p2 - p1
        length = float(np.linalg.norm(axis))
        if length > 0:
            u = axis / length
            ext = max(m, -length / 2)
            p1, p2 = p1 - ext * u, p2 + ext * u
        return (kind, p1, p2, r + m)
    if kind == "plane":
        return (kind, shape[1], shape[2] + m)
    return shape  # line-like shapes have no thickness


def collides64(a, b):
    """Whether two shapes touch, in float64. Line-like pairs never collide."""
    ka, kb = a[0], b[0]
    if ka == "linelike" and kb == "linelike":
        return False
    if kb == "plane" and ka != "plane":
        a, b, ka, kb = b, a, kb, ka
    if ka == "plane":
        if kb == "plane":
            n1, d1, n2, d2 = a[1], a[2], b[1], b[2]
            if float(n1 @ n2) > -1 + 1e-9:
                return True
            return d1 + d2 >= 0
        return lowest_along(a[1], b) <= a[2]
    if kb == "cylinder" and ka != "cylinder":
        a, b, ka, kb = b, a, kb, ka
    if ka == "cylinder":
        _, p1, p2, r = a
        if kb == "sphere":
            return point_cylinder_distance(b[1], p1, p2, r) <= b[2]
        if kb == "linelike":
            return linelike_cylinder_distance(b, a) <= SLACK
        raise ValueError("no float64 reference for cylinder-" + kb)
    dist, radii = core_distance(a, b)
    return dist <= radii + SLACK


def verdict64(a, b, margin):
    """True or False when the shapes are clear of contact by `margin`, else None."""
    if not collides64(inflate(a, margin), inflate(b, margin)):
        return False
    if collides64(inflate(a, -margin), inflate(b, -margin)):
        return True
    return None
