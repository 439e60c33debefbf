import math
import pickle
import struct
import types

import numpy as np
import pytest
from scipy.optimize import lsq_linear
from scipy.spatial import ConvexHull

from tarnwick import (Affine3, Capsule, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment, Mat3,
                      Plane, Quat, Ray, Sphere, Vec3)

f32 = np.float32
NAN = float("nan")
SQUARE = [(-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5)]


def square(center=(0, 0, 0), normal=(0, 0, 1)):
    return ConvexPolygon(center, normal, SQUARE)


def state_of(shape):
    return pickle.loads(shape.__getnewargs_ex__()[1]["__pickle_state__"])


def corners3(poly):
    """The stored 3-D corners (exact single-precision values) as a float64 array."""
    return np.array(state_of(poly)["vertices_3d"], dtype=float).reshape(-1, 3)


def vec(v):
    return np.array([v.x, v.y, v.z], dtype=float)


def is_internal_failure(exc):
    return type(exc).__name__ == "InternalFailure" and not isinstance(exc, Exception)


# ---- float64 oracle: distance between convex sets -----------------------------------------------------------
#
# Each set is origin + M x with x in a box; a polygon is the convex hull of its corners (x >= 0, sum x = 1,
# enforced by a heavily weighted row). Bounded least squares gives the distance between two sets.

def polygon_set(corners):
    return (np.zeros(3), np.asarray(corners, float).T, np.zeros(len(corners)), np.ones(len(corners)), True)


def point_set(p):
    return (np.asarray(p, float), np.zeros((3, 0)), np.zeros(0), np.zeros(0), False)


def line_set(o, v, lo, hi):
    return (np.asarray(o, float), np.asarray(v, float).reshape(3, 1), np.array([lo]), np.array([hi]), False)


def box_set(center, axes, half):
    half = np.asarray(half, float)
    return (np.asarray(center, float), np.asarray(axes, float).T, -half, half, False)


def set_distance(a, b, weight=1e6):
    oa, ma, loa, hia, sa = a
    ob, mb, lob, hib, sb = b
    m = np.hstack([ma, -mb])
    rows, rhs = [m], [ob - oa]
    for offset, (cols, simplex) in enumerate([(ma.shape[1], sa), (mb.shape[1], sb)]):
        if simplex:
            row = np.zeros((1, m.shape[1]))
            start = 0 if offset == 0 else ma.shape[1]
            row[0, start:start + cols] = weight
            rows.append(row)
            rhs.append(np.array([weight]))
    if m.shape[1] == 0:
        return float(np.linalg.norm(ob - oa))
    res = lsq_linear(np.vstack(rows), np.concatenate(rhs), bounds=(np.concatenate([loa, lob]),
                     np.concatenate([hia, hib])), method="bvls", tol=1e-15)
    return float(np.linalg.norm(m @ res.x - (ob - oa)))


def shrunk(corners, factor=0.98):
    corners = np.asarray(corners, float)
    c = corners.mean(axis=0)
    return c + factor * (corners - c)


def random_polygon(rng, n_max=7, size=1.0):
    """A random convex polygon around its centre with a random tilt, corners given in either orientation."""
    while True:
        pts = rng.uniform(-size, size, size=(n_max + 3, 2))
        ring = pts[ConvexHull(pts).vertices]
        if len(ring) >= 3:
            break
    ring = ring - ring.mean(axis=0)  # the plane origin inside: the prism orients its sides by it
    if rng.random() < 0.5:
        ring = ring[::-1]
    normal = rng.normal(size=3)
    normal /= np.linalg.norm(normal)
    return ConvexPolygon(rng.normal(size=3) * 0.5, normal, ring.tolist())


# ---- construction -----------------------------------------------------------------------------------------

@pytest.mark.parametrize("normal, u, v", [
    ((0, 0, 1), (-1, 0, 0), (0, 1, 0)),
    ((0, 1, 0), (0, 0, -1), (1, 0, 0)),  # |n.y| >= 0.9: the reference turns to (1, 0, 0)
])
def test_axes_from_normal(normal, u, v):
    p = ConvexPolygon((0, 0, 0), normal, SQUARE)
    assert (p.u_axis, p.v_axis, p.normal) == (Vec3(*u), Vec3(*v), Vec3(*normal))


@pytest.mark.parametrize("given, stored", [
    ([(1, 1), (1, -1), (-1, -1), (-1, 1)], [[-1, 1], [-1, -1], [1, -1], [1, 1]]),  # clockwise: reversed
    ([(-1, -1), (1, -1), (1, 1)], [[-1, -1], [1, -1], [1, 1]]),
    ([(1, 0), (0, 0)], [[1, 0], [0, 0]]),  # no area: kept
    ([], []),
])
def test_corners_are_stored_counter_clockwise(given, stored):
    assert ConvexPolygon((0, 0, 0), (0, 0, 1), given).vertices_2d == stored


def test_cached_fields_follow_the_corners():
    rng = np.random.default_rng(3)
    for _ in range(20):
        p = random_polygon(rng)
        s = state_of(p)
        c, u, v = (np.array(s[k]) for k in ("center", "u_axis", "v_axis"))
        ring = np.array(s["vertices_2d"])
        assert np.allclose(np.array(s["vertices_3d"]), c + ring[:, :1] * u + ring[:, 1:] * v, atol=1e-6)
        x, y = ring[:, 0], ring[:, 1]
        assert (x * np.roll(y, -1) - np.roll(x, -1) * y).sum() > 0
        normals, offsets = np.array(s["edge_normals_2d"]), np.array(s["edge_offsets_2d"])
        edges = np.roll(ring, -1, axis=0) - ring
        assert np.allclose(np.linalg.norm(normals, axis=1), 1, atol=1e-6)
        assert np.allclose((normals * edges).sum(axis=1), 0, atol=1e-6)
        # outward: every corner lies on the inner side of every edge, the edge's own corners on it
        assert (ring @ normals.T <= offsets + 1e-6).all()
        assert np.allclose((normals * ring).sum(axis=1), offsets, atol=1e-6)
        assert s["bounding_radius"] == pytest.approx(np.linalg.norm(ring, axis=1).max(), rel=1e-6)
        assert np.allclose(vec(p.u_axis) @ vec(p.v_axis), 0, atol=1e-6)


def test_with_axes_uses_the_axes_as_given():
    p = ConvexPolygon.with_axes((1, 0, 0), (0, 0, 1), (2, 0, 0), (0, 0.5, 0), [(1, 1), (-1, 1), (-1, -1), (1, -1)])
    assert (p.u_axis, p.v_axis) == (Vec3(2, 0, 0), Vec3(0, 0.5, 0))
    assert p.vertices_2d == [[1, 1], [-1, 1], [-1, -1], [1, -1]]
    assert corners3(p).tolist() == [[3, 0.5, 0], [-1, 0.5, 0], [-1, -0.5, 0], [3, -0.5, 0]]


def test_constructor_errors_and_conversions():
    message = "^ConvexPolygon requires center, normal, vertices_2d arguments$"
    for kwargs in ({}, {"center": (0, 0, 0), "normal": (0, 0, 1)}, {"center": (0, 0, 0), "normal": None,
                                                                      "vertices_2d": SQUARE}):
        with pytest.raises(ValueError, match=message):
            ConvexPolygon(**kwargs)
    with pytest.raises(ValueError, match=r"^expected a sequence of length 2 \(got 3\)") as info:
        ConvexPolygon((0, 0, 0), (0, 0, 1), [(0, 0), (1, 0, 0)])
    if hasattr(info.value, "__notes__"):
        assert info.value.__notes__ == ["while processing 'vertices_2d'"]
    with pytest.raises(TypeError):
        ConvexPolygon((0, 0, 0), (0, 0, 1), "abc")
    # narrowed to single precision; any sequence kind is accepted
    p = ConvexPolygon(Vec3(0, 0, 0), np.array([0, 0, 1.0]), ((0.1, 0), [1, 0], np.array([0, 1.0])))
    assert p.vertices_2d[0] == [float(f32(0.1)), 0.0]


def test_repr_fields_and_abs_diff_eq():
    p = ConvexPolygon((0.1, -0.0, 2), (0, 0, 1), SQUARE)
    assert repr(p) == "ConvexPolygon(center: [0.1, -0, 2], normal: [0, 0, 1], vertices: 4)"
    assert list(p.__dict__) == ["center", "normal", "u_axis", "v_axis", "vertices_2d"]
    assert p.abs_diff_eq(ConvexPolygon((0.1, 0, 2), (0, 0, 1), SQUARE), 0)
    moved = ConvexPolygon((0.1, 0, 2), (0, 0, 1), [(-0.5, -0.5), (0.5, -0.5), (0.5, 0.75), (-0.5, 0.5)])
    assert p.abs_diff_eq(moved, 0.25) and not p.abs_diff_eq(moved, 0.2499)
    assert not p.abs_diff_eq(ConvexPolygon((0.1, 0, 2), (0, 0, 1), SQUARE[:3]), 100)  # lengths differ
    assert not p.abs_diff_eq(ConvexPolygon((0.1, 0, 2), (0, 0, 1), [(NAN, 0)] + SQUARE[1:]), float("inf"))
    assert not p.abs_diff_eq(ConvexPolygon((0.1, 0, 2), (0, 0, 1), SQUARE).rotated_mat(Mat3.from_rotation_x(0.1)),
                             0.05)
    duck = types.SimpleNamespace(center=(0.1, 0, 2), normal=(0, 0, 1), u_axis=p.u_axis, v_axis=p.v_axis,
                                 vertices_2d=SQUARE)
    assert p.abs_diff_eq(duck, 0)


def test_duck_typed_polygon_is_built_by_construction_with_axes():
    # clockwise corners: re-derived exactly as with_axes does, so the duck collides like the real polygon
    cw = [(-0.5, 0.5), (0.5, 0.5), (0.5, -0.5), (-0.5, -0.5)]
    duck = types.SimpleNamespace(center=(0, 0, 0), normal=(0, 0, 1), u_axis=(1, 0, 0), v_axis=(0, 1, 0),
                                 vertices_2d=cw, vertices_3d="never read", bounding_radius="never read")
    real = ConvexPolygon.with_axes((0, 0, 0), (0, 0, 1), (1, 0, 0), (0, 1, 0), cw)
    for other in (Sphere((0, 0, 0.3), 0.3), Sphere((0.7, 0, 0), 0.19), Sphere((0.7, 0, 0), 0.21)):
        assert other.collides(duck) is other.collides(real) is real.collides(other)
    assert Sphere((0.7, 0, 0), 0.21).collides(duck)
    Named = type("ConvexPolygon", (), {"center": (0, 0, 0), "normal": (0, 0, 1), "u_axis": (1, 0, 0)})
    with pytest.raises(AttributeError):
        Sphere((0, 0, 0), 1).collides(Named())


# ---- the 2-D hull, through the in-plane stretch -----------------------------------------------------------

def test_in_plane_stretch_is_the_hull_of_both_positions():
    rng = np.random.default_rng(7)
    for _ in range(60):
        ring = rng.uniform(-1, 1, size=(9, 2))
        ring = ring[ConvexHull(ring).vertices]
        p = ConvexPolygon((0.5, -1, 2), (0, 0, 1), ring.tolist())
        t = rng.uniform(-2, 2, size=2)
        [out] = p.stretch((t[0], t[1], 0))
        assert type(out) is ConvexPolygon
        assert (out.center, out.normal, out.u_axis, out.v_axis) == (p.center, p.normal, p.u_axis, p.v_axis)
        # u = (-1, 0, 0), v = (0, 1, 0): the in-plane shift is (-tx, ty), added in single precision
        corners = np.array(p.vertices_2d, dtype=f32)
        moved = corners + np.array([-f32(t[0]), f32(t[1])], dtype=f32)
        points = np.vstack([corners, moved]).astype(float)
        hull = ConvexHull(points)
        expected = points[hull.vertices]  # counter-clockwise
        start = min(range(len(expected)), key=lambda i: tuple(expected[i]))
        expected = np.roll(expected, -start, axis=0)
        got = np.array(out.vertices_2d)
        assert got.tolist() == expected.tolist()
        x, y = got[:, 0], got[:, 1]
        assert 0.5 * (x * np.roll(y, -1) - np.roll(x, -1) * y).sum() == pytest.approx(hull.volume, rel=1e-5)


@pytest.mark.parametrize("translation, corners", [
    # u = (-1, 0, 0): +x moves the corners by -1 in plane coordinates; collinear and shared points go
    ((1, 0, 0), [[-1.5, -0.5], [0.5, -0.5], [0.5, 0.5], [-1.5, 0.5]]),
    ((0, 0, 0), [[-0.5, -0.5], [0.5, -0.5], [0.5, 0.5], [-0.5, 0.5]]),
    ((0, 0, 5e-7), [[-0.5, -0.5], [0.5, -0.5], [0.5, 0.5], [-0.5, 0.5]]),  # below the out-of-plane threshold
    ((1, 1, 0), [[-1.5, 0.5], [-0.5, -0.5], [0.5, -0.5], [0.5, 0.5], [-0.5, 1.5], [-1.5, 1.5]]),
])
def test_in_plane_stretch_cases(translation, corners):
    [out] = square().stretch(translation)
    assert type(out) is ConvexPolygon and out.vertices_2d == corners


def test_in_plane_stretch_of_a_nan_point_is_an_internal_failure():
    for poly, t in ((square(), (NAN, 0, 0)), (ConvexPolygon((0, 0, 0), (0, 0, 1), [(NAN, 0), (1, 0), (0, 1)]),
                                               (1, 0, 0))):
        with pytest.raises(BaseException) as info:
            poly.stretch(t)
        assert is_internal_failure(info.value)


# ---- the out-of-plane stretch: a prism ----------------------------------------------------------------------

def test_stretch_of_the_unit_square_along_z():
    [up] = square().stretch((0, 0, 1))
    assert type(up) is ConvexPolytope and len(up.vertices) == 8 and len(up.planes) == 6
    assert up.vertices[:4] == corners3(square()).tolist()
    assert up.vertices[4:] == (corners3(square()) + [0, 0, 1]).tolist()
    assert up.planes[:2] == [([0, 0, 1], 1.0), ([0, 0, -1], 0.0)]
    [down] = square().stretch((0, 0, -1))
    assert down.planes[:2] == [([0, 0, 1], 0.0), ([0, 0, -1], 1.0)]
    assert sorted(tuple(n) + (d,) for n, d in up.planes[2:]) == [
        (-1, 0, 0, 0.5), (0, -1, 0, 0.5), (0, 1, 0, 0.5), (1, 0, 0, 0.5)]


def test_prism_planes_are_the_faces_of_the_swept_corners():
    rng = np.random.default_rng(11)
    for _ in range(30):
        p = random_polygon(rng)
        t = rng.normal(size=3)
        [prism] = p.stretch(tuple(t))
        verts = np.array(prism.vertices)
        assert len(verts) == 2 * len(p.vertices_2d)
        hull = ConvexHull(verts)
        facets = hull.equations[:, :3], hull.equations[:, 3]
        planes = [(np.array(n), d) for n, d in prism.planes]
        assert len(planes) == len(p.vertices_2d) + 2
        for n, d in planes:
            n_unit = n / np.linalg.norm(n)
            match = np.flatnonzero(facets[0] @ n_unit > 1 - 1e-5)
            assert len(match) > 0  # every plane is a face of the swept volume, facing outward
            assert d / np.linalg.norm(n) == pytest.approx(-facets[1][match[0]], abs=1e-4)
        units = np.array([n / np.linalg.norm(n) for n, _ in planes])
        assert ((facets[0] @ units.T).max(axis=1) > 1 - 1e-4).all()  # and every face is one of the planes


# ---- collision: fixed cases, both orders -----------------------------------------------------------------

def polytope_box(lo, hi):
    lo, hi = np.asarray(lo, float), np.asarray(hi, float)
    planes = [((1, 0, 0), hi[0]), ((-1, 0, 0), -lo[0]), ((0, 1, 0), hi[1]), ((0, -1, 0), -lo[1]),
              ((0, 0, 1), hi[2]), ((0, 0, -1), -lo[2])]
    verts = [(x, y, z) for x in (lo[0], hi[0]) for y in (lo[1], hi[1]) for z in (lo[2], hi[2])]
    return ConvexPolytope(planes, verts)


SQ = square()
CASES = [
    (Sphere((0, 0, 0.5), 0.5), True),  # touching the face exactly
    (Sphere((0, 0, 0.6), 0.5), False),
    (Sphere((0.75, 0, 0), 0.25), True),  # beside an edge, in the plane: the edge distance
    (Sphere((0.75, 0, 0), 0.2499), False),
    (Sphere((0.875, 1.0, 0), 0.625), True),  # at the corner, 3-4-5
    (Sphere((0.875, 1.0, 0), 0.62), False),
    (Sphere((0.4, 0.4, 0.1), 0.01), False),  # above the face, inside the outline
    (Capsule((0.2, 0.1, -1), (0.2, 0.1, 1), 0.01), True),  # piercing
    (Capsule((-2, 0, 0.25), (2, 0, 0.25), 0.25), True),  # parallel, touching
    (Capsule((-2, 0, 0.25), (2, 0, 0.25), 0.2499), False),
    (Capsule((1, -2, 0), (1, 2, 0), 0.4), False),  # in the plane, beside it
    (Capsule((1, -2, 0), (1, 2, 0), 0.5), True),
    (Capsule((0.6, 0.6, 0.5), (2, 2, 3), 0.1), False),  # segment end near the corner, outside
    (Cuboid((0, 0, 0.6), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (1, 1, 0.5)), False),
    (Cuboid((0, 0, 0.5), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (0.1, 0.1, 0.5)), True),  # touching the face
    (Cuboid((1.2, 0, 0), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (0.5, 2, 2)), False),  # beyond the edge
    # a box turned 45 degrees about z, its edge toward the square's corner: only edge x axis separates
    (Cuboid((0.5 + 0.5 + 0.72, 0.5 + 0.5 + 0.72, 0), [(0.70710677, -0.70710677, 0), (0.70710677, 0.70710677, 0),
                                                       (0, 0, 1)], (0.5, 0.5, 0.5)), False),
    (Cuboid((0.5, 0.5, 0), [(0.70710677, -0.70710677, 0), (0.70710677, 0.70710677, 0), (0, 0, 1)],
            (0.1, 0.1, 0.1)), True),
    (Cylinder((0.2, 0, -1), (0.2, 0, 1), 0.1), True),  # the axis pierces the face
    (Cylinder((0.5, 0.5, -1), (0.5, 0.5, 1), 0.1), True),  # a corner inside the cylinder
    (Cylinder((2, 0, -1), (2, 0, 1), 1.0), False),
    (Cylinder((0, 0, 0.5), (0, 0, 2), 0.3), False),  # above the face
    (Cylinder((-2, 0, 0.2), (2, 0, 0.2), 0.25), True),  # lying across it
    (polytope_box((-0.2, -0.2, -0.2), (0.2, 0.2, 0.2)), True),
    (polytope_box((-0.2, -0.2, 0.1), (0.2, 0.2, 0.4)), False),  # above
    (polytope_box((0.6, -1, -1), (1, 1, 1)), False),  # beyond an edge
    (polytope_box((0.5, -1, -1), (1, 1, 1)), True),  # touching an edge
    (ConvexPolygon((0, 0, 0), (1, 0, 0), SQUARE), True),  # perpendicular, crossing
    (ConvexPolygon((0, 0, 0.1), (0, 0, 1), SQUARE), False),  # parallel above
    (ConvexPolygon((0.9, 0.2, 0), (0, 0, 1), SQUARE), True),  # coplanar, overlapping
    (ConvexPolygon((1.1, 0, 0), (0, 0, 1), SQUARE), False),  # coplanar, apart
    (ConvexPolygon((0, 0, 0.4), (1, 0, 0), SQUARE), True),  # standing on the face (touching)
    (ConvexPolygon((0, 0, 0.6), (1, 0, 0), SQUARE), False),
    (ConvexPolygon((0.8, 0.8, 0), (1, 1, 0), SQUARE), False),  # beside the corner, upright
    (Line((0.1, 0.2, 5), (0.05, 0, -1)), True),
    (Line((0.9, 0.2, 5), (0, 0, -1)), False),
    (Line((-5, 0.25, 0), (1, 0, 0)), True),  # in the plane, across it (through the edges)
    (Line((-5, 0.6, 0), (1, 0, 0)), False),
    (Ray((0.1, 0.2, 5), (0, 0, -1)), True),
    (Ray((0.1, 0.2, 5), (0, 0, 1)), False),  # pointing away
    (Ray((0.1, 0.2, 0), (0, 0, 1)), True),  # starting on the face
    (LineSegment((0.1, 0.2, 5), (0.1, 0.2, -5)), True),
    (LineSegment((0.1, 0.2, 5), (0.1, 0.2, 0.01)), False),  # ends before the plane
    (LineSegment((-0.1, 0, 0), (0.1, 0, 0)), True),  # lying inside the face
    (LineSegment((-1, -1, 0), (1, 1, 0)), True),  # across the face through the corners
    (Plane((1, 0, 0), -0.5), True),  # touching the corners exactly: min n.w = d
    (Plane((1, 0, 0), -0.5000001), False),
    (Plane((0, 0, -1), -0.1), False),
    (Plane((0, 0, 1), 0), True),
]


@pytest.mark.parametrize("other, hit", CASES, ids=lambda x: type(x).__name__ if not isinstance(x, bool) else "")
def test_unit_square_cases_in_both_orders(other, hit):
    assert SQ.collides(other) is hit and other.collides(SQ) is hit


def test_empty_polygon_collides_with_nothing_solid():
    empty = ConvexPolygon((0, 0, 0), (0, 0, 1), [])
    for other in (Capsule((0, 0, 1), (0, 0, -1), 0.1), Plane((0, 0, 1), 0), Cuboid((0, 0, 0),
                  [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (1, 1, 1)), square(), polytope_box((-1, -1, -1), (1, 1, 1))):
        assert other.collides(empty) is empty.collides(other)
    assert not empty.collides(Plane((0, 0, 1), 0))
    assert empty.aabb().center == Vec3(0, 0, 0) and empty.aabb().half_extents == [0, 0, 0]


# ---- collision: random cases against float64 distances ----------------------------------------------------

MARGIN = 2e-3


def test_sphere_capsule_and_segment_against_float64_distance():
    rng = np.random.default_rng(21)
    checked = 0
    for _ in range(150):
        p = random_polygon(rng)
        poly = polygon_set(corners3(p))
        q, d = rng.normal(size=(2, 3))
        r = float(f32(rng.uniform(0.05, 0.8)))
        sphere = Sphere(q, r)
        gap = set_distance(poly, point_set(vec(sphere.center))) - r
        if abs(gap) > MARGIN:
            assert p.collides(sphere) is bool(gap < 0) and sphere.collides(p) is bool(gap < 0)
            checked += 1
        cap = Capsule(q, q + d, r)
        p1, axis = vec(cap.p1), (vec(cap.p2).astype(f32) - vec(cap.p1).astype(f32)).astype(float)
        gap = set_distance(poly, line_set(p1, axis, 0, 1)) - r
        if abs(gap) > MARGIN:
            assert p.collides(cap) is bool(gap < 0) and cap.collides(p) is bool(gap < 0)
            checked += 1
    assert checked > 250


@pytest.mark.parametrize("kind", ["segment", "ray", "line"])
def test_line_like_against_float64_crossing(kind):
    rng = np.random.default_rng({"segment": 1, "ray": 2, "line": 3}[kind])
    hits = misses = 0
    for _ in range(150):
        p = random_polygon(rng)
        w = corners3(p)
        # aimed near a point of the polygon, passing it at some parameter
        target = rng.dirichlet(np.ones(len(w))) @ w + rng.normal(size=3) * 0.3
        v = rng.normal(size=3) * 1.5
        o = target - v * rng.uniform(-0.3, 1.3)
        shape = {"segment": lambda: LineSegment(o, o + v), "ray": lambda: Ray(o, v), "line": lambda: Line(o, v)}[kind]()
        o32 = vec(shape.p1 if kind == "segment" else shape.origin)
        v32 = (vec(shape.p2).astype(f32) - o32.astype(f32)).astype(float) if kind == "segment" else vec(shape.dir)
        lo, hi = {"segment": (0, 1), "ray": (0, np.inf), "line": (-np.inf, np.inf)}[kind]
        if set_distance(polygon_set(shrunk(w)), line_set(o32, v32, lo, hi)) < 1e-9:
            expected = True
            hits += 1
        elif set_distance(polygon_set(w), line_set(o32, v32, lo, hi)) > MARGIN:
            expected = False
            misses += 1
        else:
            continue
        assert p.collides(shape) is expected and shape.collides(p) is expected
    assert hits > 10 and misses > 10


def test_cuboid_and_polygon_pairs_against_float64_intersection():
    rng = np.random.default_rng(5)
    hits = misses = 0
    for _ in range(200):
        p = random_polygon(rng)
        w = corners3(p)
        axes = np.linalg.qr(rng.normal(size=(3, 3)))[0].T
        half = rng.uniform(0.1, 0.8, size=3)
        box = Cuboid(rng.normal(size=3), axes.tolist(), half.tolist())
        bc = vec(box.center)
        baxes, bhalf = np.array(box.axes), np.array(box.half_extents)
        other = random_polygon(rng)
        wo = corners3(other)
        for shape, inner, outer in (
                (box, box_set(bc, baxes, bhalf - 1e-3), box_set(bc, baxes, bhalf)),
                (other, polygon_set(shrunk(wo)), polygon_set(wo))):
            target = polygon_set(shrunk(w)) if shape is other else polygon_set(w)
            if set_distance(target, inner) < 1e-9:
                expected = True
                hits += 1
            elif set_distance(polygon_set(w), outer) > MARGIN:
                expected = False
                misses += 1
            else:
                continue
            assert p.collides(shape) is expected and shape.collides(p) is expected
    assert hits > 20 and misses > 20


def test_cylinder_and_polytope_contact_is_never_missed():
    """Both tests may report contact near edges and caps, never miss a true one, and reject clear misses."""
    rng = np.random.default_rng(9)
    checked = 0
    cube = polytope_box((-0.5, -0.5, -0.5), (0.5, 0.5, 0.5))
    for _ in range(200):
        p = random_polygon(rng)
        w = corners3(p)
        p1, d = rng.normal(size=(2, 3))
        length = np.linalg.norm(d)
        r = float(f32(rng.uniform(0.05, 0.5)))
        cyl = Cylinder(p1, p1 + d, r)
        inner_r = min(r, length / 2) * 0.9
        u = d / length
        core = line_set(p1 + inner_r * u, d - 2 * inner_r * u, 0, 1)  # a capsule inside the cylinder
        if set_distance(polygon_set(w), core) < inner_r - MARGIN:
            assert cyl.collides(p) and p.collides(cyl)
            checked += 1
        elif set_distance(polygon_set(w), line_set(p1, d, 0, 1)) > r + MARGIN:  # the enclosing capsule misses
            assert not cyl.collides(p) and not p.collides(cyl)
            checked += 1
        cube_set = box_set((0, 0, 0), np.eye(3), [0.5 - 1e-3] * 3)
        if set_distance(polygon_set(w), cube_set) < 1e-9:
            assert cube.collides(p) and p.collides(cube)
            checked += 1
    assert checked > 150


def test_polytope_separated_along_a_face_or_the_polygon_plane():
    rng = np.random.default_rng(13)
    cube = polytope_box((-0.5, -0.5, -0.5), (0.5, 0.5, 0.5))
    corners = np.array(cube.vertices)
    checked = 0
    for _ in range(200):
        p = random_polygon(rng, size=0.6)
        w = corners3(p)
        n = vec(p.normal)
        level = n @ vec(p.center)
        apart_face = any((w @ np.array(m)).min() > dd + MARGIN for m, dd in cube.planes)
        apart_plane = level > (corners @ n).max() + MARGIN or level < (corners @ n).min() - MARGIN
        if apart_face or apart_plane:
            assert not cube.collides(p) and not p.collides(cube)
            checked += 1
    assert checked > 50


# ---- moves and bounds --------------------------------------------------------------------------------------

def test_moves():
    p = ConvexPolygon((1, 0, 0), (0, 0, 1), SQUARE)
    t = p.translated((1, 2, 3))
    assert t.center == Vec3(2, 2, 3) and t.vertices_2d == p.vertices_2d
    assert corners3(t).tolist() == (corners3(p) + [1, 2, 3]).tolist()

    s = p.scaled(2)
    assert s.center == Vec3(1, 0, 0) and s.vertices_2d == [[2 * x, 2 * y] for x, y in p.vertices_2d]
    assert state_of(s)["bounding_radius"] == float(f32(math.sqrt(2)))
    assert s.collides(Sphere((1.9, 0, 0), 0.01)) and not p.collides(Sphere((1.9, 0, 0), 0.01))

    # rotations turn the polygon about the origin; its 2-D data stays
    m = Mat3.from_rotation_z(math.pi / 2)
    for r in (p.rotated_mat(m), p.rotated_quat(Quat.from_rotation_z(math.pi / 2)),
              p.transformed(Affine3.from_mat3_translation(m, Vec3(0, 0, 0)))):
        assert r.center.abs_diff_eq(Vec3(0, 1, 0), 1e-6) and r.vertices_2d == p.vertices_2d
        assert r.u_axis.abs_diff_eq(Vec3(0, -1, 0), 1e-6) and r.normal.abs_diff_eq(Vec3(0, 0, 1), 1e-6)
        assert np.allclose(corners3(r), corners3(p) @ np.array(m.to_cols_array()).reshape(3, 3), atol=1e-6)
        assert r.collides(Sphere((0, 1.45, 0), 0.01)) and not r.collides(Sphere((1, 0, 0), 0.01))
    tilted = p.rotated_mat(Mat3.from_rotation_x(math.pi / 2))
    assert tilted.normal.abs_diff_eq(Vec3(0, -1, 0), 1e-6)
    a = p.transformed(Affine3.from_translation(Vec3(0, 0, 5)))
    assert a.center == Vec3(1, 0, 5) and corners3(a).tolist() == (corners3(p) + [0, 0, 5]).tolist()
    # a non-uniform linear part: axes and normal are mapped, not renormalised
    stretched = p.transformed(Affine3.from_scale(Vec3(3, 1, 1)))
    assert stretched.u_axis == Vec3(-3, 0, 0) and stretched.center == Vec3(3, 0, 0)


def test_bounds():
    p = ConvexPolygon((1, 2, 3), (0, 0, 1), SQUARE)
    box = p.obb()
    r = float(f32(math.sqrt(0.5)))
    assert box.center == Vec3(1, 2, 3) and box.half_extents == [r, r, 0]
    assert box.axes == [[-1, 0, 0], [0, 1, 0], [0, 0, 1]] and box.axis_aligned
    assert p.broadphase().abs_diff_eq(Sphere((1, 2, 3), r), 0)
    assert p.aabb().abs_diff_eq(Cuboid((1, 2, 3), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (0.5, 0.5, 0)), 0)

    rng = np.random.default_rng(17)
    for _ in range(10):
        q = random_polygon(rng)
        w = corners3(q).astype(f32)
        lo, hi = w.min(axis=0), w.max(axis=0)
        a = q.aabb()
        assert vec(a.center).tolist() == ((lo + hi) * f32(0.5)).astype(float).tolist()
        assert a.half_extents == ((hi - lo) * f32(0.5)).astype(float).tolist() and a.axis_aligned
        o = q.obb()
        assert not o.axis_aligned and o.axes == [list(vec(q.u_axis)), list(vec(q.v_axis)), list(vec(q.normal))]


# ---- pickle state ------------------------------------------------------------------------------------------

def emit(value):
    """The writer's encoding of plain data: BINFLOAT floats, MARK/TUPLE tuples, list and dict batches."""
    if isinstance(value, float):
        return b"G" + struct.pack(">d", value)
    if isinstance(value, tuple):
        return b"(" + b"".join(map(emit, value)) + b"t"
    if isinstance(value, list):
        return b"]" + (b"(" + b"".join(map(emit, value)) + b"e" if value else b"")
    if isinstance(value, dict):
        return b"}(" + b"".join(b"X" + struct.pack("<I", len(k)) + k.encode() + emit(v)
                                for k, v in value.items()) + b"u"
    raise TypeError(type(value))


def test_state_bytes_and_round_trip():
    p = ConvexPolygon((1, 2, 3), (0, 0, 1), [(1, 1), (1, -1), (-1, -1), (-1, 1)])
    state = p.__getnewargs_ex__()[1]["__pickle_state__"]
    data = pickle.loads(state)
    assert state == b"\x80\x03" + emit(data) + b"."
    assert data == {
        "center": (1, 2, 3), "normal": (0, 0, 1), "u_axis": (-1, 0, 0), "v_axis": (0, 1, 0),
        "vertices_2d": [(-1, 1), (-1, -1), (1, -1), (1, 1)],
        "vertices_3d": [(2, 3, 3), (2, 1, 3), (0, 1, 3), (0, 3, 3)],
        "edge_normals_2d": [(-1, 0), (0, -1), (1, 0), (0, 1)],
        "edge_offsets_2d": [1, 1, 1, 1],
        "bounding_radius": float(f32(math.sqrt(2))),
    }
    # Python's own pickle round trip gives the same state bytes
    back = pickle.loads(pickle.dumps(p))
    assert type(back) is ConvexPolygon and back.__getnewargs_ex__()[1]["__pickle_state__"] == state
    empty = ConvexPolygon((0, 0, 0), (0, 0, 1), [])
    assert pickle.loads(empty.__getnewargs_ex__()[1]["__pickle_state__"])["vertices_2d"] == []
    assert ConvexPolygon(center=(9, 9, 9), __pickle_state__=state).abs_diff_eq(p, 0)


def test_state_is_restored_as_stored():
    p = square()
    data = state_of(p)
    # cached fields are taken from the state, never re-derived: a bigger radius shows in the broadphase
    odd = dict(data, bounding_radius=5.0)
    q = ConvexPolygon(__pickle_state__=pickle.dumps(odd, protocol=3))
    assert state_of(q) == odd and q.broadphase().radius == 5.0
    # lists of differing lengths load and are read only within their own lengths
    ragged = dict(data, vertices_3d=data["vertices_3d"][:1], edge_offsets_2d=[], edge_normals_2d=data[
        "edge_normals_2d"][:2])
    r = ConvexPolygon(__pickle_state__=pickle.dumps(ragged, protocol=3))
    for other in (Sphere((0, 0, 0), 1), Capsule((0, 0, -1), (0, 0, 1), 0.1), Cylinder((0, 0, -1), (0, 0, 1), 0.1),
                  Cuboid((0, 0, 0), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (1, 1, 1)), square(), Line((0, 0, 1),
                  (0, 0, 1)), Plane((0, 0, 1), 0), polytope_box((-1, -1, -1), (1, 1, 1))):
        assert r.collides(other) is other.collides(r)
    r.stretch((0, 0, 1)), r.stretch((1, 0, 0)), r.aabb(), r.scaled(2), r.translated((1, 0, 0))
    # sequence form and the failure texts
    seq = tuple(data[k] for k in data)
    assert ConvexPolygon(__pickle_state__=pickle.dumps(seq, protocol=3)).abs_diff_eq(p, 0)
    for bad, text in ((seq[:8], "invalid length 8, expected struct ConvexPolygon with 9 elements"),
                      (dict(data, vertices_2d=[(1,)]), "invalid length 1, expected an array of length 2"),
                      ({k: v for k, v in data.items() if k != "u_axis"}, "missing field `u_axis`"),
                      (dict(data, edge_offsets_2d=1.0), "expected a sequence")):
        with pytest.raises(ValueError, match="^pickle decode failed: decoding error: .*" + text):
            ConvexPolygon(__pickle_state__=pickle.dumps(bad, protocol=3))
