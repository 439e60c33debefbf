import pickle
import types

import numpy as np
import pytest

from tarnwick import Affine3, Capsule, Cuboid, Cylinder, Line, LineSegment, Mat3, Plane, Quat, Ray, Sphere, Vec3

f32 = np.float32
INF = float("inf")


def state_of(shape):
    return pickle.loads(shape.__getnewargs_ex__()[1]["__pickle_state__"])


def arr(v):
    return np.array([v.x, v.y, v.z], dtype=float)


def line_form(shape):
    """(origin, direction, tmin, tmax) of a line-like shape, from its stored single-precision values."""
    if isinstance(shape, LineSegment):
        start, end = arr(shape.p1), arr(shape.p2)
        return start, (end.astype(f32) - start.astype(f32)).astype(float), 0.0, 1.0
    return arr(shape.origin), arr(shape.dir), (-INF if isinstance(shape, Line) else 0.0), INF


def make(kind, o, v):
    o, v = np.asarray(o, float), np.asarray(v, float)
    return {"line": Line, "ray": Ray}[kind](o, v) if kind != "segment" else LineSegment(o, o + v)


# ---- oracles (float64) -------------------------------------------------------------------------------------

def point_dist(shape, points):
    """Exact float64 distance of each point to a line, ray or segment (projection, clamped to the range)."""
    o, v, lo, hi = line_form(shape)
    points = np.atleast_2d(points)
    vv = v @ v
    t = np.clip(((points - o) @ v) / vv, lo, hi) if vv > 0 else np.zeros(len(points))
    return np.linalg.norm(points - (o + t[:, None] * v), axis=1)


def axis_dist(shape, p1, d, n=4001):
    """Distance of a line-like shape to the segment p1 + s d, by dense sampling of the segment."""
    s = np.linspace(0, 1, n)[:, None]
    return point_dist(shape, p1 + s * d).min()


def slab_hits(shape, center, axes, half):
    o, v, lo, hi = line_form(shape)
    for a, h in zip(axes, half):
        s, g = a @ v, a @ (o - center)
        if abs(s) > 1e-12:
            t1, t2 = (h - g) / s, (-h - g) / s
            lo, hi = max(lo, min(t1, t2)), min(hi, max(t1, t2))
            if lo > hi:
                return False
        elif h < abs(g):
            return False
    return True


def cylinder_sdf(points, p1, d, r):
    length = np.linalg.norm(d)
    n = d / length
    x = points - p1
    h = x @ n
    radial = np.linalg.norm(x - h[:, None] * n, axis=1) - r
    axial = np.maximum(-h, h - length)
    outside = np.hypot(np.maximum(radial, 0), np.maximum(axial, 0))
    return np.minimum(np.maximum(radial, axial), 0) + outside


def cylinder_clearance(shape, p1, d, r, n=20001):
    """Smallest signed distance of the shape's points to the solid cylinder, by dense sampling along the
    part of the range that can reach the cylinder's bounding sphere; also the sampling step in space."""
    o, v, lo, hi = line_form(shape)
    center, bound = p1 + 0.5 * d, np.hypot(0.5 * np.linalg.norm(d), r)
    speed = np.linalg.norm(v)
    tc = ((center - o) @ v) / (v @ v)
    a, b = max(lo, tc - bound / speed), min(hi, tc + bound / speed)
    if a > b:
        a = b = lo if tc < lo else hi
    t = np.linspace(a, b, n)
    step = (b - a) / (n - 1) * speed
    return cylinder_sdf(o + t[:, None] * v, p1, d, r).min(), step


def both_orders(a, b):
    ab, ba = a.collides(b), b.collides(a)
    assert ab is ba, (a, b)
    return ab


# ---- classes -----------------------------------------------------------------------------------------------

@pytest.mark.parametrize("cls, kwargs, text", [
    (Line, {}, "Line requires origin, dir arguments"),
    (Line, {"origin": (0, 0, 0)}, "Line requires origin, dir arguments"),
    (Ray, {"dir": (1, 0, 0), "origin": None}, "Ray requires origin, dir arguments"),
    (LineSegment, {"p1": (0, 0, 0)}, "LineSegment requires p1, p2 arguments"),
])
def test_required_arguments(cls, kwargs, text):
    with pytest.raises(ValueError, match=f"^{text}$"):
        cls(**kwargs)


def test_fields_narrowing_repr_and_state():
    line = Line((0.1, -0.0, 2), (1, 2.5, -3))
    assert line.origin.x == float(f32(0.1)) and line.dir == Vec3(1, 2.5, -3)
    assert repr(line) == "Line(origin: [0.1, -0, 2], dir: [1, 2.5, -3])"
    assert repr(Ray((1, 2, 3), (0, 0, 1e20))) == "Ray(origin: [1, 2, 3], dir: [0, 0, 100000000000000000000])"
    seg = LineSegment(p1=(1, 2, 3), p2=(4, 5, float("nan")))
    assert repr(seg) == "LineSegment(start: [1, 2, 3], end: [4, 5, NaN])"
    assert list(seg.__dict__) == ["p1", "p2"] and list(line.__dict__) == ["origin", "dir"]
    assert state_of(seg)["start"] == (1, 2, 3) and list(state_of(seg)) == ["start", "end"]
    assert state_of(Ray((1, 2, 3), (0, 0, 1))) == {"origin": (1, 2, 3), "dir": (0, 0, 1)}


def test_from_points():
    a, b = (0.1, 0.2, 0.3), (1.7, -2.9, 3.3)
    line = Line.from_points(a, b)
    assert line.origin == Vec3(*(float(f32(x)) for x in a))
    assert [line.dir.x, line.dir.y, line.dir.z] == [float(f32(q) - f32(p)) for p, q in zip(a, b)]
    same = Line.from_points(Vec3(1, 2, 3), Vec3(1, 2, 3))
    assert same.dir == Vec3(0, 0, 0)
    # a zero direction tests the single point a
    assert both_orders(same, Sphere((1, 2, 4), 1)) and not both_orders(same, Sphere((1, 2, 4.0000005), 1))


def test_abs_diff_eq_compares_stored_fields():
    seg = LineSegment((0, 0, 0), (1, 0, 0))
    assert seg.abs_diff_eq(LineSegment((0, 0, 0.5), (1, 0, 0)), 0.5)
    assert not seg.abs_diff_eq(LineSegment((0, 0, 0), (1, 0, 0.5)), 0.4999)
    assert seg.abs_diff_eq(types.SimpleNamespace(p1=(0, 0, 0), p2=(1, 0, 0)), 0)
    assert not Line((0, 0, 0), (1, 0, 0)).abs_diff_eq(Line((0, 0, 0), (1, 0, float("nan"))), INF)
    assert Ray((0, 0, 0), (1, 0, 0)).abs_diff_eq(types.SimpleNamespace(origin=(0, 0, 1e-3), dir=(1, 0, 0)), 1e-3)


COLS = [(0, 1, 0), (-2, 0, 0), (0, 0, 1)]  # scales y by 2 and turns a quarter about z


def test_transforms():
    m = Mat3.from_cols(*COLS)
    for cls in (Line, Ray):
        r = cls((1, 2, 3), (1, 0, 0))
        assert type(r.translated((1, 1, 1))) is cls and r.translated((1, 1, 1)).origin == Vec3(2, 3, 4)
        s = r.scaled(3)
        assert (s.origin, s.dir) == (Vec3(1, 2, 3), Vec3(3, 0, 0))
        rm = r.rotated_mat(m)
        assert (rm.origin, rm.dir) == (Vec3(-4, 1, 3), Vec3(0, 1, 0))
        rq = r.rotated_quat(Quat.from_rotation_z(np.pi / 2))
        assert rq.origin.abs_diff_eq(Vec3(-2, 1, 3), 1e-6) and rq.dir.abs_diff_eq(Vec3(0, 1, 0), 1e-6)
        t = r.transformed(Affine3.from_cols(*COLS, (10, 0, 0)))
        assert (t.origin, t.dir) == (Vec3(6, 1, 3), Vec3(0, 1, 0))
        for name in ("aabb", "obb", "broadphase", "bounding_sphere"):
            assert not hasattr(r, name)

    seg = LineSegment((0.1, 0.2, 0.3), (1.3, -0.7, 2.9))
    start, end = arr(seg.p1).astype(f32), arr(seg.p2).astype(f32)
    scaled = seg.scaled(0.3)
    assert arr(scaled.p1).tolist() == start.tolist()
    assert arr(scaled.p2).tolist() == (start + (end - start) * f32(0.3)).tolist()
    t = seg.transformed(Affine3.from_cols(*COLS, (10, 0, 0)))
    assert t.p1.abs_diff_eq(Vec3(-0.4 + 10, 0.1, 0.3), 1e-5) and t.p2.abs_diff_eq(Vec3(1.4 + 10, 1.3, 2.9), 1e-5)
    assert seg.translated((1, 0, 0)).p2.abs_diff_eq(Vec3(2.3, -0.7, 2.9), 1e-6)


def test_segment_bounds():
    seg = LineSegment((0, 0, 0), (2, 0, 0))
    assert seg.bounding_sphere() == (Vec3(1, 0, 0), 1.0)
    assert seg.broadphase().abs_diff_eq(Sphere((1, 0, 0), 1), 0)
    box = LineSegment((3, -1, 2), (1, 1, 2)).aabb()
    assert box.center == Vec3(2, 0, 2) and box.half_extents == [1, 1, 0] and box.axis_aligned
    obb = seg.obb()
    assert obb.axes == [[1, 0, 0], [0, 0, 1], [0, -1, 0]] and obb.half_extents == [1, 0, 0]
    assert LineSegment((1, 1, 1), (1, 1, 1)).obb().half_extents == [0, 0, 0]


def test_shape_argument_extraction():
    behind = Sphere((-3, 0, 0), 1)
    assert behind.collides(types.SimpleNamespace(origin=(0, 0, 0), dir=(1, 0, 0)))  # read as a Line
    ForeignRay = type("Ray", (), {"origin": (0, 0, 0), "dir": (1, 0, 0)})
    assert not behind.collides(ForeignRay())
    assert behind.collides(types.SimpleNamespace(p1=(-5, 0, 0), p2=(-3, 0, 0)))  # read as a LineSegment
    Broken = type("LineSegment", (), {"p1": (0, 0, 0)})
    with pytest.raises(AttributeError):
        behind.collides(Broken())


# ---- collision: contact and just beyond ---------------------------------------------------------------------

X = (1, 0, 0)
BOX = Cuboid((0, 0, 0), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (1, 1, 1))
CYL = Cylinder((0, 0, -1), (0, 0, 1), 1)  # radius 1, from z = -1 to z = 1
NEXT = 1.0000001  # the float after 1
TILT = 2 ** -13
RIM = 1 + 6 * TILT  # six steps of TILT from the radius


@pytest.mark.parametrize("a, b, hit", [
    # spheres: the closest point is clamped to each kind's range
    (LineSegment((0, 0, 0), X), Sphere((2, 0, 0), 1), True),
    (LineSegment((0, 0, 0), X), Sphere((2.0000002, 0, 0), 1), False),
    (Line((0, 0, 0), X), Sphere((5, 1, 0), 1), True),
    (Line((0, 0, 0), X), Sphere((5, NEXT, 0), 1), False),
    (Ray((0, 0, 0), X), Sphere((-3, 0, 0), 1), False),
    (Line((0, 0, 0), X), Sphere((-3, 0, 0), 1), True),
    (Ray((0, 0, 0), X), Sphere((-1, 0, 0), 1), True),
    (Ray((0, 0, 0), X), Sphere((-NEXT, 0, 0), 1), False),
    # capsules
    (Line((0, 1, 0), X), Capsule((0, 0, -5), (0, 0, 5), 1), True),
    (Line((0, NEXT, 0), X), Capsule((0, 0, -5), (0, 0, 5), 1), False),
    (Ray((0, 0, 0), X), Capsule((-2, 0, -1), (-2, 0, 1), 2), True),
    (Ray((0, 0, 0), X), Capsule((-2, 0, -1), (-2, 0, 1), 1.9999999), False),
    (Line((0, 0, 0), X), Capsule((-2, 0, -1), (-2, 0, 1), 0.5), True),
    (Line((0, 1, 0), X), Capsule((0, 0, 0), (4, 0, 0), 1), True),  # parallel to the axis
    (Ray((6, 1, 0), X), Capsule((0, 0, 0), (4, 0, 0), 1), False),  # parallel, beyond the end, leaving
    (Ray((6, 1, 0), (-1, 0, 0)), Capsule((0, 0, 0), (4, 0, 0), 1), True),
    (Ray((3, 3, 0), (0, 0, 0)), Capsule((0, 0, 0), (4, 0, 0), 3), True),  # zero direction: a point
    (Ray((3, 3, 0), (0, 0, 0)), Capsule((0, 0, 0), (4, 0, 0), 2.9999998), False),
    (Line((3, 4, 0), (0, 0, 0)), Capsule((0, 0, 0), (0, 0, 0), 5), True),  # both of zero length
    (Line((0, 5, 0), X), Capsule((7, 0, 0), (7, 0, 0), 5), True),  # zero-length capsule
    (Line((0, 5, 0), X), Capsule((7, 0, 0), (7, 0, 0), 4.9999995), False),
    (LineSegment((0, 1, 0), (4, 1, 0)), Capsule((2, 0, -1), (2, 0, 1), 1), True),
    (LineSegment((0, 1, 0), (1, 1, 0)), Capsule((2, 0, -1), (2, 0, 1), 1), False),
    (LineSegment((5, 0, 0), (5, 0, 0)), Capsule((2, 0, -1), (2, 0, 1), 3), True),
    # cuboids
    (LineSegment((-0.5, 0.2, 0.3), (0.5, -0.2, 0)), BOX, True),  # wholly inside
    (LineSegment((-0.5, 1, 0), (0.5, 1, 0)), BOX, True),  # lying on a face
    (LineSegment((-0.5, NEXT, 0), (0.5, NEXT, 0)), BOX, False),  # parallel to a face, outside
    (LineSegment((3, 0, 0), (1, 0, 0)), BOX, True),  # ends on a face
    (LineSegment((3, 0, 0), (NEXT, 0, 0)), BOX, False),
    (Ray((1, 0, 0), X), BOX, True),  # starts on a face, leaving
    (Ray((2, 0, 0), X), BOX, False),
    (Line((2, 0, 0), X), BOX, True),
    (Line((2, 0, 0), (-1, 1, 0)), BOX, True),  # touching an edge
    (Line((2.0000002, 0, 0), (-1, 1, 0)), BOX, False),
    # the box is always projected: rotated a quarter turn about z it still spans x in [-1, 1]
    (Line((1.2, 0, 0), (0, 1, 0)), Cuboid((0, 0, 0), [(0, 1, 0), (-1, 0, 0), (0, 0, 1)], (2, 1, 1)), False),
    (Line((0.8, 0, 0), (0, 1, 0)), Cuboid((0, 0, 0), [(0, 1, 0), (-1, 0, 0), (0, 0, 1)], (2, 1, 1)), True),
    # cylinders
    (Line((-5, 0, 0), X), CYL, True),  # through the axis, across: the side
    (Line((0, 0, -5), (0, 0, 1)), CYL, True),  # along the axis: the caps
    (Line((1, 0, -5), (0, 0, 1)), CYL, True),  # parallel, on the surface
    (Line((NEXT, 0, -5), (0, 0, 1)), CYL, False),
    (Line((0, 1, 0), X), CYL, True),  # tangent to the side
    (Line((0, NEXT, 0), X), CYL, False),
    (Line((-5, 0, 1), X), CYL, True),  # in the top cap's plane
    (Line((-5, 0, 1.0000002), X), CYL, False),  # (1 + 2^-23) - (-1) rounds back to 2
    (LineSegment((0, 0, 3), (0, 0, 1)), CYL, True),  # ends on the top cap
    (LineSegment((0, 0, 3), (0, 0, NEXT)), CYL, False),
    (LineSegment((0.5, 0, -3), (0.5, 0, -1)), CYL, True),  # ends on the bottom cap
    (LineSegment((0.5, 0, -3), (0.5, 0, -NEXT)), CYL, False),
    (Ray((0.5, 0, 0), X), CYL, True),  # starts inside, leaving
    (Ray((0.5, 0.2, 0.5), (0, 0, 1)), CYL, True),
    (Ray((2, 0, 0), X), CYL, False),
    (Ray((2, 0, 0), (-1, 0, 0)), CYL, True),
    (Ray((-1, 0, 3), (1, 0, -1)), CYL, True),  # touching the rim of the top cap
    (Ray((-0.9999999, 0, 3), (1, 0, -1)), CYL, False),
    # nearly parallel to the axis (perpendicular speed below the epsilon): only a cap rim can be reached
    (Line((RIM, 0, 5), (-TILT, 0, -1)), CYL, True),  # the rim of the first cap, at t = 6
    (Line((RIM + 2 ** -23, 0, 5), (-TILT, 0, -1)), CYL, False),
    (Line((RIM, 0, -5), (-TILT, 0, 1)), CYL, True),  # the rim of the second cap
    (Line((RIM + 2 ** -23, 0, -5), (-TILT, 0, 1)), CYL, False),
    (Ray((RIM, 0, -5), (-TILT, 0, 1)), CYL, True),
    (LineSegment((RIM, 0, -5), (RIM - 5 * TILT, 0, 0)), CYL, False),
    (Line((-5, 1, 0), X), Cylinder((0, 0, 0), (0, 0, 0), 1), True),  # zero length: a disc point
    (Line((-5, NEXT, 0), X), Cylinder((0, 0, 0), (0, 0, 0), 1), False),
])
def test_contact_cases_in_both_orders(a, b, hit):
    assert both_orders(a, b) is hit


def test_line_like_pairs_never_collide():
    kinds = [Line((0, 0, 0), X), Line((0, 0, 0), X), Ray((0, 0, 0), X), Ray((-1, 0, 0), X),
             LineSegment((-1, -1, 0), (1, 1, 0)), LineSegment((-1, 1, 0), (1, -1, 0))]
    for a in kinds:
        for b in kinds:
            assert a.collides(b) is False


# ---- collision: random cases against float64 oracles ---------------------------------------------------------

KINDS = ["line", "ray", "segment"]


@pytest.mark.parametrize("kind", KINDS)
def test_spheres_and_capsules_against_float64_distance(kind):
    rng = np.random.default_rng(11 + KINDS.index(kind))
    outcomes = set()
    for _ in range(200):
        o, v = rng.normal(size=(2, 3)) * 2
        shape = make(kind, o, v)
        c, r = rng.normal(size=3) * 2, rng.uniform(0.1, 2)
        sphere = Sphere(c, r)
        gap = point_dist(shape, arr(sphere.center))[0] - sphere.radius
        if abs(gap) > 1e-3:
            assert both_orders(shape, sphere) is bool(gap < 0)
            outcomes.add(bool(gap < 0))
        p, d = rng.normal(size=(2, 3)) * 2
        cap = Capsule(p, p + d, r)
        gap = axis_dist(shape, arr(cap.p1), arr(cap.p2) - arr(cap.p1)) - cap.radius
        if abs(gap) > 1e-2:
            assert both_orders(shape, cap) is bool(gap < 0)
    assert outcomes == {True, False}


def random_axes(rng):
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    return q.T


@pytest.mark.parametrize("kind", KINDS)
def test_cuboids_against_float64_slab_clipping(kind):
    rng = np.random.default_rng(21 + KINDS.index(kind))
    outcomes = set()
    for i in range(300):
        axes = np.eye(3) if i % 4 == 0 else random_axes(rng)
        box = Cuboid(rng.normal(size=3), [tuple(a) for a in axes], rng.uniform(0.2, 1.5, size=3))
        shape = make(kind, rng.normal(size=3) * 3, rng.normal(size=3) * 2)
        center, half = arr(box.center), np.asarray(box.half_extents, float)
        stored_axes = np.asarray(box.axes, float)
        inner = slab_hits(shape, center, stored_axes, half - 1e-3)
        if inner == slab_hits(shape, center, stored_axes, half + 1e-3):
            assert both_orders(shape, box) is inner
            outcomes.add(inner)
    assert outcomes == {True, False}


@pytest.mark.parametrize("kind", KINDS)
def test_cylinders_against_float64_sampling(kind):
    rng = np.random.default_rng(31 + KINDS.index(kind))
    outcomes = set()
    for i in range(150):
        p = rng.normal(size=3)
        d = np.array([0, 0, rng.uniform(0.5, 3)]) if i % 5 == 0 else rng.normal(size=3) * 1.5
        cyl = Cylinder(p, p + d, rng.uniform(0.2, 1.2))
        o, v = rng.normal(size=3) * 2.5, rng.normal(size=3) * 2
        if i % 7 == 0:
            v = d * rng.uniform(0.5, 2)  # parallel to the axis
        shape = make(kind, o, v)
        p1 = arr(cyl.p1)
        clearance, step = cylinder_clearance(shape, p1, arr(cyl.p2) - p1, cyl.radius)
        if clearance < -1e-3 or clearance > step + 1e-3:
            assert both_orders(shape, cyl) is bool(clearance < 0)
            outcomes.add(bool(clearance < 0))
    assert outcomes == {True, False}


def test_nan_and_infinite_records_never_raise():
    weird = [Line((0, 0, 0), (float("nan"), 0, 0)), Ray((INF, 0, 0), X), LineSegment((0, 0, 0), (INF, 0, 0))]
    others = [Sphere((0, 0, 0), 1), Capsule((0, 0, 0), (1, 0, 0), 1), BOX, CYL, Plane((0, 0, 1), 0)]
    for a in weird:
        for b in others:
            assert isinstance(a.collides(b), bool) and a.collides(b) is b.collides(a)
