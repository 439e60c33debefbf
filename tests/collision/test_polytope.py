"""ConvexPolytope: construction and box, moves, bounds, sweep, pickling and the pair tests.

Oracles for the pair tests, on random polytopes (convex hulls of random points, faces from
scipy.spatial.ConvexHull):

- a linear program (scipy.optimize.linprog) finds the deepest common point of the polytope and the
  other shape (or a polyhedron inside it: the inscribed cube of a sphere, a diamond in each cylinder
  cross-section); a depth above a margin means the shapes overlap, and the test must say True;
- float64 face separation: a face plane of the polytope (and, for two polytopes, of either one) with
  the other shape wholly outside by more than a margin; the test must then say False.

The face-plane tests are not exact near edges and corners (a shape outside the polytope but within
reach of every face plane counts as touching), so cases that are neither clearly overlapping nor
separated along a face normal are not judged. Lines, rays and segments are clipped exactly, so for them
the program alone decides both ways. python-fcl's GJK on `fcl.Convex` objects is a second overlap
oracle for spheres and boxes.
"""
import dataclasses
import math
import pickle
import types

import fcl
import numpy as np
import pytest
from scipy.optimize import linprog
from scipy.spatial import ConvexHull

import tarnwick as tw
from tests.collision.oracles import lowest_along

f32 = np.float32
MARGIN = 1e-3


def v32(v):
    return np.asarray(v, dtype=f32).astype(float)


# ---------------------------------------------------------------------------------------------
# fixtures


CUBE_PLANES = [((1, 0, 0), 1), ((-1, 0, 0), 1), ((0, 1, 0), 1), ((0, -1, 0), 1), ((0, 0, 1), 1), ((0, 0, -1), 1)]
CUBE_VERTICES = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
CUBE_PLANES_AS_STORED = [([float(a) for a in n], float(d)) for n, d in CUBE_PLANES]


def cube(offset=(0, 0, 0)):
    o = np.asarray(offset, float)
    planes = [(n, d + float(np.dot(n, o))) for n, d in CUBE_PLANES]
    return tw.ConvexPolytope(planes, [tuple(np.add(v, o)) for v in CUBE_VERTICES])


class Hull:
    """A random polytope and its stored (single-precision) planes and vertices as float64 arrays."""

    def __init__(self, rng, center=(0, 0, 0), count=None):
        count = count or int(rng.integers(6, 15))
        pts = np.asarray(center, float) + rng.normal(size=(count, 3)) * rng.uniform(0.5, 1.5, size=3)
        hull = ConvexHull(pts)
        eqs = np.unique(np.round(hull.equations, 9), axis=0)  # coplanar triangles share one face
        self.poly = tw.ConvexPolytope([(tuple(e[:3]), -e[3]) for e in eqs], [tuple(p) for p in pts[hull.vertices]])
        self.normals = np.array([n for n, _ in self.poly.planes])
        self.offsets = np.array([d for _, d in self.poly.planes])
        self.vertices = np.array(self.poly.vertices)
        self.simplices = hull.simplices
        self.points = pts

    def fcl_object(self):
        faces = np.hstack([np.full((len(self.simplices), 1), 3), self.simplices]).ravel()
        return fcl.CollisionObject(fcl.Convex(self.points, len(self.simplices), faces), fcl.Transform())


def deepest(rows, rhs, extra=0, bounds=None):
    """Largest s with rows @ z + s * |row[:3]| <= rhs over z = (x, extra variables): the depth of the
    deepest common point of half-spaces (normals taken as the first three columns)."""
    rows = np.asarray(rows, float)
    weight = np.linalg.norm(rows[:, :3], axis=1)
    a_ub = np.hstack([rows, weight[:, None]])
    n = 3 + extra
    bounds = [(None, None)] * 3 + (bounds or []) + [(None, 10.0)]
    res = linprog(np.r_[np.zeros(n), -1.0], A_ub=a_ub, b_ub=rhs, bounds=bounds, method="highs")
    return -res.fun if res.status == 0 else -math.inf


def face_rows(h, extra=0):
    return np.hstack([h.normals, np.zeros((len(h.normals), extra))]), h.offsets


def box_rows(c, axes, half, extra=0):
    rows, rhs = [], []
    for a, hk in zip(axes, half):
        for s in (1, -1):
            rows.append(np.r_[s * a, np.zeros(extra)])
            rhs.append(s * (a @ c) + hk)
    return rows, rhs


def cube_around(point_of_z, r, extra):
    """|x - point(z)|_inf <= r as rows over z = (x, extra), where point(z) = p + z[3] * d."""
    p, d = point_of_z
    rows, rhs = [], []
    for k in range(3):
        e = np.zeros(3)
        e[k] = 1
        for s in (1, -1):
            tail = np.zeros(extra)
            if extra:
                tail[0] = -s * d[k]
            rows.append(np.r_[s * e, tail])
            rhs.append(s * p[k] + r)
    return rows, rhs


def random_other(kind, rng):
    c = rng.normal(size=3) * 1.7
    if kind == "sphere":
        r = float(rng.uniform(0.1, 1.2))
        return tw.Sphere(tuple(c), r), ("sphere", v32(c), float(f32(r)))
    if kind in ("capsule", "cylinder"):
        d = rng.normal(size=3) * rng.uniform(0.2, 1.5)
        r = float(rng.uniform(0.1, 1.0))
        cls = tw.Capsule if kind == "capsule" else tw.Cylinder
        s = cls(tuple(c), tuple(c + d), r)
        return s, (kind, np.array(s.p1), np.array(s.p2), s.radius)
    if kind == "cuboid":
        q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
        h = rng.uniform(0.2, 1.2, size=3)
        b = tw.Cuboid(tuple(c), [tuple(q[:, k]) for k in range(3)], tuple(h))
        return b, ("cuboid", np.array(b.center), np.array(b.axes), np.array(b.half_extents))
    if kind in ("segment", "ray", "line"):
        d = rng.normal(size=3) * rng.uniform(0.5, 3)
        c = c * 0.8 - d * 0.5  # a segment centred near the polytope
        if kind == "segment":
            s = tw.LineSegment(tuple(c), tuple(c + d))
            o, v, rng_t = np.array(s.p1), np.array(s.p2) - np.array(s.p1), (0.0, 1.0)
        else:
            s = (tw.Ray if kind == "ray" else tw.Line)(tuple(c), tuple(d))
            o, v = np.array(s.origin), np.array(s.dir)
            rng_t = (0.0, None) if kind == "ray" else (None, None)
        return s, ("linelike", o, v, rng_t)
    raise ValueError(kind)


def overlap_depth(h, kind, ref):
    """Depth of the deepest point shared by the polytope and (a polyhedron inside) the other shape."""
    if kind == "sphere":
        _, c, r = ref
        rows, rhs = face_rows(h)
        brows, brhs = box_rows(c, np.eye(3), [r / math.sqrt(3)] * 3)
        return deepest(np.vstack([rows, brows]), np.r_[rhs, brhs])
    if kind == "capsule":
        _, p1, p2, r = ref
        rows, rhs = face_rows(h, 1)
        crows, crhs = cube_around((p1, p2 - p1), r / math.sqrt(3), 1)
        return deepest(np.vstack([rows, crows]), np.r_[rhs, crhs], 1, [(0.0, 1.0)])
    if kind == "cylinder":
        # x = p1 + s d + a u + b w, 0 <= s <= 1, |a| + |b| <= r: a diamond in each cross-section
        _, p1, p2, r = ref
        d = p2 - p1
        u = np.cross(d, [1.0, 0, 0] if abs(d[0]) < 0.9 * np.linalg.norm(d) else [0, 1.0, 0])
        u /= np.linalg.norm(u)
        w = np.cross(d / np.linalg.norm(d), u)
        rows, rhs = list(np.hstack([h.normals, np.zeros((len(h.normals), 3))])), list(h.offsets)
        for k in range(3):  # x - s d - a u - b w = p1, as two inequalities with zero slack weight
            e = np.zeros(3)
            e[k] = 1
            row = np.r_[e, -d[k], -u[k], -w[k]]
            rows += [row, -row]
            rhs += [p1[k], -p1[k]]
        for sa in (1, -1):
            for sb in (1, -1):
                rows.append(np.r_[0, 0, 0, 0, sa, sb])
                rhs.append(r)
        rows = np.array(rows)
        weight = np.linalg.norm(rows[:, :3], axis=1)
        weight[len(h.normals):len(h.normals) + 6] = 0  # the equalities take no slack
        weight[len(h.normals) + 6:] = math.sqrt(2)  # |a| + |b| <= r is sqrt(2) times the distance inside
        a_ub = np.hstack([rows, weight[:, None]])
        res = linprog(np.r_[np.zeros(6), -1.0], A_ub=a_ub, b_ub=rhs,
                      bounds=[(None, None)] * 3 + [(0, 1), (None, None), (None, None), (None, 10.0)], method="highs")
        return -res.fun if res.status == 0 else -math.inf
    if kind == "cuboid":
        _, c, axes, half = ref
        rows, rhs = face_rows(h)
        brows, brhs = box_rows(c, axes, half)
        return deepest(np.vstack([rows, brows]), np.r_[rhs, brhs])
    if kind == "linelike":
        _, o, v, (lo, hi) = ref
        # x = o + t v exactly: the line's points as a one-parameter family
        rows = np.hstack([h.normals @ v[:, None], np.ones((len(h.normals), 1))])
        res = linprog([0, -1.0], A_ub=rows, b_ub=h.offsets - h.normals @ o, bounds=[(lo, hi), (None, 10.0)],
                      method="highs")
        return -res.fun if res.status == 0 else -math.inf
    if kind == "polytope":
        rows, rhs = face_rows(h)
        rows2, rhs2 = face_rows(ref)
        return deepest(np.vstack([rows, rows2]), np.r_[rhs, rhs2])
    raise ValueError(kind)


def face_separation(h, kind, ref):
    """The largest margin by which one face plane of the polytope (or of either polytope) has the other
    shape wholly outside it."""
    if kind == "polytope":
        a = np.max(np.min(h.normals @ ref.vertices.T, axis=1) - h.offsets)
        b = np.max(np.min(ref.normals @ h.vertices.T, axis=1) - ref.offsets)
        return max(a, b)
    if kind == "linelike":
        _, o, v, (lo, hi) = ref
        ref = ("linelike", o, v, -math.inf if lo is None else lo, math.inf if hi is None else hi)
    return max(lowest_along(n, ref) - d for n, d in zip(h.normals, h.offsets))


# ---------------------------------------------------------------------------------------------
# construction, box, representation


def test_unit_cube_box_repr_and_fields():
    p = cube()
    assert repr(p) == "ConvexPolytope(planes: 6, vertices: 8)"
    box = p.obb()
    assert isinstance(box, tw.Cuboid) and box.axis_aligned
    assert all(box.contains_point(v) for v in CUBE_VERTICES)
    assert box.half_extents == [1, 1, 1] and list(box.center) == [0, 0, 0]
    assert p.planes[0] == ([1.0, 0.0, 0.0], 1.0) and type(p.planes[0]) is tuple
    assert p.vertices[0] == [-1.0, -1.0, -1.0]
    assert list(p.__dict__) == ["planes", "vertices"]
    assert [f.name for f in dataclasses.fields(tw.ConvexPolytope)] == ["planes", "vertices"]
    # `obb` is both a method and a property; the method wins
    assert callable(p.obb) and isinstance(p.obb(), tw.Cuboid)
    empty = tw.ConvexPolytope([], [])
    e = empty.obb()
    assert list(e.center) == [0, 0, 0] and e.half_extents == [0, 0, 0] and e.axis_aligned
    assert e.axes == [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    assert repr(empty) == "ConvexPolytope(planes: 0, vertices: 0)"


def rotation_frame(points):
    """The box frame in float64: fifty plane rotations of the covariance with the pivot and angle rule,
    then normalised columns. Float64 and the single-precision frame agree to a few 1e-6 here."""
    v = np.asarray(points, float)
    a = np.cov(v.T, bias=True)
    frame = np.eye(3)
    for _ in range(50):
        a01, a02, a12 = abs(a[0, 1]), abs(a[0, 2]), abs(a[1, 2])
        if max(a01, a02, a12) < 1e-10:
            break
        p, q = (1, 2) if a12 > a01 and a12 > a02 else ((0, 2) if a02 > a01 else (0, 1))
        th = 0.5 * math.atan2(a[q, q] - a[p, p], a[p, q])
        c, s = math.cos(th), math.sin(th)
        for m in (a, a.T, frame.T):  # rows of a, then columns of a, then columns of the frame
            mp, mq = m[p].copy(), m[q].copy()
            m[p], m[q] = c * mp + s * mq, c * mq - s * mp
    return frame.T / np.linalg.norm(frame.T, axis=1)[:, None]


def test_box_follows_the_rotation_frame_and_encloses_the_vertices():
    rng = np.random.default_rng(7)
    # a tetrahedron's covariance has three equal off-diagonal elements: the pivot rule breaks the tie
    tetrahedron = np.array([(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)], float)
    for pts in [tetrahedron] + [
            v32(rng.normal(size=(int(rng.integers(3, 20)), 3)) * rng.uniform(0.1, 5, size=3) + rng.normal(size=3))
            for _ in range(60)]:
        box = tw.ConvexPolytope([], [tuple(p) for p in pts]).obb()
        axes = np.array(box.axes)
        np.testing.assert_allclose(axes, rotation_frame(pts), atol=1e-4)
        local = (pts - np.array(box.center)) @ axes.T
        assert np.all(np.abs(local) <= np.array(box.half_extents) + 1e-4)
        # the box is the projection span: tight on every axis
        np.testing.assert_allclose(local.max(axis=0) - local.min(axis=0), 2 * np.array(box.half_extents), atol=1e-4)


def test_constructor_and_conversion_errors(add_note_supported):
    with pytest.raises(ValueError, match="^ConvexPolytope requires planes, vertices arguments$"):
        tw.ConvexPolytope(planes=[])
    with pytest.raises(ValueError, match="^ConvexPolytope requires planes, vertices arguments$"):
        tw.ConvexPolytope(None, [])
    cases = [
        ([[(1, 0, 0), 1]], TypeError, "'list' object is not an instance of 'tuple'"),
        ([((1, 0, 0), 1, 2)], ValueError, "expected tuple of length 2, but got tuple of length 3"),
        ([((1, 0), 1)], ValueError, r"expected a sequence of length 3 \(got 2\)"),
        ("abc", TypeError, "str"),
    ]
    for planes, error, text in cases:
        with pytest.raises(error, match=text) as info:
            tw.ConvexPolytope(planes, [])
        if add_note_supported:
            assert info.value.__notes__ == ["while processing 'planes'"]
    with pytest.raises(ValueError, match="length 3"):
        tw.ConvexPolytope([], [(0, 0)])


def test_duck_typed_polytope_builds_its_own_box():
    duck = types.SimpleNamespace(planes=CUBE_PLANES, vertices=CUBE_VERTICES, obb="never read")
    assert tw.Sphere((1.5, 0, 0), 0.6).collides(duck)
    assert not tw.Sphere((2.5, 0, 0), 0.6).collides(duck)
    assert cube().abs_diff_eq(duck, 0)
    named = type("ConvexPolytope", (), {"planes": CUBE_PLANES})()
    with pytest.raises(AttributeError, match="vertices"):
        tw.Sphere((0, 0, 0), 1).collides(named)


# ---------------------------------------------------------------------------------------------
# with_obb, pickling, abs_diff_eq


def test_with_obb_state_and_round_trip():
    box = tw.Cuboid((0, 0, 0), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (5, 5, 5))
    p = tw.ConvexPolytope.with_obb(CUBE_PLANES, CUBE_VERTICES, box)
    assert p.obb().half_extents == [5, 5, 5]
    state = p.__getnewargs_ex__()[1]["__pickle_state__"]
    plain = pickle.loads(state)
    assert list(plain) == ["planes", "vertices", "obb"]
    assert plain["planes"][0] == ((1.0, 0.0, 0.0), 1.0) and len(plain["planes"]) == 6
    assert plain["vertices"][7] == (1.0, 1.0, 1.0)
    assert plain["obb"] == {"center": (0, 0, 0), "axes": ((1, 0, 0), (0, 1, 0), (0, 0, 1)),
                            "half_extents": (5, 5, 5), "axis_aligned": True}
    # the stored box is restored, not recomputed; the state wins over other arguments
    back = tw.ConvexPolytope(planes=[], vertices=[], __pickle_state__=state)
    assert back.obb().half_extents == [5, 5, 5] and back.abs_diff_eq(p, 0)
    assert pickle.loads(pickle.dumps(p)).abs_diff_eq(p, 0)
    # the sequence form and nested records are read too
    seq = pickle.dumps([[((0, 0, 1), 2)], [(1, 2, 3)], plain["obb"]], protocol=3)
    assert tw.ConvexPolytope(__pickle_state__=seq).planes == [([0.0, 0.0, 1.0], 2.0)]
    duck_box = types.SimpleNamespace(center=(0, 0, 0), half_extents=(2, 2, 2), axes=[(1, 0, 0), (0, 1, 0), (0, 0, 1)])
    assert tw.ConvexPolytope.with_obb([], [], duck_box).obb().half_extents == [2, 2, 2]


@pytest.mark.parametrize("state, text", [
    ({"planes": [((0, 0, 1),)], "vertices": [], "obb": None}, "invalid length 1, expected a tuple of size 2"),
    ([[], []], "invalid length 2, expected struct ConvexPolytope with 3 elements"),
    ({"planes": [], "vertices": []}, "missing field `obb`"),
    ({"planes": [], "vertices": [], "obb": 3}, "invalid type: integer `3`, expected struct Cuboid"),
    ({"planes": 1, "vertices": [], "obb": None}, "invalid type: integer `1`, expected a sequence"),
])
def test_state_decoding_errors(state, text):
    with pytest.raises(ValueError, match="^pickle decode failed: decoding error: " + text.replace("(", r"\(")):
        tw.ConvexPolytope(__pickle_state__=pickle.dumps(state, protocol=3))


def test_abs_diff_eq():
    p = cube()
    moved = p.translated((0.25, 0, 0))  # box, vertex x and the offsets of the x faces move by 0.25
    assert p.abs_diff_eq(moved, 0.25) and not p.abs_diff_eq(moved, 0.2499)
    fewer = tw.ConvexPolytope.with_obb(CUBE_PLANES[:5], CUBE_VERTICES, p.obb())
    assert not p.abs_diff_eq(fewer, 1e9)
    assert not p.abs_diff_eq(tw.ConvexPolytope.with_obb(CUBE_PLANES, CUBE_VERTICES[:7], p.obb()), 1e9)
    nan = tw.ConvexPolytope.with_obb(CUBE_PLANES[:5] + [((0, 0, -1), float("nan"))], CUBE_VERTICES, p.obb())
    assert not p.abs_diff_eq(nan, float("inf"))
    assert not p.abs_diff_eq(p, -1.0)


# ---------------------------------------------------------------------------------------------
# moves and bounds


def test_moves_follow_one_affine_map():
    rng = np.random.default_rng(3)
    h = Hull(rng)
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    m = tw.Mat3(*[tw.Vec3(*q[:, k]) for k in range(3)])
    t = rng.normal(size=3)
    cases = [
        (h.poly.translated(tuple(t)), np.eye(3), t),
        (h.poly.rotated_mat(m), v32(q), np.zeros(3)),
        (h.poly.rotated_quat(tw.Quat.from_mat3(m)), q, np.zeros(3)),
        (h.poly.transformed(tw.Affine3.from_mat3_translation(m, tw.Vec3(*t))), v32(q), v32(t)),
    ]
    box = h.poly.obb()
    for moved, lin, off in cases:
        normals = h.normals @ lin.T
        np.testing.assert_allclose([n for n, _ in moved.planes], normals, atol=1e-5)
        np.testing.assert_allclose([d for _, d in moved.planes], h.offsets + normals @ off, atol=1e-5)
        np.testing.assert_allclose(moved.vertices, h.vertices @ lin.T + off, atol=1e-5)
        mbox = moved.obb()
        np.testing.assert_allclose(list(mbox.center), lin @ np.array(box.center) + off, atol=1e-5)
        np.testing.assert_allclose(mbox.axes, np.array(box.axes) @ lin.T, atol=1e-5)
        assert mbox.half_extents == box.half_extents
        # the moved polytope answers like the original for a moved probe, away from either boundary
        for _ in range(20):
            c = rng.normal(size=3) * 2
            face = max(h.normals @ c - h.offsets) - 0.3
            boxed = math.sqrt(box.point_dist_sq(tuple(c))) - 0.3
            if min(abs(face), abs(boxed)) > 1e-3:
                expected = tw.Sphere(tuple(c), 0.3).collides(h.poly)
                assert tw.Sphere(tuple(lin @ c + off), 0.3).collides(moved) is expected
    assert not any(m.obb().axis_aligned for m, _, _ in cases[1:]) and cube().translated((1, 2, 3)).obb().axis_aligned


def test_scaled_aabb_broadphase():
    p = cube((1, 0, 0))
    s = p.scaled(2.0)
    assert list(s.obb().center) == [2, 0, 0] and s.obb().half_extents == [2, 2, 2]
    assert s.planes[0] == ([1.0, 0.0, 0.0], 4.0) and s.vertices[0] == [0.0, -2.0, -2.0]
    assert p.aabb().half_extents == [1, 1, 1] and p.aabb().axis_aligned
    c = math.sqrt(0.5)
    turned = p.rotated_mat(tw.Mat3(tw.Vec3(c, c, 0), tw.Vec3(-c, c, 0), tw.Vec3(0, 0, 1)))
    box = turned.aabb()
    assert box.axis_aligned and box.axes == [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    np.testing.assert_allclose(box.half_extents, [2 * c, 2 * c, 1], rtol=1e-6)
    np.testing.assert_allclose(list(box.center), list(turned.obb().center))
    b = p.broadphase()
    assert list(b.center) == [1, 0, 0] and b.radius == float(f32(math.sqrt(3)))
    # an axis-aligned box with stretched axes is its own aabb
    odd = tw.ConvexPolytope.with_obb([], [], tw.Cuboid((0, 0, 0), [(2, 0, 0), (0, 1, 0), (0, 0, 1)], (1, 1, 1)))
    assert odd.aabb().axes[0] == [2, 0, 0]


# ---------------------------------------------------------------------------------------------
# sweep


def test_stretch_and_swept():
    p = cube()
    [s] = p.stretch((2, 0, 0))
    # along a face normal no side face is new: every candidate repeats a face or is flat
    assert s.planes == [([1.0, 0.0, 0.0], 3.0)] + CUBE_PLANES_AS_STORED[1:]
    assert len(s.vertices) == 16 and s.vertices[:2] == [[-1, -1, -1], [1, -1, -1]]
    assert list(s.obb().center) == [1, 0, 0] and s.obb().half_extents == [2, 1, 1]
    assert p.swept((2, 0, 0)).abs_diff_eq(s, 0) and p.swept((2, 0, 0), 0.0).abs_diff_eq(s, 0)
    lowered = p.swept((2, 0, 0), 0.1)
    assert [d for _, d in lowered.planes] == [float(f32(d - f32(0.1))) for _, d in s.planes]
    assert lowered.vertices == s.vertices
    # a diagonal sweep pushes the faces turned towards t and adds the two faces spanned by t and the
    # silhouette edge along z (found twice, kept once)
    [d] = p.stretch((1, 1, 0))
    c = float(f32(math.sqrt(0.5)))
    assert [dd for _, dd in d.planes[:6]] == [2, 1, 2, 1, 1, 1]
    assert [n for n, _ in d.planes[6:]] == [[c, -c, 0], [-c, c, 0]]
    np.testing.assert_allclose([dd for _, dd in d.planes[6:]], [math.sqrt(2)] * 2, rtol=1e-6)


# ---------------------------------------------------------------------------------------------
# pair tests


def test_unit_cube_cases():
    p = cube()
    assert tw.Sphere((2, 0, 0), 1).collides(p) and not tw.Sphere((2.0001, 0, 0), 1).collides(p)
    # outside near an edge, within reach of both face planes: the box (tight here) rejects it in
    # `collides`, while a collider, which skips the box, runs the face test alone and reports contact
    near_edge = tw.Sphere((1.5, 1.5, 0), 0.6)
    assert not near_edge.collides(p)
    assert tw.Collider.from_any([p]).collides(near_edge)
    # a segment parallel to a face, outside it, and one inside
    assert not tw.LineSegment((1.1, -5, 0), (1.1, 5, 0)).collides(p)
    assert tw.LineSegment((0.9, -5, 0), (0.9, 5, 0)).collides(p)
    assert tw.Ray((0, 0, 5), (0, 0, 1)).collides(p) is False and tw.Ray((0, 0, 5), (0, 0, -1)).collides(p)
    assert tw.Line((0, 0, 5), (0, 0, 1)).collides(p)
    assert tw.Plane((0, 0, 1), -1).collides(p) and not tw.Plane((0, 0, 1), -1.0001).collides(p)
    # no planes: the box alone decides
    bare = tw.ConvexPolytope.with_obb([], [], p.obb())
    assert tw.Sphere((1.5, 1.5, 0), 0.8).collides(bare) and not tw.Sphere((1.5, 1.5, 0), 0.6).collides(bare)


def test_face_test_near_edges_of_a_loose_box():
    # A tetrahedron: its box is much larger than it, so a sphere outside it near an edge passes the
    # box and every face plane and is reported as touching.
    verts = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
    s3 = 1 / math.sqrt(3)
    planes = [((-1, 0, 0), 0), ((0, -1, 0), 0), ((0, 0, -1), 0), ((s3, s3, s3), s3)]
    p = tw.ConvexPolytope(planes, verts)
    # 0.35 from the nearest edge point (0.5, 0.5, 0), within 0.25 of the bottom and slanted face planes
    outside = tw.Sphere((0.7, 0.7, -0.2), 0.25)
    assert outside.collides(p)
    assert not tw.Sphere((0.7, 0.7, -0.2), 0.19).collides(p)


PAIR_KINDS = ["sphere", "capsule", "cuboid", "cylinder", "polytope", "segment", "ray", "line"]


@pytest.mark.parametrize("kind", PAIR_KINDS)
def test_pairs_against_linear_programs(kind):
    rng = np.random.default_rng(PAIR_KINDS.index(kind))
    judged = {True: 0, False: 0}
    for _ in range(120):
        h = Hull(rng)
        if kind == "polytope":
            other = Hull(rng, center=rng.normal(size=3) * 2.5)
            shape, ref = other.poly, other
        else:
            shape, ref = random_other(kind, rng)
        line_like = kind in ("segment", "ray", "line")
        depth = overlap_depth(h, "linelike" if line_like else kind, ref)
        if depth > MARGIN:
            expected = True
        elif depth < -MARGIN if line_like else face_separation(h, ref[0] if kind != "polytope" else kind, ref) > MARGIN:
            expected = False
        else:
            continue
        judged[expected] += 1
        assert h.poly.collides(shape) is expected, (kind, depth)
        assert shape.collides(h.poly) is expected
    assert min(judged.values()) >= 10, judged


def test_plane_pair():
    rng = np.random.default_rng(11)
    for _ in range(200):
        h = Hull(rng)
        n = rng.normal(size=3)
        n /= np.linalg.norm(n)
        d = float(rng.normal() * 2)
        plane = tw.Plane(tuple(n), d)
        low = float(np.min(h.vertices @ np.array(plane.normal))) - plane.d
        if abs(low) > 1e-5:
            assert plane.collides(h.poly) is (low <= 0) and h.poly.collides(plane) is (low <= 0)


@pytest.mark.parametrize("kind", ["sphere", "cuboid"])
def test_sphere_and_box_against_fcl(kind):
    rng = np.random.default_rng(5 if kind == "sphere" else 6)
    request = fcl.CollisionRequest()
    seen = {True: 0, False: 0}
    for _ in range(200):
        h = Hull(rng)
        shape, ref = random_other(kind, rng)
        if kind == "sphere":
            full, inner = (fcl.CollisionObject(fcl.Sphere(r), fcl.Transform(np.eye(3), ref[1]))
                           for r in (ref[2], ref[2] - MARGIN))
        else:
            _, c, axes, half = ref
            full, inner = (fcl.CollisionObject(fcl.Box(*(2 * hh)), fcl.Transform(axes.T, c))
                           for hh in (half, half - MARGIN))
        ours = h.poly.collides(shape)
        # a slightly smaller shape meeting the polytope: the shape must collide
        if fcl.collide(h.fcl_object(), inner, request, fcl.CollisionResult()) > 0:
            assert ours
        if face_separation(h, ref[0], ref) > MARGIN:
            assert not ours and fcl.collide(h.fcl_object(), full, request, fcl.CollisionResult()) == 0
        seen[ours] += 1
    assert min(seen.values()) >= 20, seen
