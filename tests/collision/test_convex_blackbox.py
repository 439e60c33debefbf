"""Convex polygons and polytopes, and the stretch of every primitive, checked
from the outside: messages, reprs, states, exact small cases, and collision
results against linear-programming feasibility and scipy hulls away from
contact."""

import math
import pickle
from types import SimpleNamespace

import numpy as np
import pytest
from scipy.optimize import linprog
from scipy.spatial import ConvexHull

from tests.helpers import HAS_NOTES, f32, notes, state_of
from tarnwick import (
    Capsule,
    ConvexPolygon,
    ConvexPolytope,
    Cuboid,
    Cylinder,
    Line,
    LineSegment,
    Mat3,
    Plane,
    Quat,
    Ray,
    Sphere,
)

INF = float("inf")
NAN = float("nan")


def v(obj):
    return np.array([obj.x, obj.y, obj.z], dtype=float)


def raises_internal(fn, *args):
    with pytest.raises(BaseException) as info:
        fn(*args)
    exc = info.value
    assert type(exc).__name__ == "InternalFailure"
    assert not isinstance(exc, Exception)
    assert type(exc).__bases__ == (BaseException,)
    return exc


def plane_arrays(poly):
    normals = np.array([n for n, _ in poly.planes], dtype=float).reshape(-1, 3)
    offsets = np.array([d for _, d in poly.planes], dtype=float)
    return normals, offsets


def cube_polytope(lo=-1.0, hi=1.0):
    planes = [((1, 0, 0), hi), ((-1, 0, 0), -lo), ((0, 1, 0), hi), ((0, -1, 0), -lo),
              ((0, 0, 1), hi), ((0, 0, -1), -lo)]
    verts = [(x, y, z) for x in (lo, hi) for y in (lo, hi) for z in (lo, hi)]
    return ConvexPolytope(planes, verts)


def hull_polytope(points):
    """A polytope from the scipy hull of the points (float32 round trip)."""
    pts = np.asarray(points, np.float32).astype(float)
    hull = ConvexHull(pts)
    planes = [(tuple(eq[:3]), float(-eq[3])) for eq in hull.equations]
    verts = [tuple(pts[i]) for i in hull.vertices]
    return ConvexPolytope(planes, verts), hull.equations[:, :3], -hull.equations[:, 3], pts[hull.vertices]


def lp_margin(blocks):
    """Largest s with A x + s <= b for every block (A, b) jointly; s < 0 means
    the sets are disjoint, s > 0 that they overlap with room to spare."""
    A = np.vstack([a for a, _ in blocks])
    b = np.concatenate([bb for _, bb in blocks])
    norms = np.linalg.norm(A, axis=1)
    A_ub = np.hstack([A, norms[:, None]])
    res = linprog(c=[0, 0, 0, -1], A_ub=A_ub, b_ub=b, bounds=[(None, None)] * 3 + [(-10, 10)])
    assert res.status == 0
    return -res.fun


def box_halfspaces(center, axes, half):
    A, b = [], []
    for a, h in zip(axes, half):
        a = np.asarray(a, float)
        A += [a, -a]
        b += [a.dot(center) + h, -a.dot(center) + h]
    return np.array(A), np.array(b)


# --- ConvexPolytope ----------------------------------------------------------


def test_polytope_cube_record_repr_and_box():
    cube = cube_polytope()
    assert repr(cube) == "ConvexPolytope(planes: 6, vertices: 8)"
    assert repr(ConvexPolytope([], [])) == "ConvexPolytope(planes: 0, vertices: 0)"
    assert cube.planes[0] == ([1.0, 0.0, 0.0], 1.0)
    assert all(type(p) is tuple and len(p) == 2 for p in cube.planes)
    assert cube.vertices[0] == [-1.0, -1.0, -1.0] and len(cube.vertices) == 8
    box = cube.obb()
    assert isinstance(box, Cuboid)
    corners = np.array([v(c) for c in box.corners()])
    for vert in cube.vertices:  # the box encloses all vertices
        assert box.contains_point(tuple(vert))
    assert np.allclose(v(box.center), 0, atol=1e-6)
    assert np.allclose(sorted(box.half_extents), [1, 1, 1], atol=1e-5)
    axes = np.array(box.axes)
    assert np.allclose(axes @ axes.T, np.eye(3), atol=1e-5)
    assert corners.shape == (8, 3)
    assert callable(cube.obb)  # method wins over the property of the same name
    b = cube.broadphase()
    assert isinstance(b, Sphere)
    assert np.allclose(v(b.center), v(box.center)) and b.radius == pytest.approx(math.sqrt(3), rel=1e-6)
    assert ConvexPolytope.__text_signature__ == "(planes=None, vertices=None, *, __pickle_state__=None)"
    assert list(cube.__dict__) == ["planes", "vertices"]


def test_polytope_box_of_empty_and_random_vertex_sets():
    empty = ConvexPolytope([((0, 0, 1), 1)], [])
    box = empty.obb()
    assert v(box.center).tolist() == [0, 0, 0]
    assert box.axes == [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    assert box.half_extents == [0, 0, 0] and box.axis_aligned
    rng = np.random.default_rng(2)
    for _ in range(4):
        pts = rng.normal(size=(30, 3)) * [3, 1, 0.3] + rng.uniform(-5, 5, 3)
        poly, *_ = hull_polytope(pts)
        box = poly.obb()
        axes = np.array(box.axes)
        assert np.allclose(axes @ axes.T, np.eye(3), atol=1e-4)
        local = (np.array(poly.vertices) - v(box.center)) @ axes.T
        assert np.all(np.abs(local) <= np.array(box.half_extents) + 1e-4)
        # tight along each of its own axes
        assert np.allclose(np.abs(local).max(axis=0) * 0 + (local.max(0) - local.min(0)) / 2,
                           box.half_extents, atol=1e-4)


def test_polytope_box_of_an_aligned_brick_is_exact():
    verts = [(x, y, z) for x in (0, 4) for y in (0, 2) for z in (0, 1)]
    box = ConvexPolytope([], verts).obb()
    # the covariance is already diagonal, so the axes stay the unit axes
    assert box.axes == [[1, 0, 0], [0, 1, 0], [0, 0, 1]] and box.axis_aligned
    assert v(box.center).tolist() == [2, 1, 0.5] and box.half_extents == [2, 1, 0.5]


def test_polytope_collides_through_its_stored_box():
    cube = cube_polytope()
    away = ConvexPolytope.with_obb([(tuple(n), d) for n, d in cube.planes], cube.vertices,
                                   Cuboid.from_aabb((10, 10, 10), (11, 11, 11)))
    assert cube.collides(Plane((0, 0, 1), 0)) and not away.collides(Plane((0, 0, 1), 0))
    assert not away.collides(Sphere((0, 0, 0), 0.5))
    assert not away.collides(cube) and not cube.collides(away)
    assert not away.collides(LineSegment((0, 0, -5), (0, 0, 5)))
    # nothing to compare makes a negative bound harmless; the box always compares
    assert not ConvexPolytope([], []).abs_diff_eq(ConvexPolytope([], []), -1)
    assert ConvexPolytope([], []).abs_diff_eq(ConvexPolytope([], []), 0)


def test_polytope_constructor_errors():
    for args in ((), ([((1, 0, 0), 1)],), (None, [(0, 0, 0)])):
        with pytest.raises(ValueError) as info:
            ConvexPolytope(*args)
        assert str(info.value) == "ConvexPolytope requires planes, vertices arguments"
    for bad in ([((1, 0), 1)], [(1, 0, 0)], "abc", [((1, 0, 0), "x")]):
        with pytest.raises((TypeError, ValueError, AttributeError)) as info:
            ConvexPolytope(bad, [(0, 0, 0)])
        assert notes(info.value) == (["while processing 'planes'"] if HAS_NOTES else [])
    with pytest.raises(TypeError) as info:
        cube_polytope().collides(object())
    assert str(info.value) == "expected a Shape (Sphere, Cuboid, Cylinder, etc.)"


def test_polytope_sphere_contact_and_face_only_separation():
    cube = cube_polytope()
    assert cube.collides(Sphere((1.5, 0, 0), 0.5))  # touching a face
    assert not cube.collides(Sphere((1.5, 0, 0), 0.4999))
    assert Sphere((1.5, 0, 0), 0.5).collides(cube)
    # near an edge, within r of both face planes but outside the cube: the box
    # prefilter rejects it when the box is the cube itself ...
    near_edge = Sphere((1.3, 1.3, 0), 0.35)
    assert not cube.collides(near_edge)
    # ... but with a loose box only the face planes judge, and none separates
    loose = ConvexPolytope.with_obb(
        [(tuple(n), d) for n, d in cube.planes], cube.vertices,
        Cuboid.from_aabb((-3, -3, -3), (3, 3, 3)))
    assert v(loose.obb().center).tolist() == [0, 0, 0] and loose.obb().half_extents == [3, 3, 3]
    assert loose.collides(near_edge)
    assert not loose.collides(Sphere((1.3, 1.3, 0), 0.29))
    # no planes: the box prefilter alone decides
    bare = ConvexPolytope.with_obb([], [], Cuboid.from_aabb((0, 0, 0), (1, 1, 1)))
    assert bare.collides(Sphere((1.2, 0.5, 0.5), 0.25))
    assert not bare.collides(Sphere((1.3, 0.5, 0.5), 0.25))


def test_polytope_plane_and_line_kinds():
    cube = cube_polytope()
    assert cube.collides(Plane((0, 0, 1), -1))  # touching the bottom face
    assert not cube.collides(Plane((0, 0, 1), -1.001))
    assert cube.collides(Plane((0, 0, -1), -1))
    # a segment parallel to a face and outside it does not collide
    assert not cube.collides(LineSegment((-3, 0, 1.01), (3, 0, 1.01)))
    assert cube.collides(LineSegment((-3, 0, 1.0), (3, 0, 1.0)))
    assert cube.collides(LineSegment((0, 0, 0), (0.1, 0, 0)))  # inside
    assert not cube.collides(LineSegment((2, 0, 0), (5, 0, 0)))
    assert cube.collides(Ray((2, 0, 0), (-1, 0, 0)))
    assert not cube.collides(Ray((2, 0, 0), (1, 0, 0)))
    assert cube.collides(Line((2, 0, 0), (1, 0, 0)))
    assert not cube.collides(Line((2, 2, 0), (1, 0, 0)))
    assert LineSegment((-3, 0, 0.5), (3, 0, 0.5)).collides(cube)


def rand_hull(rng, center, scale=1.0, n=12):
    return hull_polytope(center + rng.normal(size=(n, 3)) * scale)


def test_polytope_against_linprog_feasibility():
    rng = np.random.default_rng(17)
    checked_true = checked_false = 0
    for _ in range(40):
        a, An, Ad, Av = rand_hull(rng, np.zeros(3))
        b, Bn, Bd, Bv = rand_hull(rng, rng.uniform(-3, 3, 3))
        margin = lp_margin([(An, Ad), (Bn, Bd)])
        res = a.collides(b)
        assert res == b.collides(a)
        if margin > 0.02:
            assert res, margin
            checked_true += 1
        # separated along one of the face normals by a clear gap
        gaps = [(Bv @ n).min() - d for n, d in zip(An, Ad)] + \
               [(Av @ n).min() - d for n, d in zip(Bn, Bd)]
        if max(gaps) > 0.02:
            assert not res
            checked_false += 1
        # a cuboid as the other shape
        c = rng.uniform(-2.5, 2.5, 3)
        half = rng.uniform(0.1, 1.0, 3)
        rot = np.linalg.qr(rng.normal(size=(3, 3)))[0]
        box = Cuboid(tuple(c), [tuple(r) for r in rot], tuple(half))
        Cn, Cd = box_halfspaces(c, rot, half)
        margin = lp_margin([(An, Ad), (Cn, Cd)])
        box_gap = max((Av @ n).min() - d for n, d in zip(Cn, Cd))
        face_gap = max(n.dot(c) - np.abs(rot @ n).dot(half) - d for n, d in zip(An, Ad))
        if margin > 0.02:
            assert a.collides(box) and box.collides(a)
        if max(box_gap, face_gap) > 0.02:
            assert not a.collides(box)
    assert checked_true >= 5 and checked_false >= 5


def test_polytope_lines_against_linprog():
    rng = np.random.default_rng(23)
    poly, An, Ad, Av = rand_hull(rng, np.zeros(3), scale=1.5, n=20)
    kinds = [("segment", (0, 1)), ("ray", (0, None)), ("line", (None, None))]
    seen = {True: 0, False: 0}
    for _ in range(60):
        o = rng.uniform(-4, 4, 3)
        u = rng.normal(size=3) * 2
        for kind, bounds in kinds:
            # feasibility of o + s u inside all planes, with a slack
            A_ub = np.hstack([(An @ u)[:, None], np.linalg.norm(An, axis=1)[:, None]])
            b_ub = Ad - An @ o
            res = linprog([0, -1], A_ub=A_ub, b_ub=b_ub, bounds=[bounds, (-10, 10)])
            assert res.status == 0
            margin = -res.fun
            if abs(margin) < 0.02:
                continue
            shape = {"segment": LineSegment(tuple(o), tuple(o + u)),
                     "ray": Ray(tuple(o), tuple(u)), "line": Line(tuple(o), tuple(u))}[kind]
            assert poly.collides(shape) == (margin > 0), (kind, margin)
            assert shape.collides(poly) == (margin > 0)
            seen[margin > 0] += 1
    assert seen[True] > 5 and seen[False] > 5


def test_polytope_plane_against_vertex_minimum():
    rng = np.random.default_rng(31)
    poly, An, Ad, Av = rand_hull(rng, np.zeros(3))
    for _ in range(30):
        m = rng.normal(size=3)
        m /= np.linalg.norm(m)
        e = rng.uniform(-2, 2)
        lowest = linprog(m, A_ub=An, b_ub=Ad, bounds=[(None, None)] * 3).fun
        if abs(lowest - e) < 1e-3:
            continue
        assert poly.collides(Plane(tuple(m), e)) == (lowest <= e)


def test_polytope_capsule_and_cylinder_contacts():
    cube = cube_polytope()
    cases = [
        (Capsule((0, 0, 1.5), (0, 0, 3), 0.5), True),   # touching the top face
        (Capsule((0, 0, 1.5), (0, 0, 3), 0.49), False),
        (Capsule((-5, 0, 0), (5, 0, 0), 0.1), True),    # straight through
        (Cylinder((1.5, 0, -3), (1.5, 0, 3), 0.5), True),  # side along a face
        (Cylinder((1.5, 0, -3), (1.5, 0, 3), 0.49), False),
        (Cylinder((-5, 0.2, 0.1), (5, 0.2, 0.1), 0.01), True),  # axis crosses the cube
        (Cylinder((0, 0, 1.25), (0, 0, 3), 5), False),  # flat end just above the top
        (Cylinder((0, 0, 1), (0, 0, 3), 5), True),      # flat end on the top face
        # the flat end lies 0.28 beyond the cube's edge, but only face planes judge
        (Cylinder((1.2, 1.2, 0), (3, 3, 0), 0.4), True),
    ]
    for shape, expected in cases:
        assert cube.collides(shape) == expected, shape
        assert shape.collides(cube) == expected, shape


def test_polytope_moves_and_scale():
    cube = cube_polytope(0, 2)  # centred at (1, 1, 1)
    moved = cube.translated((1, -1, 0.5))
    n, d = plane_arrays(moved)
    n0, d0 = plane_arrays(cube)
    assert np.allclose(n, n0) and np.allclose(d, d0 + n0 @ [1, -1, 0.5])
    assert np.allclose(np.array(moved.vertices), np.array(cube.vertices) + [1, -1, 0.5])
    assert np.allclose(v(moved.obb().center), v(cube.obb().center) + [1, -1, 0.5], atol=1e-5)
    s = ConvexPolytope([((1, 0, 0), 2), ((-1, 0, 0), 0)], [(0, 0, 0), (2, 0, 0)])
    assert np.allclose(v(s.obb().center), [1, 0, 0], atol=1e-6)
    big = s.scaled(2.0)
    assert np.allclose(v(big.obb().center), [2, 0, 0], atol=1e-6)
    assert np.allclose(big.obb().half_extents, np.array(s.obb().half_extents) * 2)
    assert [d for _, d in big.planes] == [4.0, 0.0]
    assert [p[0] for p in big.planes] == [[1, 0, 0], [-1, 0, 0]]
    assert big.vertices == [[0, 0, 0], [4, 0, 0]]
    # a quarter turn about z: the normals and vertices turn, the offsets stay
    m = Mat3((0, 1, 0), (-1, 0, 0), (0, 0, 1))
    r = cube.rotated_mat(m)
    rq = cube.rotated_quat(Quat(0, 0, math.sqrt(0.5), math.sqrt(0.5)))
    rn, rd = plane_arrays(r)
    R = np.array([[0, -1, 0], [1, 0, 0], [0, 0, 1]], float)
    assert np.allclose(rn, n0 @ R.T) and np.allclose(rd, d0)
    assert np.allclose(np.array(r.vertices), np.array(cube.vertices) @ R.T)
    assert r.abs_diff_eq(rq, 1e-6)
    assert np.allclose(v(r.obb().center), R @ v(cube.obb().center), atol=1e-5)


def scale_affine(f, t):
    return SimpleNamespace(
        matrix3=SimpleNamespace(to_cols_array=lambda: [f, 0, 0, 0, f, 0, 0, 0, f]),
        translation=t)


def test_affine_maps_move_normals_by_the_linear_part_only():
    cube = cube_polytope()
    moved = cube.transformed(scale_affine(2, (1, 0, 0)))
    # n' = L n and d' = d + n' . t, without renormalising
    assert moved.planes[0] == ([2, 0, 0], 3)
    assert moved.planes[1] == ([-2, 0, 0], -1)
    assert moved.planes[2] == ([0, 2, 0], 1)
    assert moved.vertices[0] == [-1, -2, -2]
    assert np.allclose(v(moved.obb().center), [1, 0, 0], atol=1e-6)
    assert np.allclose(moved.obb().half_extents, cube.obb().half_extents)
    poly = ConvexPolygon((0, 0, 1), (0, 0, 1), SQUARE)
    tp = poly.transformed(scale_affine(2, (1, 0, 0)))
    assert v(tp.center).tolist() == [1, 0, 2]
    assert v(tp.normal).tolist() == [0, 0, 2] and v(tp.u_axis).tolist() == [-2, 0, 0]
    assert tp.vertices_2d == poly.vertices_2d
    assert state_of(tp)["vertices_3d"][0] == (2.0, -1.0, 2.0)


def test_polytope_aabb_of_turned_box():
    s = math.sqrt(0.5)
    box = Cuboid((1, 2, 3), [(s, s, 0), (-s, s, 0), (0, 0, 1)], (1, 1, 1))
    poly = ConvexPolytope.with_obb([], [(0, 0, 0)], box)
    a = poly.aabb()
    assert a.axis_aligned
    assert v(a.center).tolist() == [1, 2, 3]
    assert np.allclose(a.half_extents, [2 * s, 2 * s, 1], atol=1e-6)
    aligned = ConvexPolytope.with_obb([], [], Cuboid.from_aabb((0, 0, 0), (2, 4, 6)))
    assert aligned.aabb().abs_diff_eq(aligned.obb(), 0)


def test_polytope_stretch_and_swept():
    cube = cube_polytope()
    (along,) = cube.stretch((2, 0, 0))
    assert isinstance(along, ConvexPolytope)
    assert len(along.vertices) == 16 and len(along.planes) == 6
    assert [d for _, d in along.planes] == [3, 1, 1, 1, 1, 1]
    assert along.vertices[:2] == [[-1, -1, -1], [1, -1, -1]]
    assert np.allclose(v(along.obb().center), [1, 0, 0], atol=1e-5)
    t = (0.1, 0.2, 0.3)
    swept = cube.swept(t)
    (stretched,) = cube.stretch(t)
    assert swept.abs_diff_eq(stretched, 0)
    lower = cube.swept(t, 0.1)
    assert np.allclose(plane_arrays(lower)[1], plane_arrays(stretched)[1] - f32(0.1), atol=1e-7)
    assert lower.vertices == stretched.vertices
    assert ConvexPolytope.swept.__text_signature__ == "($self, translation, plane_offset=0.0)"


@pytest.mark.parametrize("t", [(1.0, 2.0, 3.0), (0.5, -1.5, 0.0), (-2.0, 0.3, 0.7)])
def test_polytope_stretch_is_the_swept_hull(t):
    rng = np.random.default_rng(abs(hash(t)) % 1000)
    poly, An, Ad, Av = rand_hull(rng, np.zeros(3), n=10)
    (res,) = poly.stretch(t)
    verts = np.array(res.vertices)
    assert len(verts) == 2 * len(poly.vertices)
    assert np.allclose(verts[0::2], np.array(poly.vertices))
    assert np.allclose(verts[1::2], np.array(poly.vertices) + t, atol=1e-6)
    hull = ConvexHull(verts)
    n, d = plane_arrays(res)
    # every plane holds the whole sweep and touches it
    assert np.allclose((verts @ n.T).max(axis=0), d, atol=1e-4)
    # every face of the true sweep appears, up to the near-parallel merge
    unit = n / np.linalg.norm(n, axis=1)[:, None]
    for eq in hull.equations:
        assert np.max(unit @ eq[:3]) > 0.9999, eq
    box = res.obb()
    ob = poly.obb()
    assert np.allclose(v(box.center), v(ob.center) + np.array(t) / 2, atol=1e-5)
    assert np.allclose(box.half_extents,
                       np.array(ob.half_extents) + np.abs(np.array(ob.axes) @ t) / 2, atol=1e-5)


def test_polytope_state_and_duck_typing():
    cube = cube_polytope()
    st = state_of(cube)
    assert list(st) == ["planes", "vertices", "obb"]
    assert st["planes"][0] == ((1.0, 0.0, 0.0), 1.0)
    assert st["vertices"][0] == (-1.0, -1.0, -1.0)
    assert list(st["obb"]) == ["center", "axes", "half_extents", "axis_aligned"]
    back = pickle.loads(pickle.dumps(cube))
    assert back.abs_diff_eq(cube, 0) and back.obb().abs_diff_eq(cube.obb(), 0)
    tiny = ConvexPolytope([((0, 0, 1), 0.1)], [(1, 2, 3)])
    raw = tiny.__getnewargs_ex__()[1]["__pickle_state__"]
    assert raw.startswith(b"\x80\x03}(X\x06\x00\x00\x00planes](((G")
    assert b"X\x0c\x00\x00\x00axis_aligned\x88uu." in raw
    assert state_of(tiny)["planes"] == [((0.0, 0.0, 1.0), f32(0.1))]
    for data, tail in [
        (([], []), "invalid length 2, expected struct ConvexPolytope with 3 elements"),
        ({"planes": [((0, 0, 1),)], "vertices": [], "obb": st["obb"]},
         "invalid length 1, expected a tuple of size 2"),
        ({"planes": [], "vertices": [], "obb": {"center": (0, 0, 0)}}, "missing field `axes`"),
        ({"planes": [], "vertices": [], "obb": dict(st["obb"], axis_aligned=1)},
         "invalid type: integer `1`, expected a boolean"),
        ({"planes": [], "vertices": [], "obb": dict(st["obb"], axes=((1, 0, 0),))},
         "invalid length 1, expected an array of length 3"),
    ]:
        with pytest.raises(ValueError) as info:
            ConvexPolytope(__pickle_state__=pickle.dumps(data))
        assert str(info.value) == "pickle decode failed: decoding error: " + tail
    duck = SimpleNamespace(planes=cube.planes, vertices=cube.vertices,
                           obb=lambda: 1 / 0)
    assert Sphere((1.5, 0, 0), 0.5).collides(duck)
    assert not Sphere((1.6, 0, 0), 0.5).collides(duck)
    assert cube.abs_diff_eq(SimpleNamespace(planes=cube.planes, vertices=cube.vertices), 1e-6)
    assert not cube.abs_diff_eq(cube_polytope(-1, 1.5), 0.4)
    assert cube.abs_diff_eq(cube_polytope(-1, 1.5), 0.5)
    assert not cube.abs_diff_eq(ConvexPolytope(cube.planes[:5], cube.vertices), INF)


# --- ConvexPolygon -----------------------------------------------------------

SQUARE = [(-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5)]


def test_polygon_axes_from_normal_and_orientation():
    p = ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE)
    assert v(p.u_axis).tolist() == [-1, 0, 0] and v(p.v_axis).tolist() == [0, 1, 0]
    q = ConvexPolygon((0, 0, 0), (0, 1, 0), SQUARE)
    assert v(q.u_axis).tolist() == [0, 0, -1] and v(q.v_axis).tolist() == [1, 0, 0]
    r = ConvexPolygon((0, 0, 0), (1, 0, 0), SQUARE)
    assert v(r.u_axis).tolist() == [0, 0, 1] and v(r.v_axis).tolist() == [0, 1, 0]
    rng = np.random.default_rng(4)
    for _ in range(10):
        n = rng.normal(size=3)
        n /= np.linalg.norm(n)
        poly = ConvexPolygon((0, 0, 0), tuple(n), SQUARE)
        n32, u, w = v(poly.normal), v(poly.u_axis), v(poly.v_axis)
        ref = np.array([0, 1, 0]) if abs(n32[1]) < 0.9 else np.array([1, 0, 0])
        expected_u = np.cross(n32, ref) / np.linalg.norm(np.cross(n32, ref))
        assert np.allclose(u, expected_u, atol=1e-6)
        assert np.allclose(w, np.cross(expected_u, n32), atol=1e-6)
    cw = ConvexPolygon((0, 0, 0), (0, 0, 1), [(1, 1), (1, -1), (-1, -1), (-1, 1)])
    assert cw.vertices_2d == [[-1, 1], [-1, -1], [1, -1], [1, 1]]
    ccw = ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE)
    assert ccw.vertices_2d == [list(c) for c in SQUARE]
    assert repr(ConvexPolygon((0.1, 0, -2), (0, 0, 1), SQUARE)) == (
        "ConvexPolygon(center: [0.1, 0, -2], normal: [0, 0, 1], vertices: 4)")


def test_polygon_cached_fields_and_bounds():
    p = ConvexPolygon((1, 2, 3), (0, 0, 1), [(0, 0), (2, 0), (0, 1)])
    st = state_of(p)
    assert list(st) == ["center", "normal", "u_axis", "v_axis", "vertices_2d", "vertices_3d",
                        "edge_normals_2d", "edge_offsets_2d", "bounding_radius"]
    assert st["vertices_3d"] == [(1, 2, 3), (-1, 2, 3), (1, 3, 3)]
    en = np.array(st["edge_normals_2d"])
    assert np.allclose(en, [[0, -1], [1 / math.sqrt(5), 2 / math.sqrt(5)], [-1, 0]], atol=1e-6)
    assert np.allclose(st["edge_offsets_2d"], [0, 2 / math.sqrt(5), 0], atol=1e-6)
    assert st["bounding_radius"] == 2.0
    obb = p.obb()
    assert v(obb.center).tolist() == [1, 2, 3] and obb.half_extents == [2, 2, 0]
    assert obb.axes == [[-1, 0, 0], [0, 1, 0], [0, 0, 1]]
    assert obb.axis_aligned  # a negative diagonal still has zero off-diagonal components
    aabb = p.aabb()
    assert v(aabb.center).tolist() == [0, 2.5, 3] and aabb.half_extents == [1, 0.5, 0]
    bp = p.broadphase()
    assert v(bp.center).tolist() == [1, 2, 3] and bp.radius == 2.0
    none = ConvexPolygon((1, 2, 3), (0, 0, 1), [])
    assert v(none.aabb().center).tolist() == [1, 2, 3] and none.aabb().half_extents == [0, 0, 0]
    assert state_of(none)["bounding_radius"] == 0.0
    back = pickle.loads(pickle.dumps(p))
    assert back.abs_diff_eq(p, 0) and state_of(back) == st


def test_polygon_constructor_errors_and_protocol():
    assert ConvexPolygon.__text_signature__ == (
        "(center=None, normal=None, vertices_2d=None, *, __pickle_state__=None)")
    for args in ((), ((0, 0, 0), (0, 0, 1)), ((0, 0, 0), None, SQUARE)):
        with pytest.raises(ValueError) as info:
            ConvexPolygon(*args)
        assert str(info.value) == "ConvexPolygon requires center, normal, vertices_2d arguments"
    with pytest.raises(AttributeError) as info:
        ConvexPolygon((0, 0), (0, 0, 1), SQUARE)
    assert notes(info.value) == (["while processing 'center'"] if HAS_NOTES else [])
    with pytest.raises(TypeError) as info:
        ConvexPolygon((0, 0, 0), (0, 0, 1), "ab")
    assert notes(info.value) == (["while processing 'vertices_2d'"] if HAS_NOTES else [])
    p = ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE)
    assert list(p.__dict__) == ["center", "normal", "u_axis", "v_axis", "vertices_2d"]
    with pytest.raises(ValueError) as info:
        ConvexPolygon(__pickle_state__=pickle.dumps([(0, 0, 0), (0, 0, 1), (1, 0, 0)]))
    assert str(info.value) == (
        "pickle decode failed: decoding error: invalid length 3, "
        "expected struct ConvexPolygon with 9 elements")
    st = state_of(p)
    bad = dict(st, vertices_2d=[(1.0,)])
    with pytest.raises(ValueError) as info:
        ConvexPolygon(__pickle_state__=pickle.dumps(bad))
    assert str(info.value) == (
        "pickle decode failed: decoding error: invalid length 1, expected an array of length 2")
    other = ConvexPolygon((0, 0, 0.25), (0, 0, 1), SQUARE)
    assert p.abs_diff_eq(other, 0.25) and not p.abs_diff_eq(other, 0.24)
    assert not p.abs_diff_eq(ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE[:3]), INF)


def test_polygon_documented_contacts():
    sq = ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE)
    assert sq.collides(Sphere((0, 0, 0.5), 0.5))
    assert not sq.collides(Sphere((0, 0, 0.6), 0.5))
    big = ConvexPolygon((0, 0, 0), (0, 0, 1), [(-1, -1), (1, -1), (1, 1), (-1, 1)])
    assert big.collides(Sphere((1.125, 0, 0), 0.125))  # beside an edge, in the plane
    assert not big.collides(Sphere((1.125, 0, 0), 0.124))
    assert big.collides(Sphere((1.375, 1.5, 0), 0.625))  # beside a corner: 0.375² + 0.5²
    assert not big.collides(Sphere((1.375, 1.5, 0), 0.62))
    # a plane touching a corner exactly
    assert big.collides(Plane((1, 0, 0), -1))
    assert not big.collides(Plane((1, 0, 0), -1.001))
    assert big.collides(Plane((0.6, 0.8, 0), -1.4))  # corner (-1, -1) gives exactly -1.4
    # lines through the filled polygon and beside it
    assert big.collides(LineSegment((0.5, 0.5, -1), (0.5, 0.5, 1)))
    assert not big.collides(LineSegment((0.5, 0.5, 0.001), (0.5, 0.5, 1)))
    assert big.collides(Ray((0.5, 0.5, 3), (0, 0, -1)))
    assert not big.collides(Ray((0.5, 0.5, 3), (0, 0, 1)))
    assert big.collides(Line((2, 0, 0), (1, 0, 0)))  # in the plane, across it
    assert not big.collides(Line((2, 2, 0), (1, 0, 0)))
    assert big.collides(Capsule((0, 0, 1), (0, 0, 3), 1))
    assert not big.collides(Capsule((0, 0, 1.01), (0, 0, 3), 1))
    assert big.collides(Cylinder((1.5, 0, -1), (1.5, 0, 1), 0.5))
    assert not big.collides(Cylinder((1.6, 0, -1), (1.6, 0, 1), 0.5))
    assert Sphere((0, 0, 0.5), 0.5).collides(sq)


def polygon_halfspaces(poly):
    """The polygon as a flat convex set: its plane (two-sided) and its edges."""
    c, n, u, w = v(poly.center), v(poly.normal), v(poly.u_axis), v(poly.v_axis)
    corners = np.array(poly.vertices_2d)
    A = [n, -n]
    b = [n.dot(c), -n.dot(c)]
    k = len(corners)
    for i in range(k):
        e = corners[(i + 1) % k] - corners[i]
        en = np.array([e[1], -e[0]]) / np.linalg.norm(e)
        m = en[0] * u + en[1] * w
        A.append(m)
        b.append(m.dot(c) + en.dot(corners[i]))
    return np.array(A), np.array(b), c + corners[:, :1] * u + corners[:, 1:] * w


def random_polygon(rng, center):
    pts2 = rng.normal(size=(8, 2))
    hull = ConvexHull(pts2)
    corners = [tuple(pts2[i]) for i in hull.vertices]
    n = rng.normal(size=3)
    n /= np.linalg.norm(n)
    return ConvexPolygon(tuple(center), tuple(n), corners)


def test_polygon_pairs_against_linprog():
    rng = np.random.default_rng(41)
    counts = {"box": [0, 0], "polygon": [0, 0], "polytope": [0, 0]}
    for _ in range(60):
        poly = random_polygon(rng, rng.uniform(-1, 1, 3))
        PA, Pb, corners = polygon_halfspaces(poly)
        # against a rotated box: the separating-axis set is complete
        c = rng.uniform(-1.5, 1.5, 3)
        half = rng.uniform(0.1, 0.8, 3)
        rot = np.linalg.qr(rng.normal(size=(3, 3)))[0]
        box = Cuboid(tuple(c), [tuple(r) for r in rot], tuple(half))
        shrunk_a, shrunk_b = box_halfspaces(c, rot, half - 0.02)
        inside = linprog(np.zeros(3), A_ub=np.vstack([PA[2:], shrunk_a]),
                         b_ub=np.concatenate([Pb[2:] - 0.02, shrunk_b]),
                         A_eq=PA[:1], b_eq=Pb[:1], bounds=[(None, None)] * 3).status == 0
        grown_a, grown_b = box_halfspaces(c, rot, half + 0.02)
        near = linprog(np.zeros(3), A_ub=np.vstack([PA[2:], grown_a]),
                       b_ub=np.concatenate([Pb[2:] + 0.02, grown_b]),
                       A_eq=PA[:1], b_eq=Pb[:1], bounds=[(None, None)] * 3).status == 0
        if inside:
            assert poly.collides(box) and box.collides(poly)
            counts["box"][0] += 1
        elif not near:
            assert not poly.collides(box) and not box.collides(poly)
            counts["box"][1] += 1
        # against another polygon: both flat, intersect along a segment or not at all
        other = random_polygon(rng, rng.uniform(-1.5, 1.5, 3))
        QA, Qb, _ = polygon_halfspaces(other)

        def meet(grow):
            return linprog(np.zeros(3), A_ub=np.vstack([PA[2:], QA[2:]]),
                           b_ub=np.concatenate([Pb[2:] + grow, Qb[2:] + grow]),
                           A_eq=np.vstack([PA[:1], QA[:1]]),
                           b_eq=np.concatenate([Pb[:1], Qb[:1]]),
                           bounds=[(None, None)] * 3).status == 0
        if meet(-0.02):
            assert poly.collides(other) and other.collides(poly)
            counts["polygon"][0] += 1
        elif not meet(0.02) and abs(v(poly.normal).dot(v(other.normal))) < 0.99:
            assert not poly.collides(other) and not other.collides(poly)
            counts["polygon"][1] += 1
        # against a polytope: face normals only, so check overlap and face gaps
        hull, Hn, Hd, Hv = rand_hull(rng, rng.uniform(-1.5, 1.5, 3), scale=0.7)
        overlap = linprog(np.zeros(3), A_ub=np.vstack([PA[2:], Hn]),
                          b_ub=np.concatenate([Pb[2:] - 0.02, Hd - 0.02]),
                          A_eq=PA[:1], b_eq=Pb[:1], bounds=[(None, None)] * 3).status == 0
        gaps = [(corners @ n).min() - d for n, d in zip(Hn, Hd)]
        n0 = v(poly.normal)
        gaps += [(Hv @ n0).min() - n0.dot(v(poly.center)), n0.dot(v(poly.center)) - (Hv @ n0).max()]
        if overlap:
            assert poly.collides(hull) and hull.collides(poly)
            counts["polytope"][0] += 1
        elif max(gaps) > 0.02:
            assert not poly.collides(hull) and not hull.collides(poly)
            counts["polytope"][1] += 1
    for name, (yes, no) in counts.items():
        assert yes >= 3 and no >= 3, (name, yes, no)


def test_polygon_sphere_against_exact_distance():
    rng = np.random.default_rng(43)
    for _ in range(10):
        poly = random_polygon(rng, rng.uniform(-1, 1, 3))
        c, n, u, w = v(poly.center), v(poly.normal), v(poly.u_axis), v(poly.v_axis)
        corners = np.array(poly.vertices_2d)
        for q in rng.uniform(-3, 3, size=(10, 3)):
            d = q - c
            h = d.dot(n)
            p2 = np.array([d.dot(u), d.dot(w)])
            k = len(corners)
            def cross2(a, b):
                return a[0] * b[1] - a[1] * b[0]
            inside = all(cross2(corners[(i + 1) % k] - corners[i], p2 - corners[i]) >= 0
                         for i in range(k))
            if inside:
                dist2 = h * h
            else:
                best = INF
                for i in range(k):
                    a, b = corners[i], corners[(i + 1) % k]
                    e = b - a
                    t = min(max((p2 - a).dot(e) / e.dot(e), 0), 1)
                    best = min(best, np.sum((p2 - a - t * e) ** 2))
                dist2 = h * h + best
            dist = math.sqrt(dist2)
            for r in (dist * 0.97, dist * 1.03):
                assert poly.collides(Sphere(tuple(q), r)) == (r > dist)


def test_polygon_without_corners():
    empty = ConvexPolygon((0, 0, 0), (0, 0, 1), [])
    assert repr(empty) == "ConvexPolygon(center: [0, 0, 0], normal: [0, 0, 1], vertices: 0)"
    # no edge can be exceeded, so only the height above the plane counts
    assert empty.collides(Sphere((0, 0, 0.5), 0.5))
    assert not empty.collides(Sphere((0, 0, 0.6), 0.5))
    assert empty.broadphase().radius == 0.0


def test_polygon_tolerances():
    big = ConvexPolygon((0, 0, 0), (0, 0, 1), [(-1, -1), (1, -1), (1, 1), (-1, 1)])
    # a point four ulps outside an edge is still inside within the 1e-6 tolerance
    assert big.collides(Sphere((1.000000477, 0, 0), 0))
    assert not big.collides(Sphere((1.00001, 0, 0), 0))
    # a segment that ends exactly on the filled polygon touches it
    assert big.collides(LineSegment((0.5, 0.5, 1), (0.5, 0.5, 0)))
    # polygon and box: separating axes with a 1e-6 tolerance
    axes = [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
    assert big.collides(Cuboid((0, 0, 0.5 + 2 ** -22), axes, (0.5, 0.5, 0.5)))
    assert not big.collides(Cuboid((0, 0, 0.5 + 4e-6), axes, (0.5, 0.5, 0.5)))
    # polygon and polygon, parallel planes 2.4e-7 apart
    lifted = ConvexPolygon((0, 0, 2 ** -22), (0, 0, 1), [(-1, -1), (1, -1), (1, 1), (-1, 1)])
    assert big.collides(lifted) and lifted.collides(big)
    far = ConvexPolygon((0, 0, 4e-6), (0, 0, 1), [(-1, -1), (1, -1), (1, 1), (-1, 1)])
    assert not big.collides(far)


def test_polygon_moves_and_scale():
    p = ConvexPolygon((1, 0, 0), (0, 0, 1), SQUARE)
    s = p.scaled(2)
    assert v(s.center).tolist() == [1, 0, 0]
    assert s.vertices_2d == [[-1, -1], [1, -1], [1, 1], [-1, 1]]
    assert state_of(s)["bounding_radius"] == pytest.approx(math.sqrt(2), rel=1e-6)
    t = p.translated((0, 0, 5))
    assert v(t.center).tolist() == [1, 0, 5] and t.vertices_2d == p.vertices_2d
    assert state_of(t)["vertices_3d"][0] == (1.5, -0.5, 5.0)
    R = Mat3((0, 1, 0), (-1, 0, 0), (0, 0, 1))  # quarter turn about z
    r = p.rotated_mat(R)
    assert np.allclose(v(r.center), [0, 1, 0]) and np.allclose(v(r.u_axis), [0, -1, 0])
    assert np.allclose(v(r.normal), [0, 0, 1]) and r.vertices_2d == p.vertices_2d
    x = ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE).rotated_quat(
        Quat(math.sqrt(0.5), 0, 0, math.sqrt(0.5)))  # quarter turn about x
    assert np.allclose(v(x.normal), [0, -1, 0], atol=1e-6)
    assert x.collides(Sphere((0, -0.5, 0), 0.5)) and not x.collides(Sphere((0, 0, 0.6), 0.05))


def test_polygon_stretch_out_of_and_in_plane():
    sq = ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE)
    (prism,) = sq.stretch((0, 0, 1))
    assert isinstance(prism, ConvexPolytope)
    assert len(prism.vertices) == 8 and len(prism.planes) == 6
    n, d = plane_arrays(prism)
    assert n[0].tolist() == [0, 0, 1] and d[0] == 1.0
    assert n[1].tolist() == [0, 0, -1] and d[1] == 0.0
    assert np.allclose(np.sort(d[2:]), [0.5] * 4)
    assert np.all(np.array(prism.vertices) @ n.T <= d + 1e-6)
    (down,) = sq.stretch((0, 0, -2))
    n, d = plane_arrays(down)
    assert (n[0].tolist(), d[0]) == ([0, 0, 1], 0.0) and (n[1].tolist(), d[1]) == ([0, 0, -1], 2.0)
    (flat,) = sq.stretch((1, 0, 0))
    assert isinstance(flat, ConvexPolygon)
    # u is (-1, 0, 0), so the shift is (-1, 0) in plane coordinates
    assert flat.vertices_2d == [[-1.5, -0.5], [0.5, -0.5], [0.5, 0.5], [-1.5, 0.5]]
    assert v(flat.center).tolist() == [0, 0, 0] and v(flat.u_axis).tolist() == [-1, 0, 0]
    rng = np.random.default_rng(47)
    for _ in range(8):
        poly = random_polygon(rng, rng.uniform(-1, 1, 3))
        u, w = v(poly.u_axis), v(poly.v_axis)
        shift2 = rng.normal(size=2)
        (res,) = poly.stretch(tuple(shift2[0] * u + shift2[1] * w))
        assert isinstance(res, ConvexPolygon)
        c2 = np.array(poly.vertices_2d)
        allpts = np.vstack([c2, c2 + [f32(x) for x in shift2]])
        hull = ConvexHull(allpts)
        expected = allpts[hull.vertices]  # counter-clockwise
        start = min(range(len(expected)), key=lambda i: (expected[i][0], expected[i][1]))
        expected = np.roll(expected, -start, axis=0)
        got = np.array(res.vertices_2d)
        assert got.shape == expected.shape
        assert np.allclose(got, expected, atol=2e-5)
    # a repeated corner gives a zero-length edge, which adds no side plane
    dup = ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE[:2] + [SQUARE[1]] + SQUARE[2:])
    (dprism,) = dup.stretch((0, 0, 1))
    assert len(dprism.vertices) == 10 and len(dprism.planes) == 6
    nan_poly = ConvexPolygon((0, 0, 0), (0, 0, 1), [(0, 0), (1, 0), (NAN, 1)])
    raises_internal(nan_poly.stretch, (1, 0, 0))


def test_convex_signatures_and_binding():
    assert ConvexPolygon.with_axes.__text_signature__ == "(center, normal, u_axis, v_axis, vertices_2d)"
    assert ConvexPolytope.with_obb.__text_signature__ == "(planes, vertices, obb)"
    assert ConvexPolytope.collides.__text_signature__ == "($self, other)"
    assert ConvexPolygon.stretch.__text_signature__ == "($self, translation)"
    with pytest.raises(TypeError) as info:
        ConvexPolytope.with_obb([], [])
    assert str(info.value) == "ConvexPolytope.with_obb() missing 1 required positional argument: 'obb'"
    with pytest.raises(TypeError) as info:
        cube_polytope().swept()
    assert str(info.value) == (
        "ConvexPolytope.swept() missing 1 required positional argument: 'translation'")
    with pytest.raises(TypeError) as info:
        cube_polytope().swept((1, 0, 0), 0.0, 1)
    assert str(info.value) == (
        "ConvexPolytope.swept() takes from 1 to 2 positional arguments but 3 were given")
    with pytest.raises(TypeError) as info:
        ConvexPolygon((0, 0, 0), (0, 0, 1), SQUARE).collides(other=1, shape=2)
    assert str(info.value) == "ConvexPolygon.collides() got an unexpected keyword argument 'shape'"
    with pytest.raises(TypeError):
        class Sub(ConvexPolygon):
            pass
    assert ConvexPolygon.__module__ == "tarnwick" and ConvexPolytope.__qualname__ == "ConvexPolytope"


def test_polygon_duck_typed_with_axes():
    p = ConvexPolygon.with_axes((0, 0, 0), (0, 0, 1), (1, 0, 0), (0, 1, 0), SQUARE)
    assert v(p.u_axis).tolist() == [1, 0, 0]
    duck = SimpleNamespace(center=(0, 0, 0), normal=(0, 0, 1), u_axis=(1, 0, 0),
                           v_axis=(0, 1, 0), vertices_2d=SQUARE)
    assert Sphere((0.9, 0, 0), 0.4).collides(duck)
    assert not Sphere((0.95, 0, 0), 0.4).collides(duck)
    assert p.abs_diff_eq(duck, 0)


# --- stretch of the primitives ------------------------------------------------


def test_sphere_stretch():
    s = Sphere((1, 2, 3), 1)
    for t in [(0, 0, 0), (NAN, 0, 0), (1e-30, 0, 0), (INF, 0, 0)]:
        res = s.stretch(t)
        assert len(res) == 1 and isinstance(res[0], Sphere) and res[0].abs_diff_eq(s, 0)
    res = s.stretch((0, 0, 2))
    assert len(res) == 1 and isinstance(res[0], Capsule)
    c = res[0]
    assert v(c.p1).tolist() == [1, 2, 3] and v(c.p2).tolist() == [1, 2, 5] and c.radius == 1
    st = state_of(c)
    assert st["z_aligned"] is True and st["rdv"] == 0.25 and st["dir"] == (0, 0, 2)
    assert state_of(s.stretch((1, 0, 0))[0])["z_aligned"] is False
    with pytest.raises(AttributeError) as info:
        s.stretch((1, 2))
    assert notes(info.value) == (["while processing 'translation'"] if HAS_NOTES else [])


def test_capsule_stretch_parallel_and_sideways():
    cap = Capsule((0, 0, 0), (0, 0, 2), 1)
    back = cap.stretch((0, 0, -5))
    assert len(back) == 1 and isinstance(back[0], Capsule)
    assert v(back[0].p1).tolist() == [0, 0, -5] and v(back[0].p2).tolist() == [0, 0, 2]
    fwd = cap.stretch((0, 0, 3))
    assert v(fwd[0].p1).tolist() == [0, 0, 0] and v(fwd[0].p2).tolist() == [0, 0, 5]
    res = cap.stretch((3, 0, 0))
    assert [type(x) for x in res] == [Capsule] * 4 + [ConvexPolytope]
    ends = [(v(x.p1).tolist(), v(x.p2).tolist(), x.radius) for x in res[:4]]
    assert ends == [([0, 0, 0], [0, 0, 2], 1), ([3, 0, 0], [3, 0, 2], 1),
                    ([0, 0, 0], [3, 0, 0], 1), ([0, 0, 2], [3, 0, 2], 1)]
    slab = res[4]
    assert slab.vertices == [[0, 1, 0], [0, -1, 0], [0, 1, 2], [0, -1, 2],
                             [3, 1, 0], [3, -1, 0], [3, 1, 2], [3, -1, 2]]
    assert slab.planes == [([0, 1, 0], 1), ([0, -1, 0], 1), ([1, 0, 0], 3), ([-1, 0, 0], 0),
                           ([0, 0, -1], 0), ([0, 0, 1], 2)]
    box = slab.obb()
    assert v(box.center).tolist() == [1.5, 0, 1]
    assert box.axes == [[0, 0, 1], [1, 0, 0], [0, 1, 0]]
    assert box.half_extents == [1, 1.5, 1]
    assert box.axis_aligned is False
    # parallel within the cross-product threshold: one capsule over the sweep
    for t, count in [((1e-6, 0, 3), 1), ((1e-4, 0, 3), 5), ((0, 0, 0), 1)]:
        assert len(cap.stretch(t)) == count, t
    (near,) = cap.stretch((1e-6, 0, 3))
    assert np.allclose(v(near.p2), [1e-6, 0, 5]) and v(near.p1).tolist() == [0, 0, 0]
    # a zero-length capsule is parallel to everything
    dot = Capsule((1, 1, 1), (1, 1, 1), 0.5).stretch((0, 2, 0))
    assert len(dot) == 1 and v(dot[0].p2).tolist() == [1, 3, 1]


def test_cylinder_stretch():
    cyl = Cylinder((0, 0, 0), (0, 0, 2), 1)
    par = cyl.stretch((0, 0, 1))
    assert len(par) == 1 and isinstance(par[0], Cylinder)
    assert v(par[0].p1).tolist() == [0, 0, 0] and v(par[0].p2).tolist() == [0, 0, 3]
    res = cyl.stretch((3, 0, 0))
    assert [type(x) for x in res] == [Capsule] * 4 + [ConvexPolytope]
    assert res[4].abs_diff_eq(Capsule((0, 0, 0), (0, 0, 2), 1).stretch((3, 0, 0))[4], 0)


def test_cuboid_stretch():
    unit = Cuboid.from_aabb((0, 0, 0), (1, 1, 1))
    res = unit.stretch((2, 0, 0))
    assert len(res) == 1 and isinstance(res[0], Cuboid)
    assert v(res[0].center).tolist() == [1.5, 0.5, 0.5]
    assert res[0].half_extents == [1.5, 0.5, 0.5] and res[0].axis_aligned
    neg = unit.stretch((0, -3, 0))[0]
    assert v(neg.center).tolist() == [0.5, -1, 0.5] and neg.half_extents == [0.5, 2, 0.5]
    t = (1.0, 2.0, 3.0)
    res = unit.stretch(t)
    assert len(res) == 1 and isinstance(res[0], ConvexPolytope)
    poly = res[0]
    assert len(poly.vertices) == 16 and len(poly.planes) == 12
    corners = []
    for x in (0, 1):
        for y, z in ((0, 0), (0, 1), (1, 0), (1, 1)):
            corners += [[x, y, z], [x + 1, y + 2, z + 3]]
    assert poly.vertices == corners
    n, d = plane_arrays(poly)
    assert n[:2].tolist() == [[1, 0, 0], [-1, 0, 0]]
    assert np.all(np.array(corners) @ n.T <= d + 1e-5)
    hull = ConvexHull(np.array(corners, float))
    assert len(np.unique(np.round(hull.equations, 6), axis=0)) == 12
    unit_n = n / np.linalg.norm(n, axis=1)[:, None]
    for eq in hull.equations:
        k = np.argmax(unit_n @ eq[:3])
        assert unit_n[k] @ eq[:3] > 0.99999 and abs(d[k] + eq[3]) < 1e-5
    order = [(1, 0, 0), (-1, 0, 0), (0, -3, 2), (0, 3, -2), (0, 1, 0), (0, -1, 0),
             (3, 0, -1), (-3, 0, 1), (0, 0, 1), (0, 0, -1), (-2, 1, 0), (2, -1, 0)]
    expected_n = np.array([np.array(o) / np.linalg.norm(o) for o in order])
    assert np.allclose(n, expected_n, atol=1e-6)
    assert np.allclose(d, (np.array(corners) @ expected_n.T).max(axis=0), atol=1e-5)
    box = poly.obb()
    assert v(box.center).tolist() == [1, 1.5, 2] and box.half_extents == [1, 1.5, 2]
    assert box.axis_aligned
    # a translation in the box's xy plane still adds a pair per axis (+z three times)
    flat = unit.stretch((1, 1, 0))[0]
    assert len(flat.vertices) == 16 and len(flat.planes) == 12
    assert [d for n, d in flat.planes if n == [0, 0, 1]] == [1, 1, 1]


def test_cuboid_stretch_covers_the_sweep():
    rng = np.random.default_rng(53)
    for _ in range(6):
        rot = np.linalg.qr(rng.normal(size=(3, 3)))[0]
        half = rng.uniform(0.2, 1, 3)
        c = rng.uniform(-1, 1, 3)
        box = Cuboid(tuple(c), [tuple(r) for r in rot], tuple(half))
        t = rng.normal(size=3) * 2
        (poly,) = box.stretch(tuple(t))
        true_pts = np.vstack([np.array([v(p) for p in box.corners()]),
                              np.array([v(p) for p in box.corners()]) + t])
        hull = ConvexHull(true_pts)
        n, d = plane_arrays(poly)
        assert np.all(true_pts @ n.T <= d + 1e-4)
        ob = poly.obb()
        assert np.allclose(v(ob.center), c + t / 2, atol=1e-5)
        assert np.allclose(ob.axes, rot, atol=1e-6)
        assert np.allclose(ob.half_extents, half + np.abs(rot @ t) / 2, atol=1e-5)
        for eq in hull.equations:
            unit_n = n / np.linalg.norm(n, axis=1)[:, None]
            k = np.argmax(unit_n @ eq[:3])
            assert unit_n[k] @ eq[:3] > 0.9999


def test_capsule_and_cylinder_stretch_cover_the_sweep():
    rng = np.random.default_rng(59)
    for cls in (Capsule, Cylinder):
        for _ in range(4):
            p1 = rng.uniform(-1, 1, 3)
            p2 = p1 + rng.normal(size=3)
            r = rng.uniform(0.2, 0.6)
            shape = cls(tuple(p1), tuple(p2), r)
            t = rng.normal(size=3) * 2
            pieces = shape.stretch(tuple(t))
            for _ in range(40):
                lam, s = rng.uniform(0, 1, 2)
                off = rng.normal(size=3)
                axis = (p2 - p1) / np.linalg.norm(p2 - p1)
                off -= off.dot(axis) * axis  # stay inside a cylinder too
                off *= rng.uniform(0, 0.95) * r / np.linalg.norm(off)
                q = p1 + s * (p2 - p1) + off + lam * t
                probe = Sphere(tuple(q), 1e-3)
                assert any(piece.collides(probe) for piece in pieces), (cls, q)


def test_line_like_stretch():
    seg = LineSegment((0, 0, 0), (1, 0, 0))
    (poly,) = seg.stretch((0, 1, 0))
    assert isinstance(poly, ConvexPolygon)
    assert v(poly.normal).tolist() == [0, 0, 1] and v(poly.center).tolist() == [0.5, 0.5, 0]
    assert v(poly.u_axis).tolist() == [-1, 0, 0] and v(poly.v_axis).tolist() == [0, 1, 0]
    # a, b, b + t, a + t in plane coordinates run clockwise and are stored reversed
    assert poly.vertices_2d == [[0.5, 0.5], [-0.5, 0.5], [-0.5, -0.5], [0.5, -0.5]]
    (almost,) = seg.stretch((1, 1e-6, 0))  # |d x t|^2 = 1e-12: parallel
    assert isinstance(almost, LineSegment) and np.allclose(v(almost.p2), [2, 1e-6, 0])
    (fwd,) = seg.stretch((2, 0, 0))
    assert isinstance(fwd, LineSegment)
    assert v(fwd.p1).tolist() == [0, 0, 0] and v(fwd.p2).tolist() == [3, 0, 0]
    (bwd,) = seg.stretch((-2, 0, 0))
    assert v(bwd.p1).tolist() == [-2, 0, 0] and v(bwd.p2).tolist() == [1, 0, 0]

    D = f32(1e12)
    assert D == 999999995904.0
    # the strips of rays and lines are anchored at the origin, their first axis along the direction, so
    # that coordinates near the origin stay exact (u = dir / |dir|, v = u x normal)
    (sheet,) = Ray((0, 0, 0), (2, 0, 0)).stretch((0, 1, 0))
    assert v(sheet.normal).tolist() == [0, 0, 1] and v(sheet.center).tolist() == [0, 0, 0]
    assert v(sheet.u_axis).tolist() == [1, 0, 0] and v(sheet.v_axis).tolist() == [0, -1, 0]
    assert sheet.vertices_2d == [[0, -1], [D, -1], [D, 0], [0, 0]]
    (band,) = Line((0, 0, 0), (3, 0, 0)).stretch((0, 1, 0))
    assert v(band.normal).tolist() == [0, 0, 1] and v(band.center).tolist() == [0, 0, 0]
    assert band.vertices_2d == [[-D, -1], [D, -1], [D, 0], [-D, 0]]

    ray = Ray((1, 2, 3), (0, 0, 2))
    (same,) = ray.stretch((0, 0, 5))
    assert isinstance(same, Ray) and v(same.origin).tolist() == [1, 2, 3]
    (moved,) = ray.stretch((0, 0, -5))
    assert v(moved.origin).tolist() == [1, 2, -2] and v(moved.dir).tolist() == [0, 0, 2]
    (sheet,) = ray.stretch((1, 0, 0))
    assert isinstance(sheet, ConvexPolygon) and len(sheet.vertices_2d) == 4
    assert np.allclose(np.abs(v(sheet.normal)), [0, 1, 0])
    assert v(sheet.center).tolist() == [1, 2, 3]
    assert sheet.collides(Sphere((1.5, 2, 1000), 0.01))
    assert not sheet.collides(Sphere((1.5, 2.5, 1000), 0.01))
    # the far end is a trillion units out, so only coarse checks behind the origin
    assert not sheet.collides(Sphere((1.5, 2, -1e6), 0.01))

    line = Line((1, 2, 3), (1, 0, 0))
    (copy,) = line.stretch((-4, 0, 0))
    assert isinstance(copy, Line) and v(copy.origin).tolist() == [1, 2, 3]
    (band,) = line.stretch((0, 1, 0))
    assert isinstance(band, ConvexPolygon)
    assert v(band.center).tolist() == [1, 2, 3]
    assert band.collides(Sphere((-1e6, 2.5, 3), 0.01))
    assert not band.collides(Sphere((0, 3.5, 3), 0.01))
    (zero_dir,) = Line((0, 0, 0), (0, 0, 0)).stretch((1, 0, 0))
    assert isinstance(zero_dir, Line)


@pytest.mark.parametrize(
    "normal, t, d",
    [((0, 0, 1), (0, 0, 3), 3.0), ((0, 0, 1), (0, 0, -3), 0.0), ((0, 0, 1), (5, 5, 0), 0.0),
     ((0, 0.6, 0.8), (0, 1, 1), f32(f32(0.6) + f32(0.8)))],
)
def test_plane_stretch(normal, t, d):
    res = Plane(normal, 0).stretch(t)
    assert len(res) == 1 and isinstance(res[0], Plane)
    assert res[0].d == d
    assert res[0].normal.abs_diff_eq(Plane(normal, 0).normal, 0)
    (same,) = Plane((0, 0, 1), -2).stretch((0, 0, -1))
    assert same.d == -2.0
