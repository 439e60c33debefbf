"""Curve answers against float64 oracles over hard curves: random, closed, cusped, looping and near-straight,
at several scales. The parameter at a distance is checked with scipy's quad of the speed (and brentq for the
inverse), the nearest point with dense sampling refined by bounded minimisation, spline boxes with the
roots of each segment's derivative. Where the single-candidate search (the first answer of the old search)
is already right, the answers must stay the same to the bit; a float32 replay of that search decides which
cases those are."""
import math
import zlib

import numpy as np
import pytest
from scipy.integrate import quad
from scipy.optimize import brentq, minimize_scalar

from tarnwick import CubicBezier, QuadraticBezier, Spline

from .oracles import f32, spline_segments, vec

F = np.float32
EPS = F(2.0 ** -23)


# ---- float64 models ------------------------------------------------------------------------------------

def bernstein(ctrl, t):
    """Points of the Bézier curve with control points ctrl (k x 3) at the parameters t, by de Casteljau."""
    p = np.repeat(np.asarray(ctrl, float)[None], len(t), axis=0)
    t = np.asarray(t, float)[:, None]
    while p.shape[1] > 1:
        p = p[:, :-1] * (1 - t[:, None]) + p[:, 1:] * t[:, None]
    return p[:, 0]


class Model:
    """The curve in float64 from its single-precision control points: pieces of Bézier control points, each
    covering an equal share of [0, 1]."""

    def __init__(self, curve):
        pts = np.array([vec(p) for p in curve.points])
        self.pieces = [np.array(s) for s in spline_segments(pts)] if isinstance(curve, Spline) else [pts]
        self.control = pts
        self.count = len(self.pieces)
        self.extent = float((pts.max(axis=0) - pts.min(axis=0)).max())
        # where quad should split: segment joins and stationary points of the speed
        ts = np.linspace(0, 1, 4001)
        sp = self.speed(ts)
        slow = ts[1:-1][(sp[1:-1] <= sp[:-2]) & (sp[1:-1] <= sp[2:])].tolist()
        self.breaks = np.array(sorted(set([0.0, 1.0] + [k / self.count for k in range(1, self.count)] + slow)))
        self.before = np.cumsum([0.0] + [self._quad(a, b) for a, b in zip(self.breaks[:-1], self.breaks[1:])])
        self.length = self.before[-1]

    def local(self, t):
        u = np.clip(np.asarray(t, float) * self.count, 0, self.count)
        i = np.minimum(u.astype(int), self.count - 1)
        return i, u - i

    def point(self, t):
        t = np.atleast_1d(t)
        i, s = self.local(t)
        out = np.empty((len(t), 3))
        for k in np.unique(i):
            out[i == k] = bernstein(self.pieces[k], s[i == k])
        return out

    def velocity(self, t):
        t = np.atleast_1d(t)
        i, s = self.local(t)
        out = np.empty((len(t), 3))
        for k in np.unique(i):
            piece = self.pieces[k]
            out[i == k] = bernstein((len(piece) - 1) * np.diff(piece, axis=0), s[i == k]) * self.count
        return out

    def speed(self, t):
        return np.linalg.norm(self.velocity(t), axis=1)

    def _quad(self, a, b):
        return quad(lambda x: float(self.speed(x)[0]), a, b, limit=200, epsabs=1e-15, epsrel=1e-13)[0]

    def length_to(self, t):
        """quad of the speed, split where the speed has a kink (a join or a cusp) so each piece is smooth."""
        k = int(np.searchsorted(self.breaks, t, side="right")) - 1
        return float(self.before[k] + (self._quad(self.breaks[k], t) if t > self.breaks[k] else 0.0))

    def t_at_length(self, d):
        return brentq(lambda t: self.length_to(t) - d, 0.0, 1.0, xtol=1e-14)

    def nearest_distance(self, q):
        """Dense samples, then bounded minimisation around every local minimum of them."""
        ts = np.linspace(0, 1, 20001)
        d = np.linalg.norm(self.point(ts) - q, axis=1)
        best = d.min()
        padded = np.r_[np.inf, d, np.inf]
        minima = (d <= padded[:-2]) & (d <= padded[2:]) & (d < best + 1e-3 * self.extent)
        for i in np.flatnonzero(minima):
            lo, hi = ts[max(i - 1, 0)], ts[min(i + 1, len(ts) - 1)]
            r = minimize_scalar(lambda t: np.linalg.norm(self.point(t)[0] - q), bounds=(lo, hi),
                                method="bounded", options={"xatol": 1e-13})
            best = min(best, r.fun)
        return best


# ---- the curves ----------------------------------------------------------------------------------------

RNG = np.random.default_rng(2026)
SEVEN = [(2.7, -1.8, 0), (-2.0, -1.1, 0), (0.6, 0.2, 0), (1.8, 1.5, 0), (-1.2, -0.3, 0), (-1.9, -1.8, 0),
         (-1.0, 2.6, 0)]
BASE = {
    "random quadratic": (QuadraticBezier, RNG.uniform(-1, 1, (3, 3))),
    "random cubic": (CubicBezier, RNG.uniform(-1, 1, (4, 3))),
    "random cubic 2": (CubicBezier, RNG.uniform(-1, 1, (4, 3))),
    "closed cubic": (CubicBezier, [(0, 0, 0), (2, 2, 0), (-2, 2, 0), (0, 0, 0)]),
    "cusp cubic": (CubicBezier, [(0, 0, 0), (0.2, 1, 0), (-0.8, 1, 0), (1, 0, 0)]),
    "fold-back quadratic": (QuadraticBezier, [(0, 0, 0), (2, 1, 0), (0, 0, 0)]),
    "loop cubic": (CubicBezier, [(0, 0, 0), (1.5, 1, 0), (-0.5, 1, 0), (1, 0, 0)]),
    "near-straight cubic": (CubicBezier, [(0, 0, 0), (1, 1e-4, 0), (2, -1e-4, 1e-5), (3, 0, 0)]),
    "random spline 5": (Spline, RNG.uniform(-1, 1, (5, 3))),
    "random spline 9": (Spline, RNG.uniform(-1, 1, (9, 3))),
    "kink spline": (Spline, [(0, 0, 0), (1, 0, 0), (1, 1, 0), (9, 1, 0)]),
    "uneven spline": (Spline, [(0, 0, 0), (1, 0, 0), (10, 0, 0)]),
    "closed spline": (Spline, [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 0)]),
    "cusp spline": (Spline, [(0, 0, 0), (1, 0, 0), (0, 0, 0)]),
    "doubled-point spline": (Spline, [(0, 0, 0), (1, 0, 0), (1, 0, 0), (2, 1, 0), (0, 2, 1)]),
    "near-straight spline": (Spline, np.c_[np.arange(6.0), RNG.normal(0, 1e-4, (6, 2))]),
    "seven-point spline": (Spline, SEVEN),
}
SCALES = [1.0, 1e-3, 1e3]


def build(cls, pts, scale=1.0, offset=0.0):
    pts = [tuple(np.asarray(p, float) * scale + offset) for p in pts]
    return cls(*pts) if cls in (QuadraticBezier, CubicBezier) else cls(pts)


CASES = [pytest.param(cls, pts, scale, id=f"{name}-x{scale:g}") for name, (cls, pts) in BASE.items()
         for scale in SCALES]


# ---- float32 replays of the single-candidate searches -----------------------------------------------------

def norm32(v):
    x, y, z = F(v.x), F(v.y), F(v.z)
    return F(math.sqrt(F(F(x * x) + F(y * y)) + F(z * z)))


def dist_sq32(q, p):
    d = [F(F(a) - F(b)) for a, b in zip(q, (p.x, p.y, p.z))]
    return F(F(d[0] * d[0]) + F(d[1] * d[1])) + F(d[2] * d[2])


def plain_newton(curve, s):
    """The unguarded Newton iteration on the curve's own arc length."""
    total = F(curve.length())
    s = min(max(F(s), F(0)), total)
    t = F(s / total)
    for _ in range(8):
        v = norm32(curve.velocity(float(t)))
        if v <= EPS:
            break
        a = F(curve.arc_length_to(float(t)))
        nxt = min(max(F(t - F(F(a - s) / v)), F(0)), F(1))
        if nxt.tobytes() == t.tobytes():
            break
        t = nxt
    return float(t)


def plain_nearest(curve, q):
    """The coarse pass with ternary refinement around the best sample only."""
    n = 24 if not isinstance(curve, Spline) else 16 * (len(curve.points) - 1)
    q = [F(x) for x in q]
    count = F(n)
    best, best_t = F(np.inf), F(0)
    for i in range(n + 1):
        t = F(F(i) / count)
        d = dist_sq32(q, curve.point(float(t)))
        if d < best:
            best, best_t = d, t
    spacing = F(F(1) / count)
    lo, hi = max(F(best_t - spacing), F(0)), min(F(best_t + spacing), F(1))
    for _ in range(40):
        third = F(F(hi - lo) / F(3))
        m1, m2 = F(lo + third), F(hi - third)
        if dist_sq32(q, curve.point(float(m1))) < dist_sq32(q, curve.point(float(m2))):
            hi = m2
        else:
            lo = m1
    t = F(F(lo + hi) * F(0.5))
    p = curve.point(float(t))
    return float(t), vec(p), float(dist_sq32(q, p))


# ---- parameter at a distance -----------------------------------------------------------------------------

REPRODUCERS_T = [
    (Spline, [(0, 0, 0), (1, 0, 0), (1, 1, 0), (9, 1, 0)], 6.385, 0.8248),
    (Spline, [(0, 0, 0), (1, 0, 0), (10, 0, 0)], 1.0176, 0.483),
    (CubicBezier, [(0, 0, 0), (0.2, 1, 0), (-0.8, 1, 0), (1, 0, 0)], None, 0.748),
]


@pytest.mark.parametrize("cls, pts, s, expected", REPRODUCERS_T)
def test_t_at_distance_reproducers(cls, pts, s, expected):
    curve = build(cls, pts)
    model = Model(curve)
    s = curve.length() / 2 if s is None else s
    t = curve.t_at_distance(s)
    assert t == pytest.approx(expected, abs=1e-3)
    assert t == pytest.approx(model.t_at_length(s), abs=1e-4)
    assert abs(curve.arc_length_to(t) - s) <= 1e-5 * curve.length()
    assert vec(curve.point_at_distance(s)).tolist() == vec(curve.point(t)).tolist()


@pytest.mark.parametrize("cls, pts, scale", CASES)
def test_t_at_distance_meets_the_tolerance_and_keeps_good_answers(cls, pts, scale):
    curve = build(cls, pts, scale)
    model = Model(curve)
    total = curve.length()
    kept = 0
    # The five-point rule over equal sub-intervals of [0, t] is off by up to about 2e-4 L against float64
    # when a kink of the speed (a cusp, a spline join) falls inside a sub-interval; the parameter inherits it.
    quadrature = 3e-4 * model.length
    assert abs(total - model.length) <= quadrature
    for d in np.linspace(0, total, 9)[1:-1].tolist() + [0.0, total, 0.999 * total]:
        t = curve.t_at_distance(d)
        assert 0 <= t <= 1
        assert abs(curve.arc_length_to(t) - d) <= 1e-5 * total, d
        assert abs(model.length_to(t) - d) <= 1e-5 * total + quadrature, d
        plain = plain_newton(curve, d)
        if abs(curve.arc_length_to(plain) - d) <= 1e-5 * total:
            kept += 1
            assert t == plain, d
    assert kept >= 2  # the comparison with the old answers is not vacuous
    assert curve.t_at_distance(0.0) == 0.0 and curve.t_at_distance(total) == 1.0
    assert curve.t_at_distance(-1.0) == 0.0 and curve.t_at_distance(2 * total) == 1.0


def test_t_at_distance_over_random_splines():
    # the population the fault was found in: one in sixteen random splines had a distance off by 0.1 L
    rng = np.random.default_rng(7)
    for _ in range(40):
        curve = Spline([tuple(p) for p in rng.uniform(-1, 1, (int(rng.integers(3, 9)), 3))])
        total = curve.length()
        for d in rng.uniform(0, total, 8):
            assert abs(curve.arc_length_to(curve.t_at_distance(d)) - d) <= 1e-5 * total


# ---- nearest point ---------------------------------------------------------------------------------------

def test_nearest_reproducers():
    closed = CubicBezier((0, 0, 0), (2, 2, 0), (-2, 2, 0), (0, 0, 0))
    ring = Spline([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 0)])
    seven = Spline(SEVEN)
    # near a cusp: the curve doubles back within one sample interval, so that interval has two minima
    folded = CubicBezier((0.5165875554084778, 0.9559860229492188, 0), (-0.587039053440094, -0.8773326873779297, 0),
                         (-0.9500188827514648, 0.6618427634239197, 0), (0.19879499077796936, -0.6413930654525757, 0))
    for curve, t in ((closed, 0.995), (ring, 0.995), (seven, 0.87), (folded, 0.55138)):
        q = curve.point(t)
        got = curve.nearest(q)
        assert got.dist_sq < 1e-10 and curve.distance(q) < 1e-5
        assert got.t == pytest.approx(t, abs=1e-4)
        # the single-candidate search found the start of the curve or another branch instead
        assert math.sqrt(plain_nearest(curve, (q.x, q.y, q.z))[2]) > 1e-3


@pytest.mark.parametrize("cls, pts, scale", CASES)
def test_nearest_is_within_the_tolerance_and_keeps_good_answers(cls, pts, scale):
    curve = build(cls, pts, scale)
    model = Model(curve)
    rng = np.random.default_rng(zlib.crc32(f"{cls.__name__} {np.asarray(pts).tolist()} {scale}".encode()))
    lo, hi = model.control.min(axis=0), model.control.max(axis=0)
    pad = 0.3 * (hi - lo) + 1e-3 * scale
    queries = list(rng.uniform(lo - pad, hi + pad, (6, 3)))
    # on the curve, near both ends (where a closed curve meets itself) and in between
    queries += [vec(curve.point(t)) for t in (0.003, 0.41, 0.995)]
    kept = 0
    for q in queries:
        got = curve.nearest(tuple(q))
        truth = model.nearest_distance(q)
        assert abs(math.sqrt(got.dist_sq) - truth) <= 1e-5 * model.extent, q
        assert vec(got.point).tolist() == vec(curve.point(got.t)).tolist()
        assert curve.distance_sq(tuple(q)) == got.dist_sq
        t, p, d = plain_nearest(curve, q)
        if abs(math.sqrt(d) - truth) <= 5e-6 * model.extent:
            kept += 1
            assert (got.t, vec(got.point).tolist(), got.dist_sq) == (t, p.tolist(), d), q
    assert kept >= 3  # the comparison with the old answers is not vacuous


# ---- spline boxes ----------------------------------------------------------------------------------------

def spline_extrema(points):
    """Per axis the least and greatest value of the float64 spline: its points and every root of a segment's
    derivative inside the segment."""
    lo, hi = f32(points).min(axis=0), f32(points).max(axis=0)
    for seg in spline_segments(points):
        b = np.array(seg)
        for axis in range(3):
            p0, p1, p2, p3 = b[:, axis]
            # derivative of the Bézier cubic, as a quadratic in s
            coeffs = [3 * (-p0 + 3 * p1 - 3 * p2 + p3), 6 * (p0 - 2 * p1 + p2), 3 * (p1 - p0)]
            for r in np.roots(coeffs):
                if abs(r.imag) < 1e-12 and 0 < r.real < 1:
                    v = bernstein(b, [r.real])[0, axis]
                    lo[axis], hi[axis] = min(lo[axis], v), max(hi[axis], v)
    return lo, hi


BOX_CASES = [
    [(0, 0, 0), (1, 0, 0), (1, 1, 0)],
    [(0, 0, 0), (1, 0, 0), (2, 0, 0)],
    [(0, 0, 0), (1, 0, 0), (0, 0, 0)],
    [(5, 5, 5), (5, 5, 5)],
    SEVEN,
] + [RNG.uniform(-1, 1, (int(RNG.integers(2, 10)), 3)) * s + o
     for s, o in ((1, 0), (1e-3, 0), (1e3, 0), (1, 1e4), (1e-2, -7)) for _ in range(4)]


@pytest.mark.parametrize("points", BOX_CASES)
def test_spline_box_holds_the_curve_tightly(points):
    curve = Spline([tuple(p) for p in points])
    box = curve.aabb()
    center, half = vec(box.center), np.array(box.half_extents, float)
    low, high = center - half, center + half
    lo, hi = spline_extrema(points)
    size = float(np.abs(f32(points)).max()) + 1e-30
    assert np.all(low <= lo) and np.all(high >= hi)
    assert np.all(lo - low <= 4e-6 * size) and np.all(high - hi <= 4e-6 * size)
    # every point the spline itself evaluates lies inside, up to the rounding of its single-precision formula
    samples = np.array([vec(curve.point(t)) for t in np.linspace(0, 1, 401)])
    assert np.all(samples >= low - 2**-21 * size) and np.all(samples <= high + 2**-21 * size)
    assert [vec(a).tolist() for a in box.axes] == np.eye(3).tolist()


def test_spline_box_reproducer_and_unchanged_boxes():
    box = Spline([(0, 0, 0), (1, 0, 0), (1, 1, 0)]).aabb()
    low, high = vec(box.center) - box.half_extents, vec(box.center) + box.half_extents
    # the curve dips to y = -2/27 before the middle point and reaches x = 29/27 after it
    assert low[1] == pytest.approx(-2 / 27, abs=1e-6) and high[0] == pytest.approx(29 / 27, abs=1e-6)
    # a spline that stays inside the box of its points keeps exactly that box
    straight = Spline([(0, 0, 0), (1, 0, 0), (2, 0, 0)]).aabb()
    assert vec(straight.center).tolist() == [1, 0, 0] and straight.half_extents == [1, 0, 0]
    # empty and one-point splines: the box of the points, as before
    assert Spline([(1, 2, 3)]).aabb().half_extents == [0, 0, 0]
    assert Spline().aabb().half_extents == [-math.inf] * 3
    # a NaN point is skipped, as in the box of the points
    nan_box = Spline([(0, 0, 0), (math.nan, 0, 0), (1, 1, 1)]).aabb()
    assert np.all(np.isfinite(vec(nan_box.center)))
