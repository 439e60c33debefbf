"""Stretch of the primitives and of polytopes: the exact pieces, and a sweep oracle.

The sweep oracle takes random shapes and translations: points sampled inside the shape, moved to a
random position along the translation, must lie in the union of the returned pieces (probed with a
tiny sphere), and a probe far outside the sweep must touch none of them.
"""
import math
import pickle

import numpy as np
import pytest
from scipy.spatial import ConvexHull

import tarnwick as tw

f32 = np.float32


def state(shape):
    return pickle.loads(shape.__getnewargs_ex__()[1]["__pickle_state__"])


def unit(v):
    v = np.asarray(v, float)
    return v / np.linalg.norm(v)


# ---------------------------------------------------------------------------------------------
# exact pieces


def test_sphere():
    c = (1, 2, 3)
    [same] = tw.Sphere(c, 1).stretch((0, 0, 0))
    assert type(same) is tw.Sphere and same.abs_diff_eq(tw.Sphere(c, 1), 0)
    [cap] = tw.Sphere(c, 1).stretch((0, 0, 2))
    assert type(cap) is tw.Capsule and list(cap.p2) == [1, 2, 5] and cap.radius == 1
    assert state(cap)["z_aligned"] is True
    # an underflowing, infinite or NaN translation keeps the sphere; a short one does not
    for t in [(1e-30, 0, 0), (math.inf, 0, 0), (math.nan, 0, 0)]:
        assert type(tw.Sphere(c, 1).stretch(t)[0]) is tw.Sphere
    assert type(tw.Sphere(c, 1).stretch((1e-4, 0, 0))[0]) is tw.Capsule


@pytest.mark.parametrize("cls", [tw.Capsule, tw.Cylinder])
def test_axis_shapes_along_their_axis(cls):
    s = cls((0, 0, 0), (0, 0, 2), 1)
    [back] = s.stretch((0, 0, -5))
    assert type(back) is cls and list(back.p1) == [0, 0, -5] and list(back.p2) == [0, 0, 2]
    [fwd] = s.stretch((0, 0, 5))
    assert list(fwd.p1) == [0, 0, 0] and list(fwd.p2) == [0, 0, 7]
    # a zero-length axis is parallel to every translation; a zero-length cylinder answers as a ball, so it
    # sweeps as the capsule that covers that ball at both ends
    [along] = cls((1, 1, 1), (1, 1, 1), 0.5).stretch((3, 0, 0))
    assert type(along) is tw.Capsule and list(along.p1) == [1, 1, 1] and list(along.p2) == [4, 1, 1]


@pytest.mark.parametrize("cls", [tw.Capsule, tw.Cylinder])
def test_axis_shapes_sideways(cls):
    p1, p2, r, t = np.array([0.0, 0, 0]), np.array([0.0, 0, 2]), 0.5, np.array([3.0, 1, 0])
    pieces = cls(tuple(p1), tuple(p2), r).stretch(tuple(t))
    assert [type(x) for x in pieces] == [tw.Capsule] * 4 + [tw.ConvexPolytope]
    ends = [(p1, p2), (p1 + t, p2 + t), (p1, p1 + t), (p2, p2 + t)]
    for cap, (a, b) in zip(pieces, ends):
        assert list(cap.p1) == list(a) and list(cap.p2) == list(b) and cap.radius == r
    slab = pieces[4]
    n = unit(np.cross(p2 - p1, t))
    m, q = unit(np.cross(n, p2 - p1)), unit(np.cross(n, t))
    corners = [c + s * r * n for c in (p1, p2, p1 + t, p2 + t) for s in (1, -1)]
    np.testing.assert_allclose(slab.vertices, corners, atol=1e-6)
    normals = [n, -n, m, -m, q, -q]
    np.testing.assert_allclose([x for x, _ in slab.planes], normals, atol=1e-6)
    np.testing.assert_allclose([d for _, d in slab.planes], [max(np.dot(corners, x)) for x in normals], atol=1e-6)
    box = slab.obb()
    axes = np.array([unit(p2 - p1), m, n])
    np.testing.assert_allclose(box.axes, axes, atol=1e-6)
    np.testing.assert_allclose(list(box.center), p1 + (p2 - p1) / 2 + t / 2, atol=1e-6)
    proj = np.dot(corners, axes.T)
    np.testing.assert_allclose(box.half_extents, (proj.max(0) - proj.min(0)) / 2, atol=1e-6)


def test_cuboid():
    [grown] = tw.Cuboid.from_aabb((0, 0, 0), (1, 1, 1)).stretch((2, 0, 0))
    assert type(grown) is tw.Cuboid and grown.axis_aligned
    assert list(grown.center) == [1.5, 0.5, 0.5] and grown.half_extents == [1.5, 0.5, 0.5]
    # parallel to the second axis, backwards: that extent grows by half the distance
    [b] = tw.Cuboid.from_aabb((0, 0, 0), (1, 1, 1)).stretch((0, -4, 0))
    assert list(b.center) == [0.5, -1.5, 0.5] and b.half_extents == [0.5, 2.5, 0.5]

    c, h, t = np.array([1.0, 2, 3]), np.array([0.5, 1.0, 2.0]), np.array([1.0, 1, 1])
    [p] = tw.Cuboid.from_aabb(tuple(c - h), tuple(c + h)).stretch(tuple(t))
    assert type(p) is tw.ConvexPolytope and len(p.vertices) == 16 and len(p.planes) == 12
    corners = [c + np.array([sx, sy, sz]) * h for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
    np.testing.assert_allclose(p.vertices, [v + k * t for v in corners for k in (0, 1)], atol=1e-6)
    e = np.eye(3)
    normals = [x for k in range(3) for x in (e[k], -e[k], unit(np.cross(e[k], t)), -unit(np.cross(e[k], t)))]
    np.testing.assert_allclose([n for n, _ in p.planes], normals, atol=1e-6)
    np.testing.assert_allclose([d for _, d in p.planes], [max(np.dot(p.vertices, n)) for n in normals], atol=1e-6)
    assert list(p.obb().center) == list(c + t / 2) and p.obb().half_extents == list(h + 0.5)
    # a translation in the plane of two axes spans the third axis' faces again; the box keeps both copies
    [flat] = tw.Cuboid.from_aabb((0, 0, 0), (1, 1, 1)).stretch((1, 1, 0))
    assert [n for n, _ in flat.planes[2:4]] == [[0, 0, 1], [0, 0, -1]]
    assert flat.planes[2:4] == flat.planes[8:10] and len(flat.planes) == 12


def test_plane():
    [p] = tw.Plane(normal=(0, 0, 1), d=0).stretch((0, 0, 3))
    assert type(p) is tw.Plane and p.d == 3 and list(p.normal) == [0, 0, 1]
    assert tw.Plane(normal=(0, 0, 1), d=0).stretch((0, 0, -3))[0].d == 0


def test_line_like():
    [poly] = tw.LineSegment((0, 0, 0), (1, 0, 0)).stretch((0, 1, 0))
    assert type(poly) is tw.ConvexPolygon
    assert list(poly.normal) == [0, 0, 1] and list(poly.center) == [0.5, 0.5, 0]
    assert sorted(map(tuple, poly.vertices_2d)) == [(-0.5, -0.5), (-0.5, 0.5), (0.5, -0.5), (0.5, 0.5)]
    [seg] = tw.LineSegment((0, 0, 0), (1, 0, 0)).stretch((-3, 0, 0))
    assert type(seg) is tw.LineSegment and list(seg.p1) == [-3, 0, 0] and list(seg.p2) == [1, 0, 0]
    [seg] = tw.LineSegment((0, 0, 0), (1, 0, 0)).stretch((2, 0, 0))
    assert list(seg.p1) == [0, 0, 0] and list(seg.p2) == [3, 0, 0]

    [ray] = tw.Ray((1, 0, 0), (0, 0, 2)).stretch((0, 0, -1))
    assert type(ray) is tw.Ray and list(ray.origin) == [1, 0, -1] and list(ray.dir) == [0, 0, 2]
    [ray] = tw.Ray((1, 0, 0), (0, 0, 2)).stretch((0, 0, 1))
    assert list(ray.origin) == [1, 0, 0]
    [strip] = tw.Ray((0, 0, 0), (2, 0, 0)).stretch((0, 1, 0))
    far = float(f32(1e12))
    # anchored at the ray's origin, the first axis along the ray
    assert type(strip) is tw.ConvexPolygon and list(strip.center) == [0, 0, 0] and list(strip.u_axis) == [1, 0, 0]
    assert sorted(x for x, _ in strip.vertices_2d) == [0, 0, far, far]
    assert strip.collides(tw.Sphere((3, 0.5, 0), 1e-3)) and not strip.collides(tw.Sphere((3, 1.5, 0), 1e-3))

    line = tw.Line((1, 2, 3), (0, 1, 0))
    [same] = line.stretch((0, -7, 0))
    assert type(same) is tw.Line and same.abs_diff_eq(line, 0)
    [strip] = line.stretch((0, 0, 2))
    assert list(strip.normal) == [1, 0, 0] and list(strip.center) == [1, 2, 3]
    # the first axis runs along the line, the second across it to the translate at -2
    assert list(strip.u_axis) == [0, 1, 0] and sorted(abs(x) for x, _ in strip.vertices_2d) == [far] * 4
    assert sorted(y for _, y in strip.vertices_2d) == [-2, -2, 0, 0]
    # a zero direction takes the parallel branch
    assert type(tw.Ray((0, 0, 0), (0, 0, 0)).stretch((1, 0, 0))[0]) is tw.Ray


# ---------------------------------------------------------------------------------------------
# sweep oracle


def ball(rng, n):
    u = rng.normal(size=(n, 3))
    return u / np.linalg.norm(u, axis=1)[:, None] * rng.uniform(0, 1, size=(n, 1)) ** (1 / 3)


def random_shape(kind, rng):
    """(shape, sampler of interior points, centre, bounding radius)."""
    c = rng.normal(size=3)
    if kind == "sphere":
        r = rng.uniform(0.2, 1.5)
        return tw.Sphere(tuple(c), r), lambda n: c + 0.95 * r * ball(rng, n), c, r
    if kind in ("capsule", "cylinder"):
        d, r = rng.normal(size=3) * 1.5, rng.uniform(0.2, 1.0)
        shape = (tw.Capsule if kind == "capsule" else tw.Cylinder)(tuple(c), tuple(c + d), r)

        def sample(n):
            s = rng.uniform(0.02, 0.98, size=(n, 1))
            off = ball(rng, n) * 0.95 * r
            if kind == "cylinder":  # keep the offset across the axis
                u = unit(d)
                off = off - (off @ u)[:, None] * u
            return c + s * d + off

        return shape, sample, c + d / 2, np.linalg.norm(d) / 2 + r
    if kind == "cuboid":
        q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
        h = rng.uniform(0.2, 1.5, size=3)
        shape = tw.Cuboid(tuple(c), [tuple(q[:, k]) for k in range(3)], tuple(h))
        return shape, lambda n: c + (rng.uniform(-0.95, 0.95, size=(n, 3)) * h) @ q.T, c, np.linalg.norm(h)
    if kind == "segment":
        d = rng.normal(size=3) * 2
        shape = tw.LineSegment(tuple(c), tuple(c + d))
        return shape, lambda n: c + rng.uniform(0, 1, size=(n, 1)) * d, c + d / 2, np.linalg.norm(d) / 2
    if kind == "polytope":
        pts = c + rng.normal(size=(10, 3))
        hull = ConvexHull(pts)
        eqs = np.unique(np.round(hull.equations, 9), axis=0)
        verts = pts[hull.vertices]
        shape = tw.ConvexPolytope([(tuple(e[:3]), -e[3]) for e in eqs], [tuple(v) for v in verts])
        centre = verts.mean(axis=0)

        def sample(n):
            w = rng.dirichlet(np.ones(len(verts)), size=n)
            return centre + 0.95 * (w @ verts - centre)

        return shape, sample, centre, np.max(np.linalg.norm(verts - centre, axis=1))
    raise ValueError(kind)


@pytest.mark.parametrize("kind", ["sphere", "capsule", "cylinder", "cuboid", "segment", "polytope"])
def test_sweep_covers_the_moving_shape_and_nothing_far(kind):
    rng = np.random.default_rng(["sphere", "capsule", "cylinder", "cuboid", "segment", "polytope"].index(kind))
    for trial in range(40):
        shape, sample, centre, radius = random_shape(kind, rng)
        # every fourth translation runs along a box axis or the shape's own axis
        t = rng.normal(size=3) * rng.uniform(0.5, 4)
        if trial % 4 == 0 and kind in ("capsule", "cylinder", "segment"):
            t = (np.array(shape.p2) - np.array(shape.p1)) * rng.uniform(-2, 2)
        elif trial % 4 == 0 and kind == "cuboid":
            t = np.array(shape.axes[trial % 3]) * rng.uniform(-3, 3)
        pieces = shape.stretch(tuple(t))
        pts = sample(30) + rng.uniform(0, 1, size=(30, 1)) * t
        for p in pts:
            probe = tw.Sphere(tuple(p), 1e-4)
            assert any(probe.collides(x) for x in pieces), (kind, trial, p, pieces)
        reach = radius + np.linalg.norm(t) / 2
        for u in rng.normal(size=(10, 3)):
            far = tw.Sphere(tuple(centre + t / 2 + unit(u) * (2 * reach + 1)), 0.5)
            assert not any(far.collides(x) for x in pieces), (kind, trial)


def test_plane_sweep_covers_the_moving_half_space():
    rng = np.random.default_rng(9)
    for _ in range(50):
        n, d, t = unit(rng.normal(size=3)), rng.normal(), rng.normal(size=3) * 3
        [swept] = tw.Plane(tuple(n), d).stretch(tuple(t))
        x = rng.normal(size=3) * 3
        x -= (x @ n - d + 0.01) * n  # just inside
        assert swept.collides(tw.Sphere(tuple(x + rng.uniform(0, 1) * t), 1e-4))
        assert not swept.collides(tw.Sphere(tuple(x + max(t @ n, 0) * n + 0.05 * n), 1e-4))
