import pickle
import types

import numpy as np
import pytest

from tarnwick import (Affine3, Capsule, Cuboid, Cylinder, Line, LineSegment, Mat3, Plane, Quat, Ray, Sphere,
                      Vec3)

f32 = np.float32
NAN, INF = float("nan"), float("inf")
NEXT = 1.0000001  # the float after 1
Z = (0, 0, 1)


def vec32(v):
    return np.array([v.x, v.y, v.z], dtype=f32)


def dot32(a, b):
    """The single-precision dot product, summed x, y, z from the left."""
    a, b = np.asarray(a, f32), np.asarray(b, f32)
    return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]


def both_orders(a, b):
    ab, ba = a.collides(b), b.collides(a)
    assert ab is ba, (a, b)
    return ab


@pytest.mark.parametrize("kwargs", [{}, {"d": 1.0}, {"normal": None, "d": 1.0}])
def test_normal_is_required(kwargs):
    with pytest.raises(ValueError, match="^Plane requires normal argument$"):
        Plane(**kwargs)


def test_fields_repr_state_and_from_point_normal():
    p = Plane((0, -0.0, 2))
    assert p.d == 0 and p.normal == Vec3(0, 0, 2)
    assert repr(Plane((0.1, 0, 1), -2.5)) == "Plane(normal: [0.1, 0, 1], d: -2.5)"
    assert pickle.loads(p.__getnewargs_ex__()[1]["__pickle_state__"]) == {"normal": (0, 0, 2), "d": 0.0}
    assert list(p.__dict__) == ["normal", "d"]
    assert Plane.from_point_normal((1, 2, 3), (0, 0, 1)).d == 3
    point, normal = (0.3, -1.7, 2.2), (0.6, 0.1, -0.8)
    q = Plane.from_point_normal(point, normal)
    assert vec32(q.normal).tolist() == np.asarray(normal, f32).tolist()  # stored as given, not normalised
    assert q.d == float(dot32(normal, point))
    assert p.abs_diff_eq(types.SimpleNamespace(normal=(0, 0, 2), d=1e-3), 1e-3)
    assert not p.abs_diff_eq(Plane((0, 0, 2), NAN), INF)


def test_transforms_in_single_precision():
    p = Plane((0.6, 0.1, -0.8), 1.3)
    n, d = vec32(p.normal), f32(p.d)
    offset = (0.7, -2.1, 0.35)
    assert p.translated(offset).d == float(d + dot32(n, offset)) and p.translated(offset).normal == p.normal
    assert p.scaled(0.3).d == float(d * f32(0.3)) and p.scaled(0.3).normal == p.normal
    cols = [np.asarray(c, f32) for c in [(0.1, 0.9, 0.2), (-0.7, 0.3, 0.5), (0.4, -0.6, 1.1)]]
    turned = cols[0] * n[0] + cols[1] * n[1] + cols[2] * n[2]
    r = p.rotated_mat(Mat3.from_cols(*[c.tolist() for c in cols]))
    assert vec32(r.normal).tolist() == turned.tolist() and r.d == p.d
    t = (1.5, -0.25, 3.7)
    a = p.transformed(Affine3.from_cols(*[c.tolist() for c in cols], t))
    assert vec32(a.normal).tolist() == turned.tolist() and a.d == float(d + dot32(turned, t))
    q = p.rotated_quat(Quat.from_rotation_z(np.pi / 2))
    assert q.normal.abs_diff_eq(Vec3(-0.1, 0.6, -0.8), 1e-6) and q.d == p.d
    # translating z <= 1 by 2 along z gives z <= 3; scaling by 2 about the origin gives z <= 2
    assert Plane(Z, 1).translated((0, 0, 2)).d == 3 and Plane(Z, 1).scaled(2).d == 2
    for name in ("aabb", "obb", "broadphase", "bounding_sphere"):
        assert not hasattr(p, name)


BOX_AXES = [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
TURNED = [(1, 0, 0), (0, 0, 1), (0, -1, 0)]  # local y is world z


@pytest.mark.parametrize("a, b, hit", [
    (Plane(Z, 0), Sphere((0, 0, 1), 1), True),  # touching
    (Plane(Z, 0), Sphere((0, 0, -100), 1), True),  # deep inside
    (Plane(Z, 0), Sphere((0, 0, 1.0001), 1), False),
    (Plane(Z, 0), Sphere((0, 0, NEXT), 1), False),
    (Plane((0, 0, 2), 2), Sphere((0, 0, 0), 0.5), True),  # a non-unit normal scales the distance
    (Plane((0, 0, 2), 2), Sphere((0, 0, 1.25), 0.5), True),
    (Plane((0, 0, 2), 2), Sphere((0, 0, 1.2500001), 0.5), False),
    (Plane(Z, 0), Capsule((0, 0, 5), (0, 0, 1), 1), True),  # the lower end decides
    (Plane(Z, 0), Capsule((0, 0, 1), (0, 0, 5), 1), True),
    (Plane(Z, 0), Capsule((0, 0, 5), (0, 0, 1.0000002), 1), False),
    (Plane(Z, 0), Cuboid((0, 0, 2), BOX_AXES, (1, 1, 2)), True),
    (Plane(Z, 0), Cuboid((0, 0, 2.0000002), BOX_AXES, (1, 1, 2)), False),
    (Plane(Z, 0), Cuboid((0, 0, 2), TURNED, (1, 2, 3)), True),  # reaches down by its y extent
    (Plane(Z, 0), Cuboid((0, 0, 2.5), TURNED, (1, 2, 3)), False),
    (Plane(Z, 0), Cylinder((0, 0, 0), (0, 0, 3), 5), True),  # standing on its cap
    (Plane(Z, 0), Cylinder((0, 0, 1e-6), (0, 0, 3), 5), False),
    (Plane(Z, 0), Cylinder((0, 0, 1), (4, 0, 1), 1), True),  # lying on its side
    (Plane(Z, 0), Cylinder((0, 0, NEXT), (4, 0, NEXT), 1), False),
    (Plane(Z, 0), Cylinder((0, 0, 1), (0, 0, 1), 1), True),  # zero length reaches a full radius
    (Plane(Z, 0), Cylinder((0, 0, NEXT), (0, 0, NEXT), 1), False),
    (Plane(Z, 0), Line((0, 0, 5), (1, 0, 0)), False),  # parallel, outside
    (Plane(Z, 0), Line((0, 0, 0), (1, 0, 0)), True),  # parallel, in the plane
    (Plane(Z, 0), Line((0, 0, -5), (1, 0, 0)), True),
    (Plane(Z, 0), Line((0, 0, 5), (1, 0, 1)), True),  # any other line
    (Plane(Z, 0), Line((0, 0, 5), (1, 0, 1e-7)), False),  # |n.v| within the epsilon counts as parallel
    (Plane(Z, 0), Line((0, 0, 5), (1, 0, 2e-7)), True),
    (Plane(Z, 0), Ray((0, 0, 5), (0, 0, 1)), False),
    (Plane(Z, 0), Ray((0, 0, 5), (0, 0, -1)), True),
    (Plane(Z, 0), Ray((0, 0, 0), (0, 0, 1)), True),  # starts on the plane, leaving
    (Plane(Z, 0), Ray((0, 0, 1e-6), (0, 0, 1)), False),
    (Plane(Z, 0), Ray((0, 0, 1e-6), (1, 0, 0)), False),
    (Plane(Z, 0), Ray((0, 0, -1e-6), (1, 0, 0)), True),
    (Plane(Z, 0), LineSegment((0, 0, 1), (0, 0, 2)), False),
    (Plane(Z, 0), LineSegment((0, 0, 1), (0, 0, -1)), True),
    (Plane(Z, 0), LineSegment((0, 0, 1), (0, 0, 0)), True),  # the end touches
    (Plane(Z, 0), LineSegment((0, 0, 1), (0, 0, 1e-6)), False),
    (Plane(Z, 0), LineSegment((0, 0, 0), (0, 0, 1)), True),  # the start touches
    (Plane(Z, 0), LineSegment((0, 0, 1e-6), (0, 0, 1)), False),
    (Plane(Z, 0), LineSegment((0, 0, 0), (1, 0, 0)), True),  # parallel, in the plane
    (Plane(Z, 0), LineSegment((0, 0, 1e-6), (1, 0, 1e-6)), False),
    (Plane(Z, 1), Plane((0, 0, -1), -1), True),  # opposite, touching
    (Plane(Z, 1), Plane((0, 0, -1), -NEXT), False),
    (Plane(Z, -100), Plane((0, 1, 0), -100), True),  # not opposite: always
    (Plane(Z, 0), Plane((0, 0, float(f32(-0.999999))), -1), False),  # at the threshold still opposite
    (Plane(Z, 0), Plane((0, 0, float(np.nextafter(f32(-0.999999), f32(0)))), -1), True),
])
def test_contact_cases_in_both_orders(a, b, hit):
    assert both_orders(a, b) is hit


@pytest.mark.parametrize("a, b, hit", [
    (Plane(Z, 0), Sphere((0, 0, 0), NAN), False),
    (Plane(Z, NAN), Sphere((0, 0, 0), 1), False),
    (Plane(Z, 0), Line((0, 0, NAN), (1, 0, 0)), False),
    (Plane(Z, 0), Line((0, 0, NAN), (0, 0, 1)), False),
    (Plane(Z, 0), Line((0, 0, INF), (0, 0, 1)), True),  # crosses at t = -inf, which is no NaN
    (Plane(Z, 0), Ray((0, 0, INF), (0, 0, -1)), True),
    (Plane(Z, 0), Ray((0, 0, -INF), (0, 0, 1)), True),
    (Plane(Z, 0), Ray((0, 0, NAN), (0, 0, -1)), False),
    (Plane(Z, 0), LineSegment((0, 0, -1), (0, 0, NAN)), False),
    (Plane(Z, NAN), Plane((0, 0, -1), 0), False),
    (Plane(Z, NAN), Plane((0, 1, 0), 0), True),  # not opposite: the offsets are not read
    (Plane((INF, 0, 1), 0), Capsule((0, 0, 0), (-1, 0, 0), 1), False),  # one end NaN, the other -inf
    (Plane(Z, 0), Cylinder((0, 0, 0), (INF, 0, 0), 1), False),
])
def test_nan_rules(a, b, hit):
    assert both_orders(a, b) is hit


def unit(rng):
    v = rng.normal(size=3)
    return v / np.linalg.norm(v)


def test_solids_against_float64_geometry():
    """Lowest reach along the normal, from corners and sampled cap rims, against the single-precision tests."""
    rng = np.random.default_rng(5)
    theta = np.linspace(0, 2 * np.pi, 4001)
    outcomes = set()
    for _ in range(200):
        plane = Plane(unit(rng), rng.normal())
        n, d = np.array(plane.normal.to_list()), plane.d
        shapes = []
        s = Sphere(rng.normal(size=3), rng.uniform(0.1, 2))
        shapes.append((s, n @ np.array(s.center.to_list()) - s.radius * np.linalg.norm(n)))
        p, q = rng.normal(size=(2, 3)) * 1.5
        c = Capsule(p, q, rng.uniform(0.1, 1))
        ends = np.array([c.p1.to_list(), c.p2.to_list()])
        shapes.append((c, (ends @ n).min() - c.radius * np.linalg.norm(n)))
        axes = np.linalg.qr(rng.normal(size=(3, 3)))[0].T
        b = Cuboid(rng.normal(size=3), [tuple(a) for a in axes], rng.uniform(0.2, 1.5, size=3))
        signs = np.array([[i, j, k] for i in (-1, 1) for j in (-1, 1) for k in (-1, 1)])
        corners = np.array(b.center.to_list()) + (signs * b.half_extents) @ np.array(b.axes)
        shapes.append((b, (corners @ n).min()))
        y = Cylinder(p, q, rng.uniform(0.1, 1))
        ends = np.array([y.p1.to_list(), y.p2.to_list()])
        axis = (ends[1] - ends[0]) / np.linalg.norm(ends[1] - ends[0])
        u = np.cross(axis, unit(rng))
        u /= np.linalg.norm(u)
        w = np.cross(axis, u)
        rim = y.radius * (np.cos(theta)[:, None] * u + np.sin(theta)[:, None] * w)
        shapes.append((y, min(((e + rim) @ n).min() for e in ends)))
        for shape, lowest in shapes:
            gap = lowest - d
            if abs(gap) > 1e-3:
                assert both_orders(plane, shape) is bool(gap < 0)
                outcomes.add(bool(gap < 0))
    assert outcomes == {True, False}


def test_lines_against_float64_geometry():
    rng = np.random.default_rng(6)
    for _ in range(300):
        plane = Plane(unit(rng), rng.normal())
        n, d = np.array(plane.normal.to_list()), plane.d
        o, v = rng.normal(size=(2, 3)) * 2
        line, ray, seg = Line(o, v), Ray(o, v), LineSegment(o, o + v)
        inside, toward = n @ o - d, n @ v
        if abs(toward) > 1e-3:
            assert both_orders(plane, line)
            if abs(inside) > 1e-3:
                assert both_orders(plane, ray) is bool(inside < 0 or toward < 0)
        ends = n @ np.array([seg.p1.to_list(), seg.p2.to_list()]).T - d
        if abs(ends.min()) > 1e-3:
            assert both_orders(plane, seg) is bool(ends.min() < 0)
