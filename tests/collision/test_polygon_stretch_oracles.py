"""Polygon pairs and sweeps against float64 constructions, at scales 1e-3, 1 and 1e3.

The pair cases are built so that the truth is known without a distance solver:

* touching: a point x is drawn inside a random polygon and the other shape is built around x with a depth
  between 1e-4 and 0.2 of the scale, so the two share a neighbourhood of x; both argument orders must
  answer True;
* apart: along a random direction s the other shape is moved so that its lowest support lies a gap
  beyond the polygon's highest one; both orders must answer False, for every pair whose test the
  description keeps exact (cuboids and polytopes are tested by face planes and may over-report).

In-plane crossings of segments, rays, lines and zero-radius capsules are judged by shapely in the plane's
own 2-D coordinates. Sweeps are checked point-wise: points of the swept volume, computed in float64, must
lie in the union of the pieces, and points a gap outside a face of the sweep must touch none of them.
"""
import math

import numpy as np
import pytest
import shapely.geometry as sg
from scipy.spatial import ConvexHull

import tarnwick as tw

SCALES = [1e-3, 1.0, 1e3]
# Single-precision rounding of the coordinates, and the fixed 1e-6 edge tolerance the polygon tests keep.
ABS_TOL = 2e-6


def unit(v):
    v = np.asarray(v, float)
    return v / np.linalg.norm(v)


def t3(v):
    return tuple(float(x) for x in v)


def frame(rng):
    """A random orthonormal frame (u, v, n)."""
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    return q[:, 0], q[:, 1], q[:, 2]


def convex_ring(rng, n, size):
    """n corners of a convex polygon, counter-clockwise, of about `size` radius (an ellipse, turned)."""
    ang = np.sort(rng.uniform(0, 2 * math.pi, n))
    while np.min(np.diff(np.r_[ang, ang[0] + 2 * math.pi])) < 1e-3:
        ang = np.sort(rng.uniform(0, 2 * math.pi, n))
    ax, by = size * rng.uniform(0.4, 1.0), size * rng.uniform(0.4, 1.0)
    ring = np.c_[ax * np.cos(ang), by * np.sin(ang)]
    c, s = math.cos(rng.uniform(0, 6.3)), math.sin(rng.uniform(0, 6.3))
    return ring @ np.array([[c, -s], [s, c]]).T + rng.uniform(-0.3, 0.3, 2) * size


class Poly:
    """A random polygon: its float64 frame and corners, the tarnwick shape built from the same numbers."""

    def __init__(self, rng, scale, n=None, center=None, frame_=None):
        self.n_corners = n or int(rng.integers(3, 41))
        self.u, self.v, self.n = frame_ or frame(rng)
        self.c = rng.normal(size=3) * scale if center is None else np.asarray(center, float)
        self.ring = convex_ring(rng, self.n_corners, scale)
        self.shape = tw.ConvexPolygon.with_axes(t3(self.c), t3(self.n), t3(self.u), t3(self.v),
                                                [t3(p) for p in self.ring])
        self.corners = self.to3d(self.ring)
        self.flat = sg.Polygon(self.ring)

    def to3d(self, ab):
        ab = np.atleast_2d(ab)
        return self.c + ab[:, :1] * self.u + ab[:, 1:2] * self.v

    def interior_point(self, rng):
        w = rng.dirichlet(np.ones(self.n_corners))
        centroid = self.ring.mean(axis=0)
        return centroid + rng.uniform(0.2, 0.9) * (w @ self.ring - centroid)


def both(a, b):
    return a.collides(b), b.collides(a)


def random_rotation(rng):
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    return q


def icosahedron():
    g = (1 + math.sqrt(5)) / 2
    base = [(0, a, b * g) for a in (-1, 1) for b in (-1, 1)]
    pts = np.array([np.roll(v, k) for v in base for k in range(3)], float)
    return pts / np.linalg.norm(pts[0])


def polytope_from(points):
    hull = ConvexHull(points)
    eqs = np.unique(np.round(hull.equations, 12), axis=0)
    return tw.ConvexPolytope([(t3(e[:3]), float(-e[3])) for e in eqs], [t3(p) for p in points[hull.vertices]])


# ---------------------------------------------------------------------------------------------
# the reproducers


def test_reproducers():
    # a polygon whose centre lies outside its corners sweeps the right prism (its side planes face out)
    p = tw.ConvexPolygon(center=(0, 0, 0), normal=(0, 0, 1), vertices_2d=[(1, 1), (2, 1), (2, 2), (1, 2)])
    ball = tw.Sphere(center=(-1.5, 1.5, 0.5), radius=0.1)
    assert p.translated((0, 0, 0.5)).collides(ball)
    assert p.stretch((0, 0, 1))[0].collides(ball)
    swept = tw.Collider()
    swept.add(p)
    assert swept.try_stretch_d((0, 0, 1)).collides(ball)

    # a ray's strip is exact near the origin: 7.15 from the true sweep is far
    [strip] = tw.Ray(origin=(0.3, 0.2, 0.1), dir=(0.6, -0.7, 0.2)).stretch((0, 0, 1))
    assert not strip.collides(tw.Sphere(center=(-5, 5, 0.5), radius=0.1))
    assert strip.collides(tw.Sphere(center=(0.3 + 0.6, 0.2 - 0.7, 0.1 + 0.2 + 0.5), radius=1e-3))

    # a millimetre cylinder touching a millimetre polygon
    cyl = tw.Cylinder((0.00022193734184838831, 0.0013762792805209756, 0.0014955848455429077),
                      (0.00016076446627266705, 0.0010125926928594708, 0.0014955848455429077), 0.0003305633435957134)
    poly = tw.ConvexPolygon.with_axes(
        (0.00022715252998750657, 0.0011670422973111272, 0.0021808380261063576),
        (-0.6897978782653809, -0.7233991622924805, -0.029539085924625397),
        (0.04278360307216644, 0.0, -0.9990843534469604),
        (-0.7227367758750916, 0.6904300451278687, -0.03094962239265442),
        [(0.0003726943104993552, 0.00023764834622852504), (-0.00043701138929463923, 0.0005164466565474868),
         (-0.0005274618160910904, 0.0002473471104167402), (-0.0005238018347881734, -0.0004313797689974308),
         (-0.0003725636925082654, -0.0007940563373267651), (0.00036658442695625126, -0.00043313513742759824)])
    assert both(cyl, poly) == (True, True)

    # a segment lying in the square's plane and crossing it
    square = tw.ConvexPolygon((0, 0, 0), (0, 0, 1), [(-1, -1), (1, -1), (1, 1), (-1, 1)])
    assert both(square, tw.LineSegment((-1.7, -0.4, 0), (1.9, 0.35, 0))) == (True, True)

    # small vectors are not parallel: a millimetre segment moved 5 mm sideways sweeps a rectangle
    [rect] = tw.LineSegment((0, 0, 0), (0.001, 0, 0)).stretch((0, 0.005, 0))
    assert type(rect) is tw.ConvexPolygon
    assert rect.collides(tw.Sphere((0.0005, 0.0025, 0), 1e-6))
    assert not rect.collides(tw.Sphere((0.0005, 0.0025, 1e-4), 1e-6))

    # a long, nearly parallel segment keeps its own midpoint in its sweep
    a = np.array([130.25434214466503, -265.4645625476186, -2.816298598858186])
    b = np.array([-456.70650658350166, 78.23864978406242, 187.07984273441534])
    t = np.array([-16.477373738697175, 9.648674031058674, 5.330788344297463])
    pieces = tw.LineSegment(t3(a), t3(b)).stretch(t3(t))
    for k in (0.0, 0.5, 1.0):
        mid = tw.Sphere(t3((a + b) / 2 + k * t), 1e-3)
        assert any(mid.collides(x) for x in pieces), k

    # a zero-length cylinder answers as a ball; its sweep covers that ball at both ends
    c0 = tw.Cylinder((1, 2, 3), (1, 2, 3), 0.5)
    assert c0.collides(tw.Sphere((1, 2, 3.45), 0.01))
    pieces = c0.stretch((2, 0, 0))
    for q in [(0.6, 2, 3.1), (3.4, 2, 2.9), (2.6, 2.3, 2.7)]:
        assert any(tw.Sphere(q, 0.01).collides(x) for x in pieces), q


# ---------------------------------------------------------------------------------------------
# pairs: touching and apart, both orders, three scales


def around(kind, rng, x, scale, poly):
    """A `kind` shape containing the point x with a depth of 1e-4 to 0.2 of the scale."""
    depth = scale * 10 ** rng.uniform(-4, math.log10(0.2))
    d = unit(rng.normal(size=3))
    if kind == "sphere":
        r = depth + scale * rng.uniform(0.02, 0.5)
        return tw.Sphere(t3(x + d * (r - depth)), r)
    if kind in ("capsule", "cylinder", "zero_capsule"):
        r = 0.0 if kind == "zero_capsule" else depth + scale * rng.uniform(0.0, 0.3)
        axis = unit(rng.normal(size=3))
        if kind == "zero_capsule":  # the axis must cross the plane, not lie in it
            axis = unit(axis + poly.n * math.copysign(0.3, axis @ poly.n))
        off = unit(np.cross(axis, rng.normal(size=3))) * max(r - depth, 0.0)
        length = scale * rng.uniform(0.4, 1.0)  # above the point rule's 3.45e-4 at every scale
        s = rng.uniform(0.1, 0.9)
        p1 = x + off - axis * length * s
        cls = tw.Cylinder if kind == "cylinder" else tw.Capsule
        return cls(t3(p1), t3(p1 + axis * length), r)
    if kind == "cuboid":
        q = random_rotation(rng)
        h = depth + scale * rng.uniform(0.02, 0.5, size=3)
        w = rng.uniform(-1, 1, size=3) * (1 - depth / h)
        return tw.Cuboid(t3(x - q @ (h * w)), [t3(q[:, k]) for k in range(3)], t3(h))
    if kind == "polytope":
        rho = 2 * depth + scale * rng.uniform(0.05, 0.5)
        c = x + d * rho / 4
        return polytope_from(c + rho * icosahedron() @ random_rotation(rng).T)
    if kind == "polygon":
        other = Poly(rng, scale, frame_=frame(rng))
        ab = other.interior_point(rng)
        shift = x - other.to3d(ab)[0]
        return tw.ConvexPolygon.with_axes(t3(other.c + shift), t3(other.n), t3(other.u), t3(other.v),
                                          [t3(p) for p in other.ring])
    if kind in ("segment", "ray", "line"):
        dirn = unit(rng.normal(size=3))
        dirn = unit(dirn + poly.n * math.copysign(0.3, dirn @ poly.n))
        length = scale * rng.uniform(0.2, 2.0)
        if kind == "segment":
            s = rng.uniform(0.1, 0.9)
            return tw.LineSegment(t3(x - dirn * length * s), t3(x + dirn * length * (1 - s)))
        o = x - dirn * length * (rng.uniform(0.1, 2.0) if kind == "ray" else rng.uniform(-2, 2))
        return (tw.Ray if kind == "ray" else tw.Line)(t3(o), t3(dirn * rng.uniform(0.1, 3.0)))
    if kind == "plane":
        return tw.Plane(t3(d), float(d @ x + depth))
    raise ValueError(kind)


def apart(kind, rng, poly, scale):
    """A `kind` shape a gap beyond the polygon along a random direction."""
    s = unit(rng.normal(size=3))
    gap = max(scale * 10 ** rng.uniform(-4, math.log10(0.2)), ABS_TOL)
    if kind == "polygon":
        # two polygons are separated along their test axes by their fixed 1e-6, and near a sharp corner
        # the best test axis sees only a fraction of the gap along s
        gap = max(gap, 50 * ABS_TOL)
    top = np.max(poly.corners @ s)
    base = poly.c + rng.normal(size=3) * scale

    def lift(points, low):
        return [p + s * (top + gap - low) for p in points]

    if kind == "sphere":
        r = scale * rng.uniform(0.0, 0.5)
        [c] = lift([base], base @ s - r)
        return tw.Sphere(t3(c), r)
    if kind in ("capsule", "cylinder", "zero_capsule"):
        r = 0.0 if kind == "zero_capsule" else scale * rng.uniform(0.0, 0.3)
        p2 = base + rng.normal(size=3) * scale
        p1, p2 = lift([base, p2], min(base @ s, p2 @ s) - r)
        return (tw.Cylinder if kind == "cylinder" else tw.Capsule)(t3(p1), t3(p2), r)
    if kind == "polygon":
        other = Poly(rng, scale)
        low = np.min(other.corners @ s)
        return tw.ConvexPolygon.with_axes(t3(other.c + s * (top + gap - low)), t3(other.n), t3(other.u),
                                          t3(other.v), [t3(p) for p in other.ring])
    if kind == "segment":
        p2 = base + rng.normal(size=3) * scale
        p1, p2 = lift([base, p2], min(base @ s, p2 @ s))
        return tw.LineSegment(t3(p1), t3(p2))
    if kind in ("ray", "line"):
        dirn = rng.normal(size=3)
        dirn -= (dirn @ s) * s
        if kind == "ray":
            dirn += s * abs(rng.normal())
        [o] = lift([base], base @ s)
        return (tw.Ray if kind == "ray" else tw.Line)(t3(o), t3(dirn))
    if kind == "plane":
        return tw.Plane(t3(s), float(np.min(poly.corners @ s) - gap))
    raise ValueError(kind)


TOUCH_KINDS = ["sphere", "capsule", "zero_capsule", "cylinder", "cuboid", "polytope", "polygon", "segment", "ray",
               "line", "plane"]
APART_KINDS = ["sphere", "capsule", "zero_capsule", "cylinder", "polygon", "segment", "ray", "line", "plane"]


@pytest.mark.parametrize("scale", SCALES)
def test_touching_pairs_collide_in_both_orders(scale):
    rng = np.random.default_rng(int(scale * 1000) + 1)
    misses = []
    for trial in range(40):
        poly = Poly(rng, scale)
        x = poly.to3d(poly.interior_point(rng))[0]
        for kind in TOUCH_KINDS:
            other = around(kind, rng, x, scale, poly)
            got = both(poly.shape, other)
            if got != (True, True):
                misses.append((kind, trial, got))
    assert not misses, misses


@pytest.mark.parametrize("scale", SCALES)
def test_pairs_apart_do_not_collide(scale):
    rng = np.random.default_rng(int(scale * 1000) + 2)
    wrong = []
    for trial in range(40):
        poly = Poly(rng, scale)
        for kind in APART_KINDS:
            other = apart(kind, rng, poly, scale)
            got = both(poly.shape, other)
            if got != (False, False):
                wrong.append((kind, trial, got))
    assert not wrong, wrong


@pytest.mark.parametrize("scale", SCALES)
def test_polygon_boundary_contacts(scale):
    """Spheres and capsules reaching just past an edge of a polygon with short edges (up to 40 corners)."""
    rng = np.random.default_rng(int(scale * 1000) + 3)
    for trial in range(60):
        poly = Poly(rng, scale, n=int(rng.integers(20, 41)))
        i = int(rng.integers(poly.n_corners))
        a, b = poly.ring[i], poly.ring[(i + 1) % poly.n_corners]
        edge = b - a
        outward = unit([edge[1], -edge[0]])
        on_edge = a + edge * rng.uniform(0.2, 0.8)
        reach = scale * rng.uniform(0.01, 0.2)
        depth = reach * 1e-3
        # a point a little beyond the edge, lifted off the plane: within reach of the edge point
        off2d, up = rng.uniform(0, 1) * (reach - depth), 0.0
        up = math.sqrt(max((reach - depth) ** 2 - off2d ** 2, 0.0)) * rng.choice([-1, 1])
        q = poly.to3d(on_edge + outward * off2d)[0] + poly.n * up
        assert both(poly.shape, tw.Sphere(t3(q), reach)) == (True, True), trial
        axis = unit(poly.u * edge[0] + poly.v * edge[1])
        # at least 0.4 of the scale long: a capsule shorter than about 3.45e-4 counts as a point by design
        half = max(reach, 0.2 * scale)
        cap = tw.Capsule(t3(q - axis * half), t3(q + axis * half), reach)
        assert both(poly.shape, cap) == (True, True), trial


# ---------------------------------------------------------------------------------------------
# in-plane crossings against shapely


def in_plane_case(rng, poly, scale, kind):
    """(tarnwick shape, shapely line in plane coordinates) for a line-like shape in the polygon's plane."""
    p = rng.uniform(-1.6, 1.6, 2) * scale
    d = unit(rng.normal(size=2)) * scale * rng.uniform(0.5, 3.0)
    P, D = poly.to3d(p)[0], poly.u * d[0] + poly.v * d[1]
    far = 1e4
    if kind == "segment":
        return tw.LineSegment(t3(P), t3(P + D)), sg.LineString([p, p + d])
    if kind == "zero_capsule":
        return tw.Capsule(t3(P), t3(P + D), 0.0), sg.LineString([p, p + d])
    if kind == "ray":
        return tw.Ray(t3(P), t3(D)), sg.LineString([p, p + d * far])
    return tw.Line(t3(P), t3(D)), sg.LineString([p - d * far, p + d * far])


@pytest.mark.parametrize("scale", SCALES)
@pytest.mark.parametrize("kind", ["segment", "ray", "line", "zero_capsule"])
def test_in_plane_crossings_follow_shapely(kind, scale):
    rng = np.random.default_rng([["segment", "ray", "line", "zero_capsule"].index(kind), SCALES.index(scale)])
    margin = max(1e-4 * scale, ABS_TOL)
    seen = {True: 0, False: 0}
    wrong = []
    for trial in range(120):
        poly = Poly(rng, scale)
        shape, line = in_plane_case(rng, poly, scale, kind)
        if line.intersection(poly.flat).length > margin:
            expected = True
        elif line.distance(poly.flat) > margin:
            expected = False
        else:
            continue
        seen[expected] += 1
        got = both(poly.shape, shape)
        if got != (expected, expected):
            wrong.append((trial, expected, got, poly.shape, shape))
    assert not wrong, wrong
    assert seen[True] > 20 and seen[False] > 10, seen


# ---------------------------------------------------------------------------------------------
# sweeps


def covered(point, pieces, radius):
    probe = tw.Sphere(t3(point), radius)
    return any(probe.collides(x) for x in pieces)


def outward_faces(corners, t):
    """Float64 faces of the prism swept by a flat convex polygon along t: (normal, offset) pairs."""
    pts = np.vstack([corners, corners + t])
    hull = ConvexHull(pts)
    return [(e[:3], -e[3]) for e in hull.equations]


@pytest.mark.parametrize("scale", SCALES)
def test_polygon_sweeps_cover_the_prism_and_nothing_beyond_it(scale):
    rng = np.random.default_rng(int(scale * 1000) + 4)
    for trial in range(30):
        # half of the polygons have their plane origin far outside their corners
        centre_shift = rng.normal(size=2) * scale * (3 if trial % 2 else 0)
        poly = Poly(rng, scale, n=int(rng.integers(3, 41)))
        ring = poly.ring + centre_shift
        shape = tw.ConvexPolygon.with_axes(t3(poly.c), t3(poly.n), t3(poly.u), t3(poly.v), [t3(p) for p in ring])
        corners = poly.to3d(ring)
        t = rng.normal(size=3) * scale * rng.uniform(0.2, 2.0)
        if trial % 5 == 0:  # nearly in the plane: a thin prism
            t -= (t @ poly.n) * poly.n * (1 - 1e-3)
        pieces = shape.stretch(t3(t))
        probe = max(1e-4 * scale, ABS_TOL)
        for _ in range(30):
            w = rng.dirichlet(np.ones(len(ring)))
            q = w @ corners + rng.uniform(0, 1) * t
            assert covered(q, pieces, probe), (trial, q)
        gap = 0.05 * scale + 2 * probe
        for n, off in outward_faces(corners, t):
            # a point on this face (the average of the prism corners lying on it), moved out along its normal
            pts = np.vstack([corners, corners + t])
            on = pts[np.abs(pts @ n - off) < 1e-9 * scale + 1e-12]
            q = on.mean(axis=0) + n * gap
            assert not covered(q, pieces, probe), (trial, n)


@pytest.mark.parametrize("scale", SCALES)
def test_line_like_sweeps_cover_the_strip(scale):
    rng = np.random.default_rng(int(scale * 1000) + 5)
    for trial in range(40):
        o = rng.normal(size=3) * scale
        d = rng.normal(size=3) * scale
        t = rng.normal(size=3) * scale * rng.uniform(0.05, 2.0)
        if trial % 4 == 0:  # nearly parallel, just past the parallel test
            t = d * rng.uniform(-2, 2) + unit(np.cross(d, rng.normal(size=3))) * np.linalg.norm(d) * 1e-4
        n = unit(np.cross(d, t))
        probe = max(1e-4 * scale, ABS_TOL)
        gap = 0.05 * scale
        for kind in ("segment", "ray", "line"):
            if kind == "segment":
                pieces = tw.LineSegment(t3(o), t3(o + d)).stretch(t3(t))
                lo, hi = 0.0, 1.0
            elif kind == "ray":
                pieces = tw.Ray(t3(o), t3(d)).stretch(t3(t))
                lo, hi = 0.0, 3.0
            else:
                pieces = tw.Line(t3(o), t3(d)).stretch(t3(t))
                lo, hi = -3.0, 3.0
            for _ in range(20):
                q = o + rng.uniform(lo, hi) * d + rng.uniform(0, 1) * t
                assert covered(q, pieces, probe), (kind, trial)
                if len(pieces) == 1 and isinstance(pieces[0], tw.ConvexPolygon):
                    assert not covered(q + n * gap, pieces, probe), (kind, trial)
            if kind == "ray" and isinstance(pieces[0], tw.ConvexPolygon):
                # a gap behind the strip's edge through the origin (o to o + t), in the strip's plane
                behind = -(d - (d @ t) / (t @ t) * t)
                q = o + rng.uniform(0, 1) * t + unit(behind) * gap
                assert not covered(q, pieces, probe), trial


@pytest.mark.parametrize("scale", SCALES)
def test_axis_shape_sweeps_cover_the_moving_shape(scale):
    """Capsules and cylinders, including too-short and nearly parallel axes, and short translations."""
    rng = np.random.default_rng(int(scale * 1000) + 6)
    for trial in range(40):
        p1 = rng.normal(size=3) * scale
        axis = rng.normal(size=3) * scale
        if trial % 4 == 0:
            axis *= 0.0  # a zero-length axis: a ball
        r = scale * rng.uniform(0.05, 0.5)
        t = rng.normal(size=3) * scale * 10 ** rng.uniform(-2, 0.3)
        if trial % 4 == 1:
            t = axis * rng.uniform(-2, 2) + unit(np.cross(axis, rng.normal(size=3))) * np.linalg.norm(axis) * 1e-4
        probe = max(1e-4 * scale, ABS_TOL)
        # an axis of squared length up to 2^-23 counts as a point: the shape answers as the ball about p1
        dir32 = (np.float32(p1 + axis) - np.float32(p1)).astype(np.float32)
        point_like = float(np.dot(dir32, dir32)) <= 2.0**-23
        for cls in (tw.Capsule, tw.Cylinder):
            pieces = cls(t3(p1), t3(p1 + axis), r).stretch(t3(t))
            for _ in range(20):
                # a point of the moving shape (of the ball it answers as, for a point-like axis)
                off = rng.normal(size=3)
                if cls is tw.Cylinder and not point_like:
                    off -= (off @ unit(axis)) * unit(axis)
                along = 0.0 if point_like else rng.uniform(0, 1)
                q = p1 + along * axis + unit(off) * r * rng.uniform(0, 0.97) + rng.uniform(0, 1) * t
                assert covered(q, pieces, probe), (cls.__name__, trial)


def test_short_translations_are_not_parallel():
    """A translation shorter than 1e-5 still sweeps sideways (the parallel test is relative)."""
    seg = tw.LineSegment((0, 0, 0), (2e-4, 0, 0))
    [rect] = seg.stretch((0, 3e-4, 0))
    assert type(rect) is tw.ConvexPolygon
    assert rect.collides(tw.Sphere((1e-4, 1.5e-4, 0), 1e-8))
    [poly] = tw.Capsule((0, 0, 0), (1e-3, 0, 0), 1e-4).stretch((0, 2e-3, 0))[-1:]
    assert type(poly) is tw.ConvexPolytope and poly.collides(tw.Sphere((5e-4, 1e-3, 0), 1e-8))
    [box] = tw.Cuboid.from_aabb((0, 0, 0), (1e-3, 1e-3, 1e-3)).stretch((1e-3, 1e-3, 0))
    assert type(box) is tw.ConvexPolytope and not box.collides(tw.Sphere((1.9e-3, 0.1e-3, 0.5e-3), 1e-5))
    # along an axis exactly, still one piece
    [seg2] = seg.stretch((1e-4, 0, 0))
    assert type(seg2) is tw.LineSegment and np.allclose(seg2.p2, [3e-4, 0, 0], rtol=1e-6, atol=0)
