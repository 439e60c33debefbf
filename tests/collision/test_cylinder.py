"""Cylinder: construction, point queries, orientation, transforms and bounds, and its pairs.

Sphere-cylinder and capsule-cylinder are exact; sphere-cylinder is checked here against float64 distances
and python-fcl (the capsule pair has its own oracle suite, test_contact_oracles.py). The sampling checks
below still hold: capsule-cylinder never reports a contact that is not there and finds every contact
deeper than an eighth of the capsule length; the box and cylinder pairs judge the flat ends as if
rounded, so every contact they report is a contact of the rounded shape.
"""
import math
import pickle
import types

import numpy as np
import pytest
from scipy.optimize import minimize_scalar

from tarnwick import Affine3, Capsule, Cuboid, Cylinder, Mat3, Quat, Sphere, Vec3

f32 = np.float32
I3 = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
CYL = Cylinder((0, 0, 0), (0, 0, 2), 1)
MARGIN = 1e-3


def up(x):
    return float(np.nextafter(f32(x), f32(np.inf)))


def state(shape):
    return pickle.loads(shape.__getnewargs_ex__()[1]["__pickle_state__"])


def both(a, b):
    ab, ba = a.collides(b), b.collides(a)
    assert ab == ba, (a, b)
    return ab


def ends(s):
    return np.array(s.p1), np.array(s.p2)


# ---- float64 geometry of the stored (widened) values ----------------------------------------------------


def point_cylinder_distance(q, cyl):
    p1, p2 = ends(cyl)
    axis = p2 - p1
    length = float(np.linalg.norm(axis))
    w = np.asarray(q, dtype=float) - p1
    if length == 0.0:
        return max(float(np.linalg.norm(w)) - cyl.radius, 0.0)
    u = axis / length
    along = float(w @ u)
    radial = float(np.linalg.norm(w - along * u))
    return math.hypot(max(-along, along - length, 0.0), max(radial - cyl.radius, 0.0))


def segment_min(f):
    """Minimum over s in [0, 1] of a convex function."""
    res = minimize_scalar(f, bounds=(0.0, 1.0), method="bounded", options={"xatol": 1e-12})
    return min(f(0.0), f(1.0), f(float(res.x)))


def axis_to_cylinder(axis_shape, cyl):
    p1, p2 = ends(axis_shape)
    return segment_min(lambda s: point_cylinder_distance(p1 + s * (p2 - p1), cyl))


def point_segment_distance(q, p1, p2):
    d = p2 - p1
    dd = float(d @ d)
    t = 0.0 if dd == 0 else min(max(float((q - p1) @ d) / dd, 0.0), 1.0)
    return float(np.linalg.norm(q - (p1 + t * d)))


def segment_segment_distance(a, b):
    (a1, a2), (b1, b2) = ends(a), ends(b)
    return segment_min(lambda s: point_segment_distance(a1 + s * (a2 - a1), b1, b2))


def axis_to_box(axis_shape, box):
    p1, p2 = ends(axis_shape)
    c, axes, h = np.array(box.center), np.array(box.axes), np.array(box.half_extents)
    return segment_min(lambda s: float(np.linalg.norm(np.maximum(np.abs(axes @ (p1 + s * (p2 - p1) - c)) - h, 0))))


def shrunk(cyl, by):
    """The cylinder with its radius and both ends pulled in by `by`."""
    a, b = ends(cyl)
    u = (b - a) / np.linalg.norm(b - a)
    return Cylinder(a + by * u, b - by * u, cyl.radius - by)


def random_cylinder(rng, spread=2.0, radius=(0.2, 1.0)):
    p = rng.uniform(-spread, spread, 3)
    kind = rng.integers(4)
    if kind == 0:
        d = np.array([0, 0, rng.uniform(-3, 3)])
    elif kind == 1:
        d = np.zeros(3)
        d[rng.integers(3)] = rng.uniform(0.5, 3)
    else:
        d = rng.normal(size=3) * 1.2
    return p, p + d, rng.uniform(*radius)


def random_box(rng, spread=2.0):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    if np.linalg.det(q) < 0:
        q[:, 0] = -q[:, 0]
    return Cuboid(rng.uniform(-spread, spread, 3), q.T if rng.random() < 0.7 else I3, rng.uniform(0.2, 1.5, 3))


# ---- construction and accessors --------------------------------------------------------------------------


def test_fields_repr_state_and_errors():
    c = Cylinder((0.1, 0, 0), (0.3, 0, 0), 1)
    assert c.p2.x == float(f32(f32(f32(0.3) - f32(0.1)) + f32(0.1)))  # p1 + dir, not the narrowed p2
    assert repr(c) == f"Cylinder(p1: [0.1, 0, 0], p2: [{str(f32(c.p2.x))}, 0, 0], radius: 1)"
    assert list(c.__dict__) == ["p1", "p2", "radius"] and c.length() == float(f32(f32(0.3) - f32(0.1)))
    z = Cylinder((1, 2, 3), (1, 2, -1), 0.5)
    assert state(z) == {"p1": (1, 2, 3), "dir": (0, 0, -4), "radius": 0.5, "rdv": 0.0625, "z_aligned": True}
    assert z.bounding_sphere() == (Vec3(1, 2, 1), 2.5)
    assert pickle.loads(pickle.dumps(z)).abs_diff_eq(z, 0)
    assert not z.abs_diff_eq(Cylinder((1, 2, 3), (1, 2, -2), 0.5), 0.999)  # the axis is compared
    for kwargs in ({}, {"p1": (0, 0, 0)}, {"p1": (0, 0, 0), "p2": None, "radius": 1}):
        with pytest.raises(ValueError, match="^Cylinder requires p1, p2 arguments"):
            Cylinder(**kwargs)
    with pytest.raises(TypeError):
        Cylinder((0, 0, 0), (0, 0, 1), "r")


def test_duck_typed_cylinder_is_read_by_its_class_name():
    # p1, p2 and radius alone read as a capsule (tried first); a class named Cylinder reads as a cylinder.
    ball = Sphere((0.9, 0, 2.9), 0.3)  # beyond the flat end, within reach of a rounded one
    plain = types.SimpleNamespace(p1=(0, 0, 0), p2=(0, 0, 2), radius=1.0)
    named = type("Cylinder", (), {"p1": (0, 0, 0), "p2": (0, 0, 2), "radius": 1.0})()
    assert ball.collides(plain) and not ball.collides(named) and not ball.collides(CYL)
    assert CYL.abs_diff_eq(plain, 0)
    with pytest.raises(AttributeError):
        ball.collides(type("Cylinder", (), {"p1": (0, 0, 0), "p2": (0, 0, 1)})())


def test_center_orientation_and_back():
    center, m = Cylinder((1, 0, 0), (1, 4, 0), 1).center_orientation()
    assert center == Vec3(1, 2, 0) and m == Mat3.IDENTITY
    center, m = Cylinder((0, 2, 0), (0, -2, 0), 1).center_orientation()
    assert np.allclose(m.to_cols_array(), [-1, 0, 0, 0, -1, 0, 0, 0, 1], rtol=0, atol=1e-15)
    rng = np.random.default_rng(2)
    for _ in range(50):
        p1, p2, r = random_cylinder(rng)
        cyl = Cylinder(p1, p2, r)
        center, m = cyl.center_orientation()
        a, b = ends(cyl)
        n = (b - a) / np.linalg.norm(b - a)
        assert np.allclose(np.array(center), (a + b) / 2, rtol=0, atol=1e-15)
        # the shortest arc from y to n: a rotation about y x n by the angle between them (Rodrigues)
        axis = np.cross([0, 1, 0], n)
        sin, cos = np.linalg.norm(axis), n[1]
        k = axis / sin if sin > 0 else np.zeros(3)
        kx = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
        expected = np.eye(3) + sin * kx + (1 - cos) * kx @ kx
        assert np.allclose(np.array(m.to_cols_array()).reshape(3, 3).T, expected, rtol=0, atol=1e-12)
        back = Cylinder.from_center_orientation(center, m, cyl.length(), cyl.radius)
        assert back.abs_diff_eq(cyl, 1e-5)
    k = Cylinder.from_center_orientation(Vec3(1, 1, 1), Mat3.IDENTITY, 2.0, 0.5)
    assert (k.p1, k.p2, k.radius, state(k)["z_aligned"]) == (Vec3(1, 0, 1), Vec3(1, 2, 1), 0.5, False)
    assert Cylinder.from_center_orientation(Vec3(0, 0, 0), Mat3.IDENTITY, -2.0, 0.5).p1 == Vec3(0, 1, 0)


def test_point_queries():
    c = Cylinder((1, 2, 3), (2, 4, 7), 0.5)
    p1, p2 = ends(c)
    assert c.contains_point(p1) and not c.contains_point(p1 - 0.001 * (p2 - p1))
    assert CYL.point_dist_sq((0, 0, 4)) == 4 and CYL.point_dist_sq((0.3, 0.4, 1)) == 0
    assert CYL.contains_point((1, 0, 2)) and not CYL.contains_point((up(1), 0, 1))
    # a zero-length cylinder has t = 0 everywhere: it contains exactly the ball of its radius
    dot = Cylinder((0, 0, 0), (0, 0, 0), 1)
    assert dot.contains_point((0, 0, 1)) and dot.contains_point((0.6, 0.8, 0)) and not dot.contains_point((0, up(1), 0))
    rng = np.random.default_rng(4)
    for _ in range(300):
        cyl = Cylinder(*random_cylinder(rng))
        q = rng.uniform(-4, 4, 3)
        dist = point_cylinder_distance(q, cyl)
        assert cyl.point_dist_sq(q) == pytest.approx(dist * dist, rel=1e-4, abs=1e-5)
        if dist > MARGIN:
            assert not cyl.contains_point(q)
        elif cyl.length() > 0.01 and point_cylinder_distance(q, shrunk(cyl, MARGIN)) == 0:
            assert cyl.contains_point(q) and cyl.point_dist_sq(q) == 0


# ---- pairs -----------------------------------------------------------------------------------------------

SIDE_BOX = Cuboid((2, 0, 1), I3, (1, 1, 1))


@pytest.mark.parametrize("other, hit", [
    (Sphere((2, 0, 1), 1), True),  # beside the side
    (Sphere((up(2), 0, 1), 1), False),
    (Sphere((0.5, 0, 3), 1), True),  # over the flat end
    (Sphere((0.5, 0, up(3)), 1), False),
    (Sphere((4, 0, 6), 5), True),  # on the rim: 3^2 + 4^2 = 5^2
    (Sphere((4, 0, up(6)), 5), False),
    (Sphere((0, 0, -1), 1), True),  # under the other end
    (Capsule((2, 0, 0), (2, 0, 2), 1), True),  # side by side
    (Capsule((up(2), 0, 0), (up(2), 0, 2), 1), False),
    (Capsule((0, 0, 3), (0, 0, 5), 1), True),  # end on the flat end
    (Capsule((0, 0, up(3)), (0, 0, 5), 1), False),
    (Capsule((4, 0, 6), (9, 0, 6), 5), True),  # rounded end on the rim
    (Capsule((4, 0, up(6)), (9, 0, up(6)), 5), False),
    # descending past the rim: only the point crossing the end plane and the quarter point reach it
    (Capsule((0.3, 0, 3), (3.3, 0, 0), 0.3), True),
    (Capsule((0.3, 0, 3), (3.3, 0, 0), 0.2), False),
    (SIDE_BOX, True),  # face on the side
    (Cuboid((up(2), 0, 1), I3, (1, 1, 1)), False),
    (Cuboid((0, 0, 4), I3, (1, 1, 1)), True),  # face a radius beyond the flat end: judged as rounded
    (Cuboid((0, 0, up(4)), I3, (1, 1, 1)), False),
    (Cylinder((2, 0, 0), (2, 0, 2), 1), True),  # side by side
    (Cylinder((up(2), 0, 0), (up(2), 0, 2), 1), False),
    (Cylinder((-3, 2, 1), (3, 2, 1), 1), True),  # crossed, touching
    (Cylinder((-3, up(2), 1), (3, up(2), 1), 1), False),
    (Cylinder((0, 0, 3.5), (0, 0, 5), 1), True),  # coaxial, end gap 1.5 below the radii sum: as rounded
    (Cylinder((0, 0, 4.5), (0, 0, 5), 1), False),
])
def test_contact_cases_in_both_orders(other, hit):
    assert both(CYL, other) is hit


def test_box_corner_inside_the_side_collides():
    cyl = Cylinder((0, 0, -5), (0, 0, 5), 1)
    box = Cuboid((1.9677, 0, 1.9266), ((-0.4676, -0.3620, -0.8064), (0.3759, -0.9071, 0.1893),
                                       (-0.8000, -0.2146, 0.5603)), (0.8052, 0.6754, 0.6314))
    corners = np.array([list(p) for p in box.corners()])
    assert min(np.hypot(corners[:, 0], corners[:, 1])) < 0.9  # a corner well inside the side
    assert both(cyl, box)
    assert both(Capsule(cyl.p1, cyl.p2, cyl.radius), box)  # the capsule around the same axis holds the cylinder


def test_sphere_cylinder_against_float64_distance_and_fcl():
    fcl = pytest.importorskip("fcl")
    rng = np.random.default_rng(6)
    checked = 0
    for _ in range(400):
        cyl = Cylinder(*random_cylinder(rng))
        s = Sphere(rng.uniform(-3, 3, 3), rng.uniform(0.1, 1.5))
        gap = point_cylinder_distance(np.array(s.center), cyl) - s.radius
        if abs(gap) <= MARGIN:
            continue
        assert both(s, cyl) is bool(gap < 0)
        if abs(gap) > 1e-2 and cyl.length() > 1e-3:
            assert s.collides(cyl) is fcl_collides(fcl, fcl_sphere(fcl, s), fcl_axis_shape(fcl, cyl, "Cylinder"))
        checked += 1
    assert checked > 350


def test_capsule_cylinder_sampling_guarantees():
    fcl = pytest.importorskip("fcl")
    rng = np.random.default_rng(9)
    counts = {"clear": 0, "deep": 0, "between": 0}
    for _ in range(400):
        cyl = Cylinder(*random_cylinder(rng, spread=1.2))
        cap = Capsule(*random_cylinder(rng, spread=1.2, radius=(0.1, 0.8)))
        got = both(cap, cyl)
        gap = axis_to_cylinder(cap, cyl) - cap.radius
        eighth = cap.length() / 8
        if gap > MARGIN:
            assert not got, (cap, cyl)
            counts["clear"] += 1
        elif gap < -eighth - MARGIN:
            # some sample lies within an eighth of the length of the deepest axis point
            assert got, (cap, cyl)
            counts["deep"] += 1
        else:
            counts["between"] += 1
        if cap.length() > 1e-3 and cyl.length() > 1e-3 and (gap > 1e-2 or gap < -eighth - 1e-2):
            assert got is fcl_collides(fcl, fcl_axis_shape(fcl, cap, "Capsule"), fcl_axis_shape(fcl, cyl, "Cylinder"))
    assert counts["clear"] > 150 and counts["deep"] > 50, counts


def test_cylinder_cuboid_sampling_guarantees():
    """A reported contact is one of the cylinder with rounded ends; an axis through the box or a box corner
    inside the cylinder is always found."""
    fcl = pytest.importorskip("fcl")
    rng = np.random.default_rng(10)
    counts = {"hit": 0, "through": 0, "corner": 0}
    for _ in range(400):
        cyl = Cylinder(*random_cylinder(rng))
        box = random_box(rng)
        got = both(cyl, box)
        rounded_gap = axis_to_box(cyl, box) - cyl.radius
        if got:
            assert rounded_gap <= MARGIN, (cyl, box)
            if rounded_gap < -1e-2 and cyl.length() > 1e-3:
                assert fcl_collides(fcl, fcl_axis_shape(fcl, cyl, "Capsule"), fcl_box(fcl, box))
            counts["hit"] += 1
        smaller = Cuboid(box.center, box.axes, np.array(box.half_extents) - MARGIN)
        if axis_to_box(cyl, smaller) == 0:
            assert got, (cyl, box)
            counts["through"] += 1
        if cyl.length() > 0.01:
            inner = shrunk(cyl, MARGIN)
            if any(point_cylinder_distance(np.array(p), inner) == 0 for p in box.corners()):
                assert got, (cyl, box)
                counts["corner"] += 1
    assert counts["hit"] > 100 and counts["through"] > 30 and counts["corner"] > 5, counts


def test_cylinder_cylinder_sampling_guarantees():
    """Every real contact is found (the rounded test covers the solid), and every reported contact is one of
    the two capsules with the same axes."""
    fcl = pytest.importorskip("fcl")
    rng = np.random.default_rng(12)
    counts = {"hit": 0, "fcl-deep": 0}
    for _ in range(400):
        a, b = Cylinder(*random_cylinder(rng, spread=1.2)), Cylinder(*random_cylinder(rng, spread=1.2))
        got = both(a, b)
        if got:
            assert segment_segment_distance(a, b) <= a.radius + b.radius + MARGIN, (a, b)
            counts["hit"] += 1
        if a.length() > 0.1 and b.length() > 0.1:
            m = 1e-2
            if fcl_collides(fcl, fcl_axis_shape(fcl, a, "Cylinder", -m), fcl_axis_shape(fcl, b, "Cylinder", -m)):
                assert got, (a, b)
                counts["fcl-deep"] += 1
    assert counts["hit"] > 100 and counts["fcl-deep"] > 50, counts


def fcl_collides(fcl, a, b):
    return fcl.collide(a, b, fcl.CollisionRequest(), fcl.CollisionResult()) > 0


def fcl_sphere(fcl, s):
    return fcl.CollisionObject(fcl.Sphere(s.radius), fcl.Transform(np.eye(3), np.array(s.center)))


def fcl_box(fcl, b):
    return fcl.CollisionObject(fcl.Box(*(2 * np.array(b.half_extents))),
                               fcl.Transform(np.array(b.axes).T, np.array(b.center)))


def fcl_axis_shape(fcl, s, kind, grow=0.0):
    """fcl's capsules and cylinders are centred on their local z axis: a frame with z along the axis.
    `grow` widens the radius and (for cylinders) lengthens both ends."""
    p1, p2 = ends(s)
    d = p2 - p1
    length = float(np.linalg.norm(d))
    n = d / length
    helper = np.array([1.0, 0, 0]) if abs(n[0]) < 0.9 else np.array([0, 1.0, 0])
    x = np.cross(helper, n)
    x /= np.linalg.norm(x)
    rot = np.column_stack([x, np.cross(n, x), n])
    if kind == "Cylinder":
        geom = fcl.Cylinder(s.radius + grow, length + 2 * grow)
    else:
        geom = fcl.Capsule(s.radius + grow, length)
    return fcl.CollisionObject(geom, fcl.Transform(rot, (p1 + p2) / 2))


# ---- transforms and bounds ------------------------------------------------------------------------------


def mat_vec32(cols, v):
    c = np.array(cols, dtype=f32).reshape(3, 3)
    v = np.array(v, dtype=f32)
    return c[0] * v[0] + c[1] * v[1] + c[2] * v[2]


def test_transforms_and_bounds():
    c = Cylinder((1, 0, 0), (1, 0, 3), 0.5)
    p1, d = np.array(c.p1, dtype=f32), np.array(state(c)["dir"], dtype=f32)
    t = c.translated((0.1, 0.2, 0.3))
    assert list(t.p1) == (p1 + np.array([0.1, 0.2, 0.3], dtype=f32)).tolist() and state(t)["dir"] == state(c)["dir"]
    s = c.scaled(0.3)  # about p1; the reciprocal length follows, the flag is kept
    st = state(s)
    assert s.p1 == c.p1 and st["dir"] == tuple((d * f32(0.3)).tolist()) and s.radius == float(f32(0.5) * f32(0.3))
    dz = f32(st["dir"][2])
    assert st["rdv"] == float(f32(1) / (dz * dz)) and st["z_aligned"]
    m = Mat3.from_rotation_x(0.7)
    r = c.rotated_mat(m)  # about the origin; the flag follows, the reciprocal length is kept
    assert list(r.p1) == mat_vec32(m.to_cols_array(), p1).tolist()
    assert state(r)["dir"] == tuple(mat_vec32(m.to_cols_array(), d).tolist())
    doubled = c.rotated_mat(Mat3.from_cols_array([0, 2, 0, -2, 0, 0, 0, 0, 2]))
    assert state(doubled)["rdv"] == state(c)["rdv"] and state(doubled)["dir"] == (0, 0, 6)
    assert state(c.rotated_quat(Quat.from_rotation_y(0.4)))["z_aligned"] is False
    a = Affine3.from_scale(Vec3(1, 1, 2))
    tr = c.transformed(a)
    assert state(tr)["dir"] == (0, 0, 6) and state(tr)["rdv"] == float(f32(1 / 36)) and state(tr)["z_aligned"]

    box = c.aabb()  # the box around the capsule of the same axis and radius
    assert box.center == Vec3(1, 0, 1.5) and box.half_extents == [0.5, 0.5, 2.0] and box.axis_aligned
    o = c.obb()
    assert o.half_extents == [1.5, 0.5, 0.5] and o.axes == [[0, 0, 1], [0, 1, 0], [-1, 0, 0]]
    assert o.center == Vec3(1, 0, 1.5)
    assert c.broadphase().center == Vec3(1, 0, 1.5) and c.broadphase().radius == 2.0 == c.bounding_sphere()[1]
    tilted = Cylinder((0, 0, 0), (3, 4, 0), 1)
    assert tilted.bounding_sphere() == (Vec3(1.5, 2, 0), 3.5)
    assert tilted.obb().half_extents == [2.5, 1, 1]
