"""Behavioural tests for sphere sets, point clouds and the compound collider.

The reference answers here are computed independently in numpy (brute force
over every point or every member) and compared with what the native objects
report.  Random inputs are seeded and cases that land within a hair of an
exact contact are skipped, so single-precision rounding never decides a test.
"""

import math
import pickle

import numpy as np
import pytest

from tests.helpers import notes, state_of
from tarnwick import (
    Affine3,
    Capsule,
    Collider,
    ConvexPolygon,
    ConvexPolytope,
    Cuboid,
    Cylinder,
    Line,
    LineSegment,
    Mat3,
    Plane,
    Pointcloud,
    Quat,
    Ray,
    Sphere,
    SphereCollection,
    Vec3,
)

F32 = np.float32
NAN_BITS = 0x7FC00000
INF = math.inf
EPS = 1.1920929e-7
CONSTRUCT_MSG = "index type I must be able to support all points in CAPT during construction: "


# --------------------------------------------------------------------------
# helpers
# --------------------------------------------------------------------------


def raw(obj):
    return obj.__getnewargs_ex__()[1]["__pickle_state__"]


def dump(data):
    return pickle.dumps(data, protocol=3)


def f32(x):
    return np.asarray(x, dtype=np.float64).astype(np.float32).astype(np.float64)


def vec(v):
    return np.array([v[0], v[1], v[2]], dtype=np.float64)


def is_nan_bits(x):
    return int(np.array([x], dtype=np.float32).view(np.uint32)[0]) == NAN_BITS


def rot(rng):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    if np.linalg.det(q) < 0:
        q[:, 0] = -q[:, 0]
    return f32(q)


def internal_failure(excinfo_value):
    """The internal failure type sits outside the Exception hierarchy."""
    t = type(excinfo_value)
    return t.__name__ == "InternalFailure" and not issubclass(t, Exception)


def raises_internal(fn):
    try:
        fn()
    except Exception as e:  # noqa: BLE001 - must not land here
        pytest.fail(f"internal failure surfaced as an ordinary Exception: {type(e).__name__}: {e}")
    except BaseException as e:  # noqa: BLE001
        assert internal_failure(e), type(e)
        return str(e.args[0]) if e.args else str(e)
    pytest.fail("no exception raised")



# ---- per-point reference tests: margin <= 0 means the point sphere touches


def inv_len2(d):
    n = float(d @ d)
    return 1.0 / n if n > EPS else 0.0


def m_sphere(Q, pr, c, r):
    return ((Q - c) ** 2).sum(1) - (r + pr) ** 2


def m_capsule(Q, pr, p, d, r):
    t = np.clip(((Q - p) @ d) * inv_len2(d), 0, 1)
    return ((Q - (p + t[:, None] * d)) ** 2).sum(1) - (r + pr) ** 2


def m_cylinder(Q, pr, p, d, r):
    v = Q - p
    t = (v @ d) * inv_len2(d)
    radial2 = ((v - t[:, None] * d) ** 2).sum(1)
    axial2 = float(d @ d) * (t - np.clip(t, 0, 1)) ** 2
    e = np.where(radial2 <= r * r, 0.0, (np.sqrt(radial2) - r) ** 2)
    return axial2 + e - pr * pr


def m_cuboid(Q, pr, c, axes, h):
    g = np.maximum(np.abs((Q - c) @ axes.T) - h, 0)
    return (g ** 2).sum(1) - pr * pr


def m_polytope(Q, pr, planes):
    return np.max(np.stack([Q @ n - d - pr for n, d in planes]), axis=0)


def m_plane(Q, pr, n, d):
    return Q @ n - d - pr


def m_line(Q, pr, o, d, lo=-INF, hi=INF):
    t = ((Q - o) @ d) * inv_len2(d)
    t = np.clip(t, lo, hi)
    return ((Q - (o + t[:, None] * d)) ** 2).sum(1) - pr * pr


def seg_dist2_2d(P, a, b):
    e = b - a
    ee = float(e @ e)
    t = np.clip(((P - a) @ e) / ee, 0, 1) if ee > EPS else np.zeros(len(P))
    return ((P - (a + t[:, None] * e)) ** 2).sum(1)


def m_polygon(Q, pr, poly):
    c, n, u, v = (vec(poly.center), vec(poly.normal), vec(poly.u_axis), vec(poly.v_axis))
    verts = np.array(poly.vertices_2d, dtype=np.float64)
    d = Q - c
    h = d @ n
    ab = np.stack([d @ u, d @ v], 1)
    k = len(verts)
    outside = np.zeros(len(Q), dtype=bool)
    edge = np.full(len(Q), np.inf)
    for i in range(k):
        a, b = verts[i], verts[(i + 1) % k]
        e = b - a
        nrm = np.array([e[1], -e[0]]) / np.hypot(*e)
        outside |= ab @ nrm > nrm @ a + 1e-6
        edge = np.minimum(edge, seg_dist2_2d(ab, a, b))
    return h * h + np.where(outside, edge, 0.0) - pr * pr


def reference(shape, Q, pr):
    """Brute-force margins of every point sphere against one shape."""
    if isinstance(shape, Sphere):
        return m_sphere(Q, pr, vec(shape.center), shape.radius)
    if isinstance(shape, Capsule):
        p = vec(shape.p1)
        return m_capsule(Q, pr, p, vec(shape.p2) - p, shape.radius)
    if isinstance(shape, Cylinder):
        p = vec(shape.p1)
        return m_cylinder(Q, pr, p, vec(shape.p2) - p, shape.radius)
    if isinstance(shape, Cuboid):
        return m_cuboid(Q, pr, vec(shape.center), np.array(shape.axes), np.array(shape.half_extents))
    if isinstance(shape, ConvexPolytope):
        return m_polytope(Q, pr, [(np.array(n), d) for n, d in shape.planes])
    if isinstance(shape, ConvexPolygon):
        return m_polygon(Q, pr, shape)
    if isinstance(shape, Plane):
        return m_plane(Q, pr, vec(shape.normal), shape.d)
    if isinstance(shape, Line):
        return m_line(Q, pr, vec(shape.origin), vec(shape.dir))
    if isinstance(shape, Ray):
        return m_line(Q, pr, vec(shape.origin), vec(shape.dir), 0.0)
    if isinstance(shape, LineSegment):
        a = vec(shape.p1)
        return m_line(Q, pr, a, vec(shape.p2) - a, 0.0, 1.0)
    raise AssertionError(shape)


def verdict(margins, tol=1e-4):
    """(hit, clear): clear is False when the nearest point is within tol of contact."""
    m = float(np.min(margins)) if len(margins) else INF
    return m <= 0, abs(m) > tol


# ---- random shapes (all inputs pre-rounded to single precision)


def rnd(rng, lo, hi, n=3):
    return f32(rng.uniform(lo, hi, n))


def box_planes(c, R, h):
    planes = []
    for k in range(3):
        a = R[:, k]
        planes.append((tuple(a), float(f32(a @ c + h[k]))))
        planes.append((tuple(-a), float(f32(-a @ c + h[k]))))
    return planes


def random_shape(kind, rng, spread=1.2):
    c = rnd(rng, -spread, spread)
    if kind == "sphere":
        return Sphere(tuple(c), float(f32(rng.uniform(0.02, 0.3))))
    if kind in ("capsule", "cylinder"):
        d = rnd(rng, -0.6, 0.6)
        cls = Capsule if kind == "capsule" else Cylinder
        return cls(tuple(c), tuple(f32(c + d)), float(f32(rng.uniform(0.02, 0.25))))
    if kind in ("cuboid", "polytope"):
        R = rot(rng)
        h = rnd(rng, 0.05, 0.4)
        if kind == "cuboid":
            return Cuboid(tuple(c), [tuple(R[:, k]) for k in range(3)], tuple(h))
        corners = [tuple(f32(c + R @ (np.array(s) * h))) for s in np.ndindex(2, 2, 2) for s in [np.array(s) * 2 - 1]]
        return ConvexPolytope(box_planes(c, R, h), corners)
    if kind == "polygon":
        n = rng.normal(size=3)
        n = f32(n / np.linalg.norm(n))
        k = int(rng.integers(3, 7))
        ang = np.sort(rng.uniform(0, 2 * np.pi, k))
        rad = rng.uniform(0.1, 0.5)
        verts = [tuple(f32([rad * math.cos(a), rad * math.sin(a)])) for a in ang]
        return ConvexPolygon(tuple(c), tuple(n), verts)
    if kind == "segment":
        return LineSegment(tuple(c), tuple(f32(c + rnd(rng, -0.8, 0.8))))
    if kind in ("line", "ray"):
        cls = Line if kind == "line" else Ray
        return cls(tuple(c), tuple(rnd(rng, -1, 1)))
    if kind == "plane":
        n = rng.normal(size=3)
        return Plane(tuple(f32(n / np.linalg.norm(n))), float(f32(rng.uniform(-1.6, -0.6))))
    raise AssertionError(kind)


ALL_KINDS = ["sphere", "capsule", "cylinder", "cuboid", "polytope", "polygon", "segment", "line", "ray", "plane"]


# --------------------------------------------------------------------------
# SphereCollection
# --------------------------------------------------------------------------


def test_empty_collection_and_with_capacity():
    for c in (SphereCollection(), SphereCollection.with_capacity(100), SphereCollection.from_slice([])):
        assert c.len() == 0 and len(c) == 0 and c.is_empty()
        assert repr(c) == "SphereCollection(len=0)"
        assert c.any_collides_sphere(Sphere((0, 0, 0), 1e9)) is False
        assert state_of(c) == {"x": [], "y": [], "z": [], "r": [], "len": 0}


def test_state_bytes_of_a_large_set():
    import pickletools

    c = SphereCollection.from_slice([Sphere((i, 0, 0), 1) for i in range(1000)])
    data = raw(c)
    ops = [op.name for op, _, _ in pickletools.genops(data)]
    assert data[:2] == b"\x80\x03" and data[-1:] == b"."
    assert set(ops) <= {"PROTO", "EMPTY_DICT", "MARK", "BINUNICODE", "EMPTY_LIST", "BINFLOAT", "APPENDS",
                        "SETITEMS", "BININT", "STOP"}
    # each of the four arrays has 1008 slots: one full batch of 1000, then 8
    assert ops.count("APPENDS") == 8 and ops.count("BINFLOAT") == 4 * 1008
    st = pickle.loads(data)
    assert st["len"] == 1000 and len(st["r"]) == 1008 and all(is_nan_bits(r) for r in st["r"][1000:])
    assert list(st) == ["x", "y", "z", "r", "len"]
    cap = SphereCollection.with_capacity(64)
    cap.push(Sphere((0, 0, 0), 1))
    assert len(state_of(cap)["x"]) == 16


def test_push_grows_stride_by_sixteen_with_nan_padding():
    c = SphereCollection()
    assert c.push(Sphere((1, 2, 3), 0.5)) is None
    st = state_of(c)
    assert st["len"] == 1 and repr(c) == "SphereCollection(len=1)"
    assert st["x"] == [1.0] + [0.0] * 15 and st["y"] == [2.0] + [0.0] * 15 and st["z"] == [3.0] + [0.0] * 15
    assert st["r"][0] == 0.5 and all(is_nan_bits(r) for r in st["r"][1:]) and len(st["r"]) == 16
    for i in range(1, 17):
        c.push(Sphere((i, 0, 0), 1))
    st = state_of(c)
    assert st["len"] == 17 and all(len(st[k]) == 32 for k in "xyzr")
    assert all(is_nan_bits(r) for r in st["r"][17:])
    assert [c[i].center.x for i in range(17)] == [1.0] + [float(i) for i in range(1, 17)]

    full = SphereCollection.from_slice([Sphere((i, 0, 0), i) for i in range(16)])
    st = state_of(full)
    assert len(st["x"]) == 16 and st["r"] == [float(i) for i in range(16)]
    full.push(Sphere((9, 9, 9), 9))
    st = state_of(full)
    assert len(st["x"]) == 32 and st["r"][16] == 9.0 and all(is_nan_bits(r) for r in st["r"][17:])

    five = SphereCollection.from_slice([Sphere((i, -i, 2 * i), 0.25) for i in range(5)])
    st = state_of(five)
    assert st["len"] == 5 and len(st["z"]) == 16 and st["z"][:5] == [0.0, 2.0, 4.0, 6.0, 8.0]
    assert st["x"][5:] == [0.0] * 11 and all(is_nan_bits(r) for r in st["r"][5:])


def test_clear_keeps_stride_and_stale_centres():
    c = SphereCollection()
    for i in range(3):
        c.push(Sphere((i + 1, 10, 20), 2))
    assert c.clear() is None
    st = state_of(c)
    assert st["len"] == 0 and c.is_empty() and len(st["x"]) == 16
    assert all(is_nan_bits(r) for r in st["r"])
    assert st["x"][:3] == [1.0, 2.0, 3.0] and st["y"][:3] == [10.0] * 3
    assert c.any_collides_sphere(Sphere((1, 10, 20), 100)) is False
    c.push(Sphere((7, 7, 7), 1))
    st = state_of(c)
    assert len(st["x"]) == 16 and st["x"][:3] == [7.0, 2.0, 3.0] and st["r"][0] == 1.0
    assert all(is_nan_bits(r) for r in st["r"][1:])
    # the restored set keeps stride, stale centres and padding exactly
    back = pickle.loads(pickle.dumps(c))
    assert back.__getnewargs_ex__() == c.__getnewargs_ex__()


def test_indexing_and_get():
    c = SphereCollection.from_slice([Sphere((i, 0, 0), 0.5 + i) for i in range(3)])
    assert c[-1].center.x == 2.0 and c[-3].radius == 0.5 and c[1].radius == 1.5
    assert c.get(2).center.x == 2.0

    class Idx:
        def __index__(self):
            return 1

    assert c[Idx()].center.x == 1.0
    for bad in (3, -4, 100):
        with pytest.raises(IndexError, match=r"^SphereCollection index out of range(\n|$)"):
            c[bad]
    with pytest.raises(IndexError, match=r"^SphereCollection index out of range(\n|$)"):
        SphereCollection()[0]
    # beyond len, within and beyond the stride
    for bad in (3, 15, 16, 1000):
        with pytest.raises(IndexError, match=r"^SphereCollection index out of range(\n|$)"):
            c.get(bad)
    with pytest.raises(OverflowError):
        c.get(-1)
    with pytest.raises(OverflowError):
        SphereCollection.with_capacity(-1)
    with pytest.raises(TypeError):
        c[0:2]
    # returned spheres are independent copies
    s = c[0]
    c.clear()
    assert s.center.x == 0.0 and s.radius == 0.5


def test_sphere_overlap_rules():
    c = SphereCollection.from_slice([Sphere((0, 0, 0), 1)])
    assert c.any_collides_sphere(Sphere((3, 0, 0), 2))  # exactly touching
    assert not c.any_collides_sphere(Sphere((3.0001, 0, 0), 2))
    neg = SphereCollection.from_slice([Sphere((0, 0, 0), -1)])
    assert neg.any_collides_sphere(Sphere((2, 0, 0), 3))
    assert not neg.any_collides_sphere(Sphere((2.5, 0, 0), 3))
    assert not c.any_collides_sphere(Sphere((0, 0, 0), math.nan))
    nanset = SphereCollection.from_slice([Sphere((0, 0, 0), math.nan), Sphere((50, 0, 0), 1)])
    assert not nanset.any_collides_sphere(Sphere((0, 0, 0), 5))
    assert nanset.any_collides_sphere(Sphere((52, 0, 0), 1))
    # a duck-typed sphere works as query and as pushed item
    duck = type("S", (), {"center": (52, 0, 0), "radius": 1.0})()
    assert nanset.any_collides_sphere(duck)
    c.push(duck)
    assert c[1].center.x == 52.0


def test_overlap_matches_brute_force_over_many_blocks():
    rng = np.random.default_rng(5)
    cs = f32(rng.uniform(-5, 5, (70, 3)))
    rs = f32(rng.uniform(0.1, 0.6, 70))
    c = SphereCollection.from_slice([Sphere(tuple(p), float(r)) for p, r in zip(cs, rs)])
    checked = 0
    for _ in range(300):
        q = rnd(rng, -5.5, 5.5)
        r = float(f32(rng.uniform(0.05, 0.5)))
        m = np.sqrt(((cs - q) ** 2).sum(1)) - (rs + r)
        if np.min(np.abs(m)) < 1e-4:
            continue
        checked += 1
        assert c.any_collides_sphere(Sphere(tuple(q), r)) == bool(np.any(m <= 0))
    assert checked > 250


def test_collection_argument_errors(add_note_supported):
    c = SphereCollection()
    with pytest.raises(AttributeError) as ei:
        c.push(5)
    if add_note_supported:
        assert "while processing 'sphere'" in notes(ei.value)
    with pytest.raises(AttributeError):
        c.any_collides_sphere(Capsule((0, 0, 0), (1, 0, 0), 1))
    with pytest.raises(TypeError):
        SphereCollection.from_slice("abc")
    with pytest.raises(TypeError):
        SphereCollection.from_slice(5)
    with pytest.raises(TypeError):
        c.abs_diff_eq([Sphere((0, 0, 0), 1)], 0.1)
    assert c.is_empty()


def test_collection_abs_diff_eq():
    spheres = [Sphere((i, 1, 2), 0.5) for i in range(5)]
    a = SphereCollection.from_slice(spheres)
    b = SphereCollection()
    for s in spheres:
        b.push(s)
    b.push(Sphere((0, 0, 0), 1))
    assert not a.abs_diff_eq(b, 1.0)  # lengths differ
    c = SphereCollection.with_capacity(64)
    for s in spheres:
        c.push(s)
    assert a.abs_diff_eq(c, 0.0)
    d = SphereCollection.from_slice(spheres[:4] + [Sphere((4, 1, 2.25), 0.5)])
    assert d.abs_diff_eq(a, 0.25) and not d.abs_diff_eq(a, 0.24)
    n = SphereCollection.from_slice(spheres[:4] + [Sphere((4, 1, 2), math.nan)])
    assert not n.abs_diff_eq(n, INF)
    assert SphereCollection().abs_diff_eq(SphereCollection.with_capacity(3), -1.0)


def test_collection_access_flag_with_reentrant_arguments():
    c = SphereCollection.from_slice([Sphere((0, 0, 0), 1)])
    seen = []

    class ReadsDuringPush:
        @property
        def center(self):
            seen.append("center")
            c.len()
            return (0, 0, 0)

        radius = 1.0

    with pytest.raises(RuntimeError, match=r"^Already mutably borrowed(\n|$)"):
        c.push(ReadsDuringPush())
    assert seen == ["center"] and len(c) == 1

    class PushesDuringQuery:
        center = (0, 0, 0)

        @property
        def radius(self):
            c.push(Sphere((5, 5, 5), 1))
            return 1.0

    with pytest.raises(RuntimeError, match=r"^Already borrowed(\n|$)"):
        c.any_collides_sphere(PushesDuringQuery())

    class ClearsDuringPush:
        center = (0, 0, 0)

        @property
        def radius(self):
            c.clear()
            return 1.0

    with pytest.raises(RuntimeError, match=r"^Already borrowed(\n|$)"):
        c.push(ClearsDuringPush())
    assert len(c) == 1 and c[0].radius == 1.0
    # after the failures the flag is released again
    c.push(Sphere((1, 1, 1), 1))
    assert len(c) == 2


def test_collection_restore_rules():
    good = {"x": [1.0] + [0.0] * 15, "y": [0.0] * 16, "z": [0.0] * 16, "r": [2.0] + [math.nan] * 15, "len": 1}
    c = SphereCollection(__pickle_state__=dump(good))
    assert len(c) == 1 and c[0].radius == 2.0
    short_y = dict(good, y=[0.0] * 15)
    too_long = dict(good, len=17)
    for bad in (short_y, too_long, dict(good, r=[2.0])):
        with pytest.raises(ValueError, match=r"^pickle decode failed: "):
            SphereCollection(__pickle_state__=dump(bad))
    with pytest.raises(ValueError, match=r"missing field `len`"):
        SphereCollection(__pickle_state__=dump({"x": [], "y": [], "z": [], "r": []}))


# --------------------------------------------------------------------------
# Pointcloud construction
# --------------------------------------------------------------------------


def cloud_state(pc):
    return state_of(pc)


def test_pointcloud_constructor_errors(add_note_supported):
    with pytest.raises(ValueError, match=r"^Pointcloud requires points argument(\n|$)"):
        Pointcloud()
    with pytest.raises(ValueError, match=r"^Pointcloud requires points argument(\n|$)"):
        Pointcloud(None, (0.0, 1.0), 0.1)
    with pytest.raises(TypeError) as ei:
        Pointcloud("abc")
    if add_note_supported:
        assert "while processing 'points'" in notes(ei.value)
    with pytest.raises(TypeError, match=r"^'generator' object is not an instance of 'Sequence'") as ei:
        Pointcloud(p for p in [[0, 0, 0]])
    if add_note_supported:
        assert "while processing 'points'" in notes(ei.value)
    with pytest.raises(TypeError, match=r"^'int' object is not an instance of 'Sequence'"):
        Pointcloud(5)
    with pytest.raises(TypeError) as ei:
        Pointcloud([[0, 0, 0]], (0.0, "a"))
    if add_note_supported:
        assert "while processing 'r_range'" in notes(ei.value)
    with pytest.raises(TypeError) as ei:
        Pointcloud([[0, 0, 0]], point_radius="x")
    if add_note_supported:
        assert "while processing 'point_radius'" in notes(ei.value)
    with pytest.raises(Exception) as ei:
        Pointcloud([[0, 0, 0]], [0.0, 1.0])
    if add_note_supported:
        assert "while processing 'r_range'" in notes(ei.value)
    with pytest.raises(Exception):
        Pointcloud([[0, 0, 0]], (0.0, 1.0, 2.0))
    with pytest.raises(ValueError, match=r"expected a sequence of length 3 \(got 2\)"):
        Pointcloud([[0, 0, 0], [1, 2]])
    with pytest.raises(TypeError, match=r"Pointcloud.__new__\(\) takes from 0 to 3 positional arguments but 4 were given"):
        Pointcloud([[0, 0, 0]], (0.0, 1.0), 0.1, b"")


@pytest.mark.parametrize(
    "build",
    [
        lambda: Pointcloud([[0, 0, 0], [1, math.nan, 0]]),
        lambda: Pointcloud([[INF, 0, 0]], (0.0, 1.0), 0.1),
        lambda: Pointcloud.from_list([[0, 0, 0], [0, 0, -INF]], 0.1),
        lambda: Pointcloud.from_numpy(np.array([[0, 0, 0], [math.nan, 1, 1]])),
        lambda: Pointcloud.from_list([[1e39, 0, 0]], 0.1),  # overflows single precision
        lambda: Pointcloud.from_list([[1, 2, 3]], 0.1).scaled(math.nan),
        lambda: Pointcloud.from_list([[10, 2, 3]], 0.1).scaled(1e38),
    ],
)
def test_non_finite_points_raise_internal_failure(build):
    msg = raises_internal(build)
    assert msg == CONSTRUCT_MSG + "NonFinite"


def test_from_list_and_from_numpy_derive_r_range():
    st = cloud_state(Pointcloud.from_list([[3, 4, 0]], 0.5))
    assert st["r_range"] == (5.0, 5.5) and st["point_radius"] == 0.5 and st["inverse_transform"] is None
    st = cloud_state(Pointcloud.from_list([], 0.5))
    assert st["r_range"] == (0.0, 0.5)
    pts = [[0.1, 0.2, 0.3], [-3, 0, 4], [1, 1, 1], [0, 0, 0.05]]
    p = f32(pts)
    norms = np.sqrt((p[:, 0].astype(F32) ** 2 + p[:, 1].astype(F32) ** 2) + p[:, 2].astype(F32) ** 2).astype(F32)
    st = cloud_state(Pointcloud.from_list(pts, 0.25))
    assert st["r_range"] == (float(norms.min()), float(F32(norms.max()) + F32(0.25)))
    # from_numpy: default radius 0.033 in single precision, same derivation
    a = np.array(pts)
    sn = cloud_state(Pointcloud.from_numpy(a))
    assert sn["point_radius"] == float(F32(0.033))
    assert sn["r_range"] == (float(norms.min()), float(F32(norms.max()) + F32(0.033)))
    # integer arrays, nested lists and strided views are accepted
    ints = cloud_state(Pointcloud.from_numpy(np.array([[3, 4, 0], [0, 0, 1]], dtype=np.int64), 0.5))
    assert ints["r_range"] == (1.0, 5.5)
    wide = np.zeros((4, 6))
    wide[:, ::2] = a
    strided = raw(Pointcloud.from_numpy(wide[:, ::2], 0.25))
    assert strided == raw(Pointcloud.from_list(pts, 0.25))
    assert raw(Pointcloud.from_numpy(np.asfortranarray(a), 0.25)) == strided
    assert raw(Pointcloud.from_numpy(pts, 0.25)) == strided


def test_from_numpy_and_from_list_errors():
    for bad in (np.zeros((4, 2)), np.zeros((4, 4)), [[1, 2, 3, 4]], np.zeros((0, 2))):
        with pytest.raises(ValueError, match=r"^points must be \(N, 3\)(\n|$)"):
            Pointcloud.from_numpy(bad)
    with pytest.raises(Exception):
        Pointcloud.from_numpy(np.zeros(3))
    with pytest.raises(Exception):
        Pointcloud.from_numpy(np.zeros((2, 3, 1)))
    with pytest.raises(TypeError):
        Pointcloud.from_list("abc", 0.1)
    with pytest.raises(ValueError, match=r"expected a sequence of length 3 \(got 2\)"):
        Pointcloud.from_list([[1, 2]], 0.1)
    with pytest.raises(TypeError):
        Pointcloud.from_list([[0, 0, 0]])


def test_pointcloud_repr_and_protocol():
    pc = Pointcloud.from_list([[1, 2, 3]], 0.1)
    assert repr(pc) == "Pointcloud(...)" == repr(Pointcloud([]))
    assert Pointcloud.__text_signature__ == "(points=None, r_range=..., point_radius=0.0, *, __pickle_state__=None)"
    assert SphereCollection.__text_signature__ == "(*, __pickle_state__=None)" == Collider.__text_signature__
    assert Pointcloud.from_numpy.__text_signature__ == "(points, point_radius=0.033)"
    # r_range takes tuples and tuple subclasses; numpy rows are sequences too
    pair = type("Pair", (tuple,), {})
    assert raw(Pointcloud(np.eye(3), pair((0.0, 1.0)))) == raw(Pointcloud([[1, 0, 0], [0, 1, 0], [0, 0, 1]], (0.0, 1.0)))
    assert pc.__dict__ == {}
    args, kw = pc.__getnewargs_ex__()
    assert args == () and list(kw) == ["__pickle_state__"]


# ---- the point tree, checked against an independent construction


def ref_capt(points, r_min, r_max):
    pts = [tuple(F32(v) for v in p) for p in points]
    n = len(pts)
    L = 1
    while L < n:
        L *= 2
    pad = (F32(INF),) * 3
    work = pts + [pad] * (L - n)
    tests = [F32(INF)] * (L - 1)
    leaves = [None] * L
    rmin2 = F32(r_min) * F32(r_min)
    rmax = F32(r_max)

    def finite(p):
        return all(math.isfinite(v) for v in p)

    def small(lo, hi):
        s = F32(0)
        for a in range(3):
            s = F32(s + F32(hi[a] - lo[a]) * F32(hi[a] - lo[a]))
        return s <= rmin2

    def build(sub, k, i, cands, lo, hi):
        if len(sub) == 1:
            p = sub[0]
            j = i - (L - 1)
            if not math.isfinite(p[0]):
                leaves[j] = ([], (p, p))
                return
            far = F32(0)
            for a in range(3):
                far = F32(far + max(F32(lo[a] - p[a]) ** 2, F32(hi[a] - p[a]) ** 2))
            stored = [p] if far <= rmin2 else [p] + cands
            lo_b = tuple(min(q[a] for q in stored) for a in range(3))
            hi_b = tuple(max(q[a] for q in stored) for a in range(3))
            leaves[j] = (stored, (lo_b, hi_b))
            return
        sub = sorted(sub, key=lambda q: q[k])
        mid = len(sub) // 2
        left, right = sub[:mid], sub[mid:]
        s = F32(F32(max(q[k] for q in left) + right[0][k]) * F32(0.5))
        tests[i] = s
        lhi = list(hi)
        lhi[k] = s
        rlo = list(lo)
        rlo[k] = s
        up, down = F32(s + rmax), F32(s - rmax)
        lc = [] if small(lo, lhi) else [c for c in cands if c[k] <= up] + [q for q in right if q[k] <= up]
        rc = [] if small(rlo, hi) else (
            [c for c in cands if finite(c) and c[k] >= down] + [q for q in left if finite(q) and q[k] >= down]
        )
        nk = (k + 1) % 3
        build(left, nk, 2 * i + 1, lc, lo, lhi)
        build(right, nk, 2 * i + 2, rc, rlo, hi)

    with np.errstate(invalid="ignore", over="ignore"):
        build(work, 0, 0, [], (F32(-INF),) * 3, (F32(INF),) * 3)
    return tests, leaves


def tree_leaves(tree):
    xs, ys, zs = tree["afforded"]
    st = tree["starts"]
    out = []
    for j in range(len(st) - 1):
        rows = sorted(zip(xs[st[j]:st[j + 1]], ys[st[j]:st[j + 1]], zs[st[j]:st[j + 1]]))
        out.append(rows)
    return out


def test_tree_small_shapes():
    empty = cloud_state(Pointcloud([]))["tree"]
    assert empty["tests"] == [] and empty["starts"] == [0, 0] and empty["afforded"] == [[], [], []]
    assert empty["aabbs"] == [{"lo": [INF] * 3, "hi": [INF] * 3}]
    assert empty["lanes_log2"] == 3
    one = cloud_state(Pointcloud([[1, 2, 3]], (0.0, 0.0), 0.25))
    t = one["tree"]
    assert t["tests"] == [] and t["starts"] == [0, 8] and t["r_point"] == 0.25
    assert t["afforded"] == [[1.0] + [INF] * 7, [2.0] + [INF] * 7, [3.0] + [INF] * 7]
    assert t["aabbs"] == [{"lo": [1.0, 2.0, 3.0], "hi": [1.0, 2.0, 3.0]}]
    three = cloud_state(Pointcloud([[0, 0, 0], [1, 5, 0], [2, 1, 1]]))["tree"]
    assert len(three["tests"]) == 3 and len(three["aabbs"]) == 4 and len(three["starts"]) == 5
    assert three["starts"][4] == three["starts"][3]  # the padding leaf holds nothing
    # sphere set of a cloud: input order at stride 16
    st = cloud_state(Pointcloud([[0, 0, 0], [1, 5, 0], [2, 1, 1]], point_radius=0.5))["spheres"]
    assert st["x"][:3] == [0.0, 1.0, 2.0] and st["len"] == 3 and len(st["x"]) == 16
    assert st["r"][:3] == [0.5] * 3 and all(is_nan_bits(r) for r in st["r"][3:])


@pytest.mark.parametrize(
    "n,r_range,seed",
    [(3, (0.0, 0.0), 1), (11, (0.3, 0.6), 2), (37, (0.05, 0.25), 3), (64, (1.2, 1.4), 4), (100, (0.1, 0.3), 5)],
)
def test_tree_matches_independent_construction(n, r_range, seed):
    rng = np.random.default_rng(seed)
    pts = f32(rng.uniform(-1, 1, (n, 3)))
    tree = cloud_state(Pointcloud(pts.tolist(), r_range, 0.01))["tree"]
    tests, leaves = ref_capt(pts.tolist(), *r_range)
    assert tree["tests"] == [float(t) for t in tests]
    assert tree["starts"][0] == 0 and all(s % 8 == 0 for s in tree["starts"])
    assert len(tree["afforded"]) == 3 and len({len(a) for a in tree["afforded"]}) == 1
    assert len(tree["afforded"][0]) == tree["starts"][-1]
    got = tree_leaves(tree)
    assert len(got) == len(leaves)
    for j, (stored, (lo, hi)) in enumerate(leaves):
        want = [tuple(float(v) for v in p) for p in stored]
        want += [(INF, INF, INF)] * ((-len(want)) % 8)
        assert got[j] == sorted(want), f"leaf {j}"
        assert tree["aabbs"][j] == {"lo": [float(v) for v in lo], "hi": [float(v) for v in hi]}, f"leaf {j}"


# --------------------------------------------------------------------------
# Pointcloud queries
# --------------------------------------------------------------------------


def test_sphere_queries_match_brute_force_within_r_range():
    rng = np.random.default_rng(11)
    pts = f32(rng.uniform(-1, 1, (300, 3)))
    pr = 0.02
    cases = [
        (Pointcloud(pts.tolist(), (0.05, 0.4), pr), 0.05, 0.38),
        (Pointcloud.from_list(pts.tolist(), pr), None, None),
    ]
    norms = np.sqrt((pts ** 2).sum(1))
    for pc, lo, hi in cases:
        if lo is None:
            lo, hi = float(norms.min()), float(norms.max())  # r_max - pr
        checked = 0
        for _ in range(250):
            c = rnd(rng, -1.3, 1.3)
            r = float(f32(rng.uniform(lo, min(hi, 0.6))))
            hit, clear = verdict(m_sphere(pts, pr, c, r))
            if not clear:
                continue
            checked += 1
            q = Sphere(tuple(c), r)
            assert pc.collides(q) == hit == q.collides(pc), (c, r)
        assert checked > 200


def test_sphere_query_edges():
    pc = Pointcloud([[0, 0, 0]], (0.0, 2.0), 0.5)
    assert pc.collides(Sphere((1.5, 0, 0), 1.0))  # exactly r + pr away
    assert not pc.collides(Sphere((1.5001, 0, 0), 1.0))
    assert not Pointcloud([]).collides(Sphere((0, 0, 0), 1e6))
    # a centre exactly on a split value goes to the right leaf; with r_range (0, 0)
    # nothing is afforded across the split, so the left point is not seen
    two = Pointcloud([[0, 0, 0], [2, 5, 0]])
    assert cloud_state(two)["tree"]["tests"] == [1.0]
    assert not two.collides(Sphere((1, 0, 0), 1.0))
    assert two.collides(Sphere((float(np.nextafter(F32(1), F32(0))), 0, 0), 1.0))
    # the same query with a tree built for it
    assert Pointcloud([[0, 0, 0], [2, 5, 0]], (0.0, 1.0)).collides(Sphere((1, 0, 0), 1.0))
    # a query reaching only a neighbour cell is missed with r_range (0, 0) ...
    assert not two.collides(Sphere((1.1, 0, 0), 1.2))
    # ... and found by the brute-force kinds
    assert two.collides(LineSegment((1.1, 0, 0), (1.1, 0, 0.001)).translated((-1.1, 0, 0)))


@pytest.mark.parametrize("kind", ALL_KINDS)
def test_direct_variants_match_per_point_reference(kind):
    rng = np.random.default_rng(100 + ALL_KINDS.index(kind))
    pts = f32(rng.uniform(-1, 1, (200, 3)))
    pr = 0.06
    pc = Pointcloud(pts.tolist(), (0.0, 10.0), pr)
    hits = misses = 0
    for _ in range(80):
        shape = random_shape(kind, rng)
        hit, clear = verdict(reference(shape, pts, pr))
        if not clear:
            continue
        got = pc.collides(shape)
        assert got == hit, (kind, shape)
        assert shape.collides(pc) == got
        hits += hit
        misses += not hit
    assert hits >= 5 and misses >= 5, (hits, misses)


def test_direct_variant_corner_cases():
    pc = Pointcloud([[0, 0, 0], [4, 0, 0]], (0.0, 10.0), 0.5)
    # degenerate capsule and segment act as their start point
    assert pc.collides(Capsule((0, 1.4, 0), (0, 1.4, 0), 0.9))
    assert not pc.collides(Capsule((0, 1.5, 0), (0, 1.5, 0), 0.9))
    assert pc.collides(LineSegment((4, 0.5, 0), (4, 0.5, 0)))
    assert not pc.collides(LineSegment((4, 0.6, 0), (4, 0.6, 0)))
    # a polytope without planes takes every point once the prefilter passes
    assert pc.collides(ConvexPolytope([], [[0, 0, 0], [0.1, 0, 0]]))
    # the half-space n.x <= d is solid: a plane far "above" the cloud still hits
    assert pc.collides(Plane((0, 0, 1), 100.0))
    assert pc.collides(Plane((0, 0, 1), -0.5))
    assert not pc.collides(Plane((0, 0, 1), -0.51))
    # a ray pointing away sees only its origin region
    assert not pc.collides(Ray((2, 1, 0), (0, 1, 0)))
    assert pc.collides(Line((2, 1, 0), (0, 1, 0)).translated((2, 0, 0)))
    empty = Pointcloud([])
    for kind in ALL_KINDS:
        assert not empty.collides(random_shape(kind, np.random.default_rng(1))), kind
    with pytest.raises(ValueError, match=r"^Pointcloud-Pointcloud collision is not supported(\n|$)"):
        pc.collides(Pointcloud([[0, 0, 0]]))
    with pytest.raises(TypeError, match=r"^expected a Shape \(Sphere, Cuboid, Cylinder, etc\.\)(\n|$)"):
        pc.collides(Collider())
    with pytest.raises(TypeError, match=r"^expected a Shape \(Sphere, Cuboid, Cylinder, etc\.\)(\n|$)"):
        Sphere((0, 0, 0), 1).collides(SphereCollection())


def test_prefilter_is_not_corrected_outside_r_range():
    # capsule touches the point, but the tree was built for radius 0 and the
    # capsule's bounding sphere is centred in the other point's cell
    pc = Pointcloud([[0, 0, 0], [2, 5, 0]])
    cap = Capsule((0, 0.5, 0), (2.2, 0.5, 0), 0.6)
    assert not pc.collides(cap)
    assert Pointcloud([[0, 0, 0], [2, 5, 0]], (0.0, 10.0)).collides(cap)
    # kinds without prefilter are unaffected
    assert pc.collides(LineSegment((0, 0, 0), (2.2, 0, 0)))


MOVES = [
    ("translated", lambda: Vec3(0.5, -1.25, 2.0)),
    ("rotated_quat", lambda: Quat.from_axis_angle(Vec3(0, 0, 1), 0.7)),
    ("rotated_mat", lambda: Mat3.from_axis_angle(Vec3(1, 1, 0).normalize(), -1.1)),
    ("transformed", lambda: Affine3.from_axis_angle(Vec3(0, 1, 0), 2.0) * Affine3.from_translation(Vec3(1, 0, -2))),
]


def move_points(name, arg, P):
    if name == "translated":
        return P + np.array([arg.x, arg.y, arg.z])
    if name == "rotated_quat":
        m = Mat3.from_quat(arg)
        M = np.array(m.to_cols_array()).reshape(3, 3).T
        return P @ M.T
    if name == "rotated_mat":
        M = np.array(arg.to_cols_array()).reshape(3, 3).T
        return P @ M.T
    M = np.array(arg.matrix3.to_cols_array()).reshape(3, 3).T
    t = np.array([arg.translation.x, arg.translation.y, arg.translation.z])
    return P @ M.T + t


@pytest.mark.parametrize("name,make_arg", MOVES, ids=[m[0] for m in MOVES])
def test_moved_cloud_behaves_like_cloud_of_moved_points(name, make_arg):
    rng = np.random.default_rng(7)
    pts = f32(rng.uniform(-1, 1, (60, 3)))
    pr = 0.04
    pc = Pointcloud(pts.tolist(), (0.0, 10.0), pr)
    arg = make_arg()
    moved = getattr(pc, name)(arg)
    world = move_points(name, arg, pts)
    rebuilt = Pointcloud(world.tolist(), (0.0, 10.0), pr)
    # bounds stay in the cloud's own coordinates
    assert moved.aabb().abs_diff_eq(pc.aabb(), 0.0) and moved.broadphase().abs_diff_eq(pc.broadphase(), 0.0)
    assert moved.abs_diff_eq(pc, 0.0)
    assert cloud_state(moved)["tree"] == cloud_state(pc)["tree"]
    # scaling by 1 bakes the motion into the points
    baked = cloud_state(moved.scaled(1.0))
    assert baked["inverse_transform"] is None
    got = np.array([baked["spheres"][k][:60] for k in "xyz"]).T
    np.testing.assert_allclose(got, world, atol=2e-6)
    checked = 0
    for i in range(120):
        kind = ["sphere", "capsule", "cuboid", "polygon", "segment", "plane", "line", "cylinder"][i % 8]
        shape = random_shape(kind, rng, spread=2.5)
        hit, clear = verdict(reference(shape, world, pr), tol=1e-3)
        if not clear:
            continue
        checked += 1
        assert moved.collides(shape) == hit, (kind, i)
        assert rebuilt.collides(shape) == hit
    assert checked > 90


def test_translation_state_and_scaling_of_moved_cloud():
    pc = Pointcloud([[1, 0, 0], [0, 2, 0], [0, 0, 3]], (0.5, 4.0), 0.25)
    moved = pc.translated((1, 2, 3))
    st = cloud_state(moved)
    assert st["inverse_transform"] == (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, -1.0, -2.0, -3.0)
    twice = cloud_state(moved.translated((1, 0, 0)))
    assert twice["inverse_transform"][9:] == (-2.0, -2.0, -3.0)
    assert cloud_state(pc)["inverse_transform"] is None
    # scaling a moved cloud bakes the transform into the points
    sc = cloud_state(moved.scaled(2))
    assert sc["inverse_transform"] is None
    assert sc["point_radius"] == 0.5 and sc["r_range"] == (1.0, 8.0) and sc["tree"]["r_point"] == 0.5
    assert sc["spheres"]["x"][:3] == [3.0, 1.0, 1.0]
    assert sc["spheres"]["y"][:3] == [2.0, 6.0, 2.0]
    assert sc["spheres"]["z"][:3] == [3.0, 3.0, 9.0]
    assert sc["spheres"]["r"][:3] == [0.5] * 3
    scaled = moved.scaled(2)
    assert scaled.collides(Sphere((3, 2, 3), 0.01)) and not scaled.collides(Sphere((2, 0, 0), 0.4))
    # scaling a fresh cloud rebuilds the tree for the scaled points
    assert cloud_state(pc.scaled(3))["tree"] == cloud_state(Pointcloud([[3, 0, 0], [0, 6, 0], [0, 0, 9]], (1.5, 12.0), 0.75))["tree"]


def test_singular_motion_gives_answers_not_errors():
    pc = Pointcloud([[0, 0, 0], [1, 1, 1]], (0.0, 2.0), 0.1)
    flat = pc.rotated_mat(Mat3.from_diagonal(Vec3(1, 1, 0)))
    for q in (Sphere((0, 0, 0), 1), Capsule((0, 0, 0), (1, 0, 0), 0.2), Plane((0, 0, 1), 0.0),
              Line((0, 0, 0), (1, 0, 0)), Cuboid((0, 0, 0), [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [1, 1, 1])):
        assert flat.collides(q) in (True, False)
        assert Collider.from_any(flat).collides(q) in (True, False)


def test_cloud_bounds():
    pts = [[0, 0, 0], [2, -1, 4], [1, 3, -2]]
    pc = Pointcloud(pts, point_radius=0.5)
    box = pc.aabb()
    assert box.axis_aligned and box.axes == [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    assert list(vec(box.center)) == [1.0, 1.0, 1.0] and box.half_extents == [1.5, 2.5, 3.5]
    assert pc.obb().abs_diff_eq(box, 0.0)
    bp = pc.broadphase()
    assert list(vec(bp.center)) == [1.0, 1.0, 1.0]
    assert bp.radius == pytest.approx(0.5 * math.sqrt(4 + 16 + 36) + 0.5, rel=1e-6)
    e = Pointcloud([])
    assert list(vec(e.aabb().center)) == [0, 0, 0] and e.aabb().half_extents == [0, 0, 0]
    assert list(vec(e.broadphase().center)) == [0, 0, 0] and e.broadphase().radius == 0


def test_cloud_abs_diff_eq():
    a = Pointcloud([[0, 0, 0], [1, 1, 1]], (0.0, 1.0), 0.1)
    assert a.abs_diff_eq(Pointcloud([[0, 0, 0], [1, 1, 1]], (0.0, 5.0), 0.1), 0.0)
    assert a.abs_diff_eq(Pointcloud([[0, 0, 0.5], [1, 1, 1]], (0.0, 1.0), 0.1), 0.5)
    assert not a.abs_diff_eq(Pointcloud([[0, 0, 0.5], [1, 1, 1]], (0.0, 1.0), 0.1), 0.4)
    assert not a.abs_diff_eq(Pointcloud([[0, 0, 0]], (0.0, 1.0), 0.1), 10.0)
    assert not a.abs_diff_eq(Pointcloud([[0, 0, 0], [1, 1, 1]], (0.0, 1.0), 0.3), 0.1)


def test_cloud_pickle_round_trip_and_restore_rules():
    rng = np.random.default_rng(3)
    pts = f32(rng.uniform(-1, 1, (21, 3)))
    pc = Pointcloud(pts.tolist(), (0.1, 0.5), 0.05).rotated_quat(Quat.from_rotation_z(0.3))
    back = pickle.loads(pickle.dumps(pc))
    assert back.__getnewargs_ex__() == pc.__getnewargs_ex__()
    for _ in range(30):
        q = Sphere(tuple(rnd(rng, -1, 1)), 0.2)
        assert back.collides(q) == pc.collides(q)
    st = cloud_state(pc)
    # the stored tree is used as is: a doctored split is obeyed, not rebuilt
    good = dump(st)
    assert Pointcloud(pts.tolist(), __pickle_state__=good).__getnewargs_ex__() == pc.__getnewargs_ex__()

    def tweak(path, value):
        d = pickle.loads(good)
        node = d
        for key in path[:-1]:
            node = node[key]
        node[path[-1]] = value
        return dump(d)

    tree = st["tree"]
    bad_states = [
        tweak(("tree", "lanes_log2"), 61),
        tweak(("tree", "lanes_log2"), 200),
        tweak(("tree", "starts"), tree["starts"][:-1] + [tree["starts"][-1] + 8]),  # beyond afforded
        tweak(("tree", "starts"), tree["starts"][:-1]),  # one leaf short
        tweak(("tree", "starts"), [0] + [s + 1 for s in tree["starts"][1:]]),  # not a multiple of 8
        tweak(("tree", "aabbs"), tree["aabbs"][:-1]),
        tweak(("tree", "tests"), tree["tests"] + [0.0]),
        tweak(("tree", "afforded"), [tree["afforded"][0], tree["afforded"][1], tree["afforded"][2][:-8]]),
        tweak(("spheres", "len"), 33),
        tweak(("spheres", "y"), st["spheres"]["y"][:5]),
    ]
    for bad in bad_states:
        with pytest.raises(ValueError, match=r"^pickle decode failed: "):
            Pointcloud(__pickle_state__=bad)
    with pytest.raises(ValueError, match=r"expected 3 afforded arrays, got 2"):
        Pointcloud(__pickle_state__=tweak(("tree", "afforded"), tree["afforded"][:2]))
    with pytest.raises(ValueError, match=r"missing field `r_point`"):
        d = pickle.loads(good)
        del d["tree"]["r_point"]
        Pointcloud(__pickle_state__=dump(d))


def test_restored_tree_with_fewer_lanes():
    rng = np.random.default_rng(9)
    tree_cloud = Pointcloud(f32(rng.uniform(-1, 1, (40, 3))).tolist(), (0.0, 5.0), 0.05)
    st = cloud_state(tree_cloud)
    st["tree"]["lanes_log2"] = 2
    narrow = Pointcloud(__pickle_state__=dump(st))
    # single-sphere queries do not care about the lane count
    for _ in range(10):
        q = Sphere(tuple(rnd(rng, -1, 1)), 0.3)
        assert narrow.collides(q) == tree_cloud.collides(q)
    # eight-wide queries need eight lanes; the smaller cloud supplies the points
    points = Collider.from_any(Pointcloud(f32(rng.uniform(-1, 1, (10, 3))).tolist(), (0.0, 5.0), 0.05))
    for a, b in ((points, Collider.from_any(narrow)), (Collider.from_any(narrow), points)):
        msg = raises_internal(lambda: a.collides_other(b))
        assert msg == "CAPT must be constructed with at least 8 lanes for f32x8 queries"


# --------------------------------------------------------------------------
# Collider assembly
# --------------------------------------------------------------------------


def bs(col):
    b = col.broadphase()
    return (tuple(vec(b.center)), b.radius)


def kind_lists(col):
    return [col.capsules(), col.cuboids(), col.cylinders(), col.planes(), col.polygons(), col.polytopes(),
            col.lines(), col.rays(), col.segments(), col.pointclouds()]


def members(col):
    coll = col.spheres()
    out = [coll[i] for i in range(len(coll))]
    for lst in kind_lists(col):
        out.extend(lst)
    return out


def any_member(col, q):
    return any(m.collides(q) for m in members(col))


SAMPLES = {
    0x080: Sphere((1, 0, 0), 1),
    0x001: Capsule((0, 0, 0), (2, 0, 0), 1),
    0x002: Cuboid((0, 0, 0), [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [1, 2, 2]),
    0x004: Cylinder((0, 0, 0), (0, 0, 2), 0.5),
    0x008: Plane((0, 0, 1), 0.0),
    0x010: ConvexPolygon((0, 0, 0), (0, 0, 1), [[0, 0], [1, 0], [0, 1]]),
    0x020: ConvexPolytope([((1, 0, 0), 1.0), ((-1, 0, 0), 1.0)], [[1, 0, 0], [-1, 0, 0]]),
    0x100: Line((0, 0, 0), (1, 0, 0)),
    0x200: Ray((0, 0, 0), (1, 0, 0)),
    0x400: LineSegment((0, 0, 0), (2, 0, 0)),
    0x800: Pointcloud([[0, 0, 0]], (0.0, 1.0), 0.1),
}


def test_empty_collider():
    c = Collider()
    assert c.mask() == 0 and repr(c) == "Collider(mask=0x0000)"
    assert bs(c) == ((0.0, 0.0, 0.0), 0.0)
    assert c.__dict__ == {} and Collider.__dataclass_fields__ == {}
    st = state_of(c)
    assert st == {"capsules": [], "cuboids": [], "cylinders": [], "planes": [], "polygons": [], "polytopes": [],
                  "points": [], "spheres": {"x": [], "y": [], "z": [], "r": [], "len": 0}, "lines": [], "rays": [],
                  "segments": [], "pointclouds": []}
    for q in (Sphere((0, 0, 0), 100), Plane((0, 0, 1), 0), Line((0, 0, 0), (1, 0, 0))):
        assert not c.collides(q)
    assert not c.collides_other(Collider.from_any(Sphere((0, 0, 0), 1)))
    assert not Collider.from_any(Sphere((0, 0, 0), 1)).collides_other(c)


@pytest.mark.parametrize("bit", sorted(SAMPLES))
def test_add_sets_mask_bit_and_lists(bit):
    c = Collider()
    assert c.add(SAMPLES[bit]) is None
    assert c.mask() == bit and repr(c) == f"Collider(mask=0x{bit:04x})"
    assert len(members(c)) == 1
    c.add(SAMPLES[bit])
    assert c.mask() == bit and len(members(c)) == 2


def test_mask_of_every_kind_together():
    c = Collider.from_any([SAMPLES[b] for b in sorted(SAMPLES)])
    assert c.mask() == 0xFBF and repr(c) == "Collider(mask=0x0fbf)"
    assert pickle.loads(pickle.dumps(c)).mask() == 0xFBF
    assert list(state_of(c)) == ["capsules", "cuboids", "cylinders", "planes", "polygons", "polytopes", "points",
                                 "spheres", "lines", "rays", "segments", "pointclouds"]


def test_broadphase_spheres_per_kind():
    cases = [
        (Sphere((1, 2, 3), 0.5), ((1, 2, 3), 0.5)),
        (Capsule((0, 0, 0), (2, 0, 0), 1), ((1, 0, 0), 2.0)),
        (Cylinder((0, 0, 1), (0, 0, 5), 0.5), ((0, 0, 3), 2.5)),
        (Cuboid((1, 1, 1), [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [2, 3, 6]), ((1, 1, 1), 7.0)),
        (LineSegment((0, 0, 0), (0, 6, 8)), ((0, 3, 4), 5.0)),
        (ConvexPolygon((1, 0, 0), (0, 0, 1), [[0, 0], [3, 0], [0, 4], [-1, -1]]), ((1, 0, 0), 4.0)),
        (Pointcloud([[0, 0, 0], [2, 0, 0]], point_radius=0.5), ((1, 0, 0), 1.5)),
    ]
    for shape, want in cases:
        got = bs(Collider.from_any(shape))
        assert got[0] == pytest.approx(want[0]) and got[1] == pytest.approx(want[1]), shape
    poly = SAMPLES[0x020]
    got = bs(Collider.from_any(poly))
    ob = poly.obb()
    assert got[0] == pytest.approx(tuple(vec(ob.center))) and got[1] == pytest.approx(np.linalg.norm(ob.half_extents))


def test_bounding_sphere_merge_rule():
    c = Collider()
    c.add(Sphere((1, 1, 1), 1))
    assert bs(c) == ((1.0, 1.0, 1.0), 1.0)
    c.add(Sphere((1, 1, 1), 0.5))  # enclosed
    assert bs(c) == ((1.0, 1.0, 1.0), 1.0)
    c.add(Sphere((1, 1, 2), 3))  # encloses the current one
    assert bs(c) == ((1.0, 1.0, 2.0), 3.0)
    c.add(Sphere((1, 1, 7), 1))  # partly outside: d = 5, R' = (1 + 5 + 3) / 2
    centre, radius = bs(c)
    assert radius == 4.5 and centre == pytest.approx((1, 1, 3.5))
    # an all-zero bounding sphere is replaced by the first member
    z = Collider()
    z.add(Sphere((0, 0, 0), 0))
    z.add(Sphere((5, 0, 0), 1))
    assert bs(z) == ((5.0, 0.0, 0.0), 1.0)
    # unbounded kinds make the radius infinite and keep the centre
    c.add(Plane((0, 0, 1), 0))
    centre, radius = bs(c)
    assert radius == INF and centre == pytest.approx((1, 1, 3.5))
    c.add(Sphere((100, 0, 0), 1))
    assert bs(c)[1] == INF
    box = c.aabb()
    assert all(h == INF for h in box.half_extents) and all(math.isnan(v) for v in vec(box.center))
    assert c.obb().half_extents == box.half_extents
    fin = Collider.from_any(Sphere((1, 2, 3), 2))
    assert fin.aabb().half_extents == [2, 2, 2] and list(vec(fin.aabb().center)) == [1, 2, 3]
    assert fin.aabb().axis_aligned


def test_refine_bounding():
    c = Collider()
    c.refine_bounding()
    assert bs(c) == ((0.0, 0.0, 0.0), 0.0)
    spheres = [Sphere((0, 0, 0), 1), Sphere((10, 0, 0), 1), Sphere((5, 1, 0), 0.5)]
    for s in spheres:
        c.add(s)
    c.add(LineSegment((0, -3, 0), (0, 3, 0)))
    before = bs(c)
    assert c.refine_bounding() is None
    centre, radius = bs(c)
    # independent evaluation of the refinement
    pts = [((0, 0, 0), 1), ((10, 0, 0), 1), ((5, 1, 0), 0.5), ((0, 0, 0), 3)]
    cc = np.mean([p for p, _ in pts], axis=0)
    for k in range(8):
        far = max(range(len(pts)), key=lambda i: (np.linalg.norm(np.array(pts[i][0]) - cc) + pts[i][1], -i))
        ci, ri = np.array(pts[far][0], dtype=float), pts[far][1]
        d = np.linalg.norm(ci - cc)
        target = ci + (ci - cc) * (ri / d) if d > EPS else cc + np.array([ri, 0, 0])
        cc = cc + (target - cc) / (k + 2)
    R = max(np.linalg.norm(np.array(p) - cc) + r for p, r in pts)
    assert centre == pytest.approx(tuple(cc), abs=1e-4) and radius == pytest.approx(R, abs=1e-4)
    for p, r in pts:
        assert np.linalg.norm(np.array(p) - np.array(centre)) + r <= radius + 1e-4
    c.add(Ray((0, 0, 0), (1, 0, 0)))
    c.refine_bounding()
    assert bs(c) == ((0.0, 0.0, 0.0), INF)


def test_include_merge_with_any():
    a = Collider.from_any([Sphere((5, 0, 0), 1), Capsule((5, 0, 0), (6, 0, 0), 0.5)])
    b = Collider.from_any([Sphere((9, 0, 0), 1), Cuboid((9, 0, 0), [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [1, 1, 1])])
    sa, sb = a.__getnewargs_ex__(), b.__getnewargs_ex__()
    m = a.merge(b)
    w = a.with_any(b)
    assert a.__getnewargs_ex__() == sa and b.__getnewargs_ex__() == sb
    assert m.mask() == 0x083 == w.mask()
    assert [m.spheres()[i].center.x for i in range(2)] == [5.0, 9.0]
    assert m.__getnewargs_ex__() == w.__getnewargs_ex__()
    assert a.include(b) is None
    assert a.mask() == 0x083 and b.__getnewargs_ex__() == sb and len(a.spheres()) == 2
    # sphere sets are appended: the stride is re-laid to a multiple of 16
    big = Collider.from_any([Sphere((i, 0, 0), 0.5) for i in range(15)])
    small = Collider.from_any([Sphere((0, 9, 0), 0.25) for _ in range(3)])
    small.include(big)
    sp = state_of(small)["spheres"]
    assert sp["len"] == 18 and len(sp["x"]) == 32 and sp["y"][:4] == [9.0, 9.0, 9.0, 0.0]
    assert sp["x"][3:18] == [float(i) for i in range(15)] and all(is_nan_bits(r) for r in sp["r"][18:])
    assert len(big.spheres()) == 15
    # including an empty collider pulls the bounding sphere to the origin
    e = Collider.from_any(Sphere((5, 0, 0), 1))
    e.include(Collider())
    centre, radius = bs(e)
    assert radius == pytest.approx(3.0) and centre == pytest.approx((3, 0, 0))
    assert e.collides(Sphere((5, 0, 0), 0.1)) and e.mask() == 0x080
    # an infinite radius carries over
    f = Collider.from_any(Sphere((5, 0, 0), 1))
    f.include(Collider.from_any(Line((0, 0, 0), (0, 0, 1))))
    assert bs(f)[1] == INF and f.mask() == 0x180
    # merge with itself doubles the members; include of itself is a conflict
    g = Collider.from_any([Sphere((0, 0, 0), 1), Plane((0, 0, 1), 0)])
    assert len(g.merge(g).spheres()) == 2 and len(g.merge(g).planes()) == 2


def test_from_any_conversions(add_note_supported):
    s = Sphere((0, 0, 0), 1)
    src = Collider.from_any(s)
    copy = Collider.from_any(src)
    copy.add(Plane((0, 0, 1), 0))
    assert src.mask() == 0x080 and copy.mask() == 0x088
    assert Collider.from_any(None).mask() == 0
    assert Collider.from_any([s, Capsule((0, 0, 0), (1, 0, 0), 1)]).mask() == 0x081
    assert Collider.from_any((x for x in [SAMPLES[0x400], SAMPLES[0x200]])).mask() == 0x600
    assert Collider.from_any([]).mask() == 0
    assert Collider.from_any(type("Anon", (), {"p1": (0, 0, 0), "p2": (1, 0, 0), "radius": 1.0})()).mask() == 0x001

    with pytest.raises(TypeError, match=r"^PyCollider: sequence item is not a Shape(\n|$)"):
        Collider.from_any([s, 5])

    def gen():
        yield s
        raise ZeroDivisionError("boom")

    with pytest.raises(ZeroDivisionError, match="boom"):
        Collider.from_any(gen())
    with pytest.raises(TypeError) as ei:
        Collider.from_any(5)
    assert str(ei.value) == ("expected a Shape, a sequence of Shapes, or a Collider-like object; "
                             "`int` exposes none of the collider accessors")
    with pytest.raises(TypeError) as ei:
        Collider().include(object())
    assert "`object` exposes none of the collider accessors" in str(ei.value)
    if add_note_supported:
        assert "while processing 'other'" in notes(ei.value)
    with pytest.raises(TypeError) as ei:
        Collider().collides_other(3.5)
    assert "`float` exposes none" in str(ei.value)
    if add_note_supported:
        assert "while processing 'other'" in notes(ei.value)
    with pytest.raises(TypeError, match=r"^expected a Shape \(Sphere, Cuboid, Cylinder, etc\.\)(\n|$)") as ei:
        Collider().add(5)
    if add_note_supported:
        assert "while processing 'shape'" in notes(ei.value)


def test_collider_like_objects():
    class Like:
        def spheres(self):
            return SphereCollection.from_slice([Sphere((0, 0, 0), 1), Sphere((1, 0, 0), 1)])

        def capsules(self):
            return [Capsule((0, 0, 0), (1, 0, 0), 1)]

        def planes(self):
            raise KeyError("absent")

        def rays(self):
            return (Ray((0, 0, 0), (1, 0, 0)),)

    c = Collider.from_any(Like())
    assert c.mask() == 0x281 and len(c.spheres()) == 2 and len(c.capsules()) == 1

    class Seqish:
        def __len__(self):
            return 4

        def __getitem__(self, i):
            if i == 1:
                raise ValueError("skip me")
            if i == 2:
                return "not a sphere"
            return Sphere((i, 0, 0), 0.5)

    class SpheresOnly:
        def spheres(self):
            return Seqish()

    c = Collider.from_any(SpheresOnly())
    assert [c.spheres()[i].center.x for i in range(len(c.spheres()))] == [0.0, 3.0]

    class BadLen:
        def __len__(self):
            raise ValueError

    class OnlyBadSpheres:
        def spheres(self):
            return BadLen()

    c = Collider.from_any(OnlyBadSpheres())  # present, contributes nothing
    assert c.mask() == 0

    assert Collider.from_any(type("E", (), {"segments": lambda self: []})()).mask() == 0
    assert Collider.from_any(type("L", (), {"spheres": lambda self: [Sphere((0, 0, 0), 2)]})()).mask() == 0x080

    for accessor, value, text in [
        ("capsules", 3, "TypeError: 'int' object is not an instance of 'Sequence'"),
        ("planes", "abc", "TypeError: "),
        ("cuboids", [Sphere((0, 0, 0), 1)], ""),
        ("pointclouds", [Sphere((0, 0, 0), 1)], ""),
    ]:
        obj = type("Bad", (), {accessor: lambda self, v=value: v})()
        with pytest.raises(TypeError) as ei:
            Collider.from_any(obj)
        msg = str(ei.value)
        assert msg.startswith(f"PyCollider: {accessor}() is not a sequence of shapes: "), msg
        assert text in msg


def test_accessors_return_fresh_objects_in_insertion_order():
    c = Collider()
    caps = [Capsule((i, 0, 0), (i, 1, 0), 0.1 * (i + 1)) for i in range(3)]
    for cap in caps:
        c.add(cap)
    got = c.capsules()
    assert [g.radius for g in got] == [pytest.approx(0.1 * (i + 1)) for i in range(3)]
    assert got[0] is not caps[0] and c.capsules()[0] is not got[0]
    c.add(Sphere((1, 2, 3), 4))
    coll = c.spheres()
    assert isinstance(coll, SphereCollection) and len(coll) == 1
    coll.push(Sphere((0, 0, 0), 1))
    assert len(c.spheres()) == 1
    assert c.pointclouds() == [] and c.planes() == []
    c.add(SAMPLES[0x800])
    assert repr(c.pointclouds()[0]) == "Pointcloud(...)"


def test_collider_access_flag_with_reentrant_arguments():
    col = Collider.from_any(Sphere((0, 0, 0), 1))

    def center(self):
        col.mask()
        return (0, 0, 0)

    # named like the shape, so the failing attribute read is reported as is
    reads_during_add = type("Sphere", (), {"center": property(center), "radius": 1.0})()
    with pytest.raises(RuntimeError, match=r"^Already mutably borrowed(\n|$)"):
        col.add(reads_during_add)
    # an anonymous duck whose attributes fail is just not a shape
    anon = type("Anon", (), {"center": property(center), "radius": 1.0})()
    with pytest.raises(TypeError, match=r"^expected a Shape"):
        col.add(anon)

    class AddsDuringStretch:
        y = 0.0
        z = 0.0

        @property
        def x(self):
            col.add(Sphere((9, 9, 9), 1))
            return 1.0

    with pytest.raises(RuntimeError, match=r"^Already borrowed(\n|$)"):
        col.try_stretch_d(AddsDuringStretch())

    class LikeReadingReceiver:
        def spheres(self):
            return col.spheres()

    # the accessor fails on the held receiver, so it counts as absent
    with pytest.raises(TypeError, match=r"`LikeReadingReceiver` exposes none of the collider accessors"):
        col.include(LikeReadingReceiver())
    with pytest.raises(RuntimeError, match=r"^Already mutably borrowed(\n|$)"):
        col.include(col)
    assert col.mask() == 0x080 and len(col.spheres()) == 1
    col.add(Sphere((3, 0, 0), 1))
    assert len(col.spheres()) == 2


# --------------------------------------------------------------------------
# Collider queries
# --------------------------------------------------------------------------

MEMBER_KINDS = ["sphere", "capsule", "cylinder", "cuboid", "polygon", "segment"]
QUERY_KINDS = ["sphere", "capsule", "cylinder", "cuboid", "polygon", "segment", "line", "ray", "plane"]


def random_collider(rng, with_cloud=True, with_polytope=False, n=14, spread=2.5):
    c = Collider()
    kinds = MEMBER_KINDS + (["polytope"] if with_polytope else [])
    for i in range(n):
        c.add(random_shape(kinds[i % len(kinds)], rng, spread=spread))
    if with_cloud:
        pts = f32(rng.uniform(-0.6, 0.6, (40, 3)))
        c.add(Pointcloud(pts.tolist(), (0.0, 20.0), 0.05).translated(tuple(rnd(rng, -2, 2))))
    return c


def test_shape_queries_equal_any_member():
    rng = np.random.default_rng(21)
    hits = total = 0
    for round_ in range(7):
        # the last round has enough members per kind to fill several scan blocks
        col = random_collider(rng) if round_ < 6 else random_collider(rng, n=120, spread=4.0)
        for i in range(60):
            q = random_shape(QUERY_KINDS[i % len(QUERY_KINDS)], rng, spread=3.0)
            want = any_member(col, q)
            assert col.collides(q) == want, (round_, i, q)
            hits += want
            total += 1
    assert 0.05 * total < hits < 0.9 * total


def test_polytope_queries_never_miss_a_direct_hit():
    rng = np.random.default_rng(22)
    for _ in range(3):
        col = random_collider(rng, with_cloud=False, with_polytope=True)
        for i in range(60):
            q = random_shape(QUERY_KINDS[i % len(QUERY_KINDS)] if i % 2 else "polytope", rng, spread=3.0)
            if any_member(col, q):
                assert col.collides(q)


def test_unbounded_members_and_cloud_refusal():
    far = Collider.from_any(Plane((0, 0, 1), -1000.0))
    assert far.collides(Sphere((1e6, 1e6, -2000), 1))
    assert not far.collides(Sphere((0, 0, 0), 1))
    assert Collider.from_any(Line((0, 0, 0), (0, 0, 1))).collides(Sphere((1e5, 0, 1e5), 1e5))
    cloud = Pointcloud([[1, 2, 3], [4, 5, 6]], (0.0, 2.0), 0.25)
    c = Collider.from_any(cloud)
    assert c.collides(Sphere((1, 2, 3.75), 0.5))
    assert not c.collides(Sphere((1, 2, 3.76), 0.5))
    msg = r"^Pointcloud cannot query a Collider<Pointcloud>; use individual shape queries instead(\n|$)"
    for target in (c, Collider(), Collider.from_any(Sphere((0, 0, 0), 1))):
        with pytest.raises(ValueError, match=msg):
            target.collides(cloud)
    with pytest.raises(TypeError, match=r"^expected a Shape \(Sphere, Cuboid, Cylinder, etc\.\)(\n|$)"):
        c.collides(c)


def test_cloud_moved_before_adding_is_found_where_it_is():
    base = Pointcloud([[0, 0, 0], [0.5, 0, 0]], (0.0, 2.0), 0.1)
    moved = base.rotated_quat(Quat.from_rotation_z(math.pi / 2)).translated((50, 0, 0))
    c = Collider.from_any(moved)
    assert c.collides(Sphere((50, 0.5, 0), 0.05))
    assert not c.collides(Sphere((0.5, 0, 0), 0.05))
    assert c.collides(Capsule((49, 0.5, 0), (49.95, 0.5, 0), 0.0))
    assert c.collides_other(Sphere((50, 0.5, 0), 0.05))
    assert Collider.from_any(Sphere((50, 0.5, 0), 0.05)).collides_other(c)
    other = Collider.from_any(Pointcloud([[50, 0.5, 0.15]], (0.0, 1.0), 0.05))
    assert c.collides_other(other) and other.collides_other(c)
    # the same after a round trip, where the bounding sphere is assembled anew
    back = pickle.loads(pickle.dumps(c))
    assert back.collides(Sphere((50, 0.5, 0), 0.05)) and not back.collides(Sphere((0.5, 0, 0), 0.05))
    assert back.collides_other(other) and other.collides_other(back)
    assert back.collides_other(Sphere((50, 0.5, 0), 0.05))


def test_collides_other_sphere_pairs_and_conversions():
    a = Collider.from_any(Sphere((0, 0, 0), 1))
    b = Collider.from_any(Sphere((3, 0, 0), 2))
    assert a.collides_other(b) and b.collides_other(a)
    b2 = Collider.from_any(Sphere((3.01, 0, 0), 2))
    assert not a.collides_other(b2) and not b2.collides_other(a)
    assert a.collides_other(Sphere((3, 0, 0), 2)) == a.collides(Sphere((3, 0, 0), 2))
    assert a.collides_other([Sphere((9, 0, 0), 1), LineSegment((0, 5, 0), (0, 0.5, 0))])
    assert not a.collides_other([Sphere((9, 0, 0), 1)])
    assert not a.collides_other(None) and not a.collides_other([])
    # a lone point cloud is not refused here: it becomes a one-member collider
    cloud = Pointcloud([[1.5, 0, 0]], (0.0, 1.0), 0.5)
    assert a.collides_other(cloud) and not a.collides_other(cloud.translated((0.01, 0, 0)))
    # points restored from state take part as spheres of radius 0
    st = state_of(Collider())
    st["points"] = [(0.0, 0.0, 1.0), (7.0, 7.0, 7.0)]
    pts = Collider(__pickle_state__=dump(st))
    assert pts.mask() == 0x040
    assert pts.collides(Sphere((0, 0, 1.5), 0.5)) and not pts.collides(Sphere((0, 0, 1.6), 0.5))
    assert pts.collides_other(a) and a.collides_other(pts)
    assert not pts.collides_other(b2)
    assert pts.collides(Capsule((-1, 0, 1.25), (1, 0, 1.25), 0.25))
    assert not pts.collides(Capsule((-1, 0, 1.26), (1, 0, 1.26), 0.25))
    assert pts.collides(Plane((0, 0, 1), 1.0)) and not pts.collides(Plane((0, 0, 1), 0.99))
    assert pts.collides(Line((7, 0, 7), (0, 1, 0))) and not pts.collides(Line((7, 0, 7.01), (0, 1, 0)))
    # an empty cloud is a member that touches nothing
    ec = Collider.from_any(Pointcloud([]))
    assert ec.mask() == 0x800 and not ec.collides(Sphere((0, 0, 0), 10))
    assert not ec.collides(LineSegment((-1, 0, 0), (1, 0, 0)))
    assert not ec.collides_other(Collider.from_any(Pointcloud([[0, 0, 0]], (0.0, 1.0), 1.0)))


def test_collides_other_equals_any_pair():
    rng = np.random.default_rng(31)
    seen = set()
    for i in range(24):
        a = random_collider(rng, with_cloud=False, n=6)
        b = random_collider(rng, with_cloud=False, n=6)
        want = any(a.collides(m) for m in members(b))
        assert want == any(b.collides(m) for m in members(a))
        assert a.collides_other(b) == want, i
        assert b.collides_other(a) == want, i
        seen.add(want)
    assert seen == {True, False}


def test_collides_other_with_clouds_against_brute_force():
    rng = np.random.default_rng(41)
    outcomes = set()
    for i in range(16):
        p = f32(rng.uniform(-1, 1, (12 + i, 3)))
        q = f32(rng.uniform(-1, 1, (30, 3)))
        op, oq = rnd(rng, -1.5, 1.5), rnd(rng, -1.5, 1.5)
        P = Pointcloud(p.tolist(), (0.0, 20.0), 0.04).translated(tuple(op))
        Q = Pointcloud(q.tolist(), (0.0, 20.0), 0.06).translated(tuple(oq))
        wp, wq = p + op, q + oq
        d = np.sqrt(((wp[:, None, :] - wq[None, :, :]) ** 2).sum(-1)) - 0.10
        if np.min(np.abs(d)) < 1e-4:
            continue
        want = bool(np.min(d) <= 0)
        outcomes.add(want)
        a, b = Collider.from_any(P), Collider.from_any(Q)
        assert a.collides_other(b) == want and b.collides_other(a) == want, i
        # spheres of one collider against the cloud of the other
        sph = Collider.from_any([Sphere(tuple(x), 0.06) for x in wq])
        assert a.collides_other(sph) == want and sph.collides_other(a) == want, i
    assert outcomes == {True, False}


def test_cloud_against_every_member_kind_in_collides_other():
    rng = np.random.default_rng(43)
    outcomes = set()
    for i in range(12):
        a = random_collider(rng, with_cloud=False, n=8, spread=2.0)
        a.include([Line(tuple(rnd(rng, -3, 3)), tuple(rnd(rng, -1, 1))), Ray(tuple(rnd(rng, -3, 3)), tuple(rnd(rng, -1, 1)))])
        st = state_of(a)
        pts = rnd(rng, -2, 2, (4, 3)).reshape(4, 3)
        st["points"] = [tuple(float(v) for v in p) for p in pts]
        a = Collider(__pickle_state__=dump(st))
        local = f32(rng.uniform(-0.7, 0.7, (30, 3)))
        cloud = Pointcloud(local.tolist(), (0.0, 20.0), 0.05).translated(tuple(rnd(rng, -1, 1)))
        b = Collider.from_any(cloud)
        want = any(m.collides(cloud) for m in members(a)) or any(Sphere(tuple(p), 0.0).collides(cloud) for p in pts)
        outcomes.add(want)
        assert a.collides_other(b) == want, i
        assert b.collides_other(a) == want, i
    assert outcomes == {True, False}


# --------------------------------------------------------------------------
# Collider moves, scaling and pickling
# --------------------------------------------------------------------------


def test_moved_collider_keeps_members_and_finds_them():
    rng = np.random.default_rng(51)
    bounded = random_collider(rng, with_cloud=True, n=12)
    unbounded = random_collider(rng, with_cloud=False, n=6).merge(
        [Line((0, 0, 3), (1, 0.2, 0)), Ray((0, -3, 0), (0, 0, 1)), Plane((0.6, 0, 0.8), -3.0)])
    for col in (bounded, unbounded):
        check_moves(col, rng)


def check_moves(col, rng):
    moves = [
        lambda c: c.translated((1, -2, 0.5)),
        lambda c: c.rotated_quat(Quat.from_axis_angle(Vec3(0, 0, 1), 1.3)),
        lambda c: c.rotated_mat(Mat3.from_rotation_x(-0.8)),
        lambda c: c.transformed(Affine3.from_rotation_y(0.5) * Affine3.from_translation(Vec3(0, 1, 0))),
        lambda c: c.scaled(1.7),
        lambda c: c.scaled(0.4),
    ]
    for mi, move in enumerate(moves):
        before = col.__getnewargs_ex__()
        m = move(col)
        assert col.__getnewargs_ex__() == before and m.mask() == col.mask()
        centre, radius = bs(m)
        for member in members(m):
            if radius == INF or not hasattr(member, "broadphase"):
                continue
            b = member.broadphase()
            if isinstance(member, Pointcloud):
                continue  # bounded in its own coordinates; checked through queries below
            assert np.linalg.norm(vec(b.center) - np.array(centre)) + b.radius <= radius * (1 + 1e-5) + 1e-5, (mi, member)
        assert (radius == INF) == bool(m.mask() & 0x308)
        for i in range(60):
            q = random_shape(QUERY_KINDS[i % len(QUERY_KINDS)], rng, spread=3.5)
            want = any_member(m, q)
            assert m.collides(q) == want, (mi, i, q)
            assert m.collides_other(q) == want, (mi, i, q)


def test_collider_member_moves_follow_their_kinds():
    c = Collider.from_any([Sphere((1, 0, 0), 1), Capsule((1, 0, 0), (2, 0, 0), 0.5),
                           Cuboid((5, 0, 0), [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [1, 1, 1]), SAMPLES[0x800]])
    t = c.translated((0, 0, 2))
    assert list(vec(t.spheres()[0].center)) == [1, 0, 2] and list(vec(t.capsules()[0].p2)) == [2, 0, 2]
    assert bs(t)[0] == pytest.approx(tuple(np.array(bs(c)[0]) + [0, 0, 2]))
    s = c.scaled(2)
    sp = s.spheres()[0]
    assert list(vec(sp.center)) == [1, 0, 0] and sp.radius == 2
    cap = s.capsules()[0]
    assert list(vec(cap.p1)) == [1, 0, 0] and list(vec(cap.p2)) == [3, 0, 0] and cap.radius == 1
    assert s.cuboids()[0].half_extents == [2, 2, 2] and list(vec(s.cuboids()[0].center)) == [5, 0, 0]
    assert s.pointclouds()[0].__getnewargs_ex__() == c.pointclouds()[0].__getnewargs_ex__()
    assert bs(s)[1] >= bs(c)[1] * 2 - 1e-5
    # a box turned about its own centre is still found there
    r = Collider.from_any(Cuboid((5, 0, 0), [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [1, 1, 1])).rotated_mat(
        Mat3.from_rotation_z(math.pi / 2))
    assert r.collides(Sphere((5, 0, 0), 0.1)) and r.cuboids()[0].center.x == 5
    # a capsule scaled about its first point is found along its new axis
    g = Collider.from_any(Capsule((0, 0, 0), (10, 0, 0), 0.1)).scaled(3)
    assert g.collides(Sphere((29, 0, 0), 0.05))


def assemble(spheres):
    """Bounding sphere grown member by member: start with the first, merge the rest."""
    if not spheres:
        return np.zeros(3), 0.0
    c, R = np.array(spheres[0][0], dtype=float), float(spheres[0][1])
    for m, s in spheres[1:]:
        m = np.array(m, dtype=float)
        d = float(np.linalg.norm(m - c))
        if s >= R + d:
            c, R = m, float(s)
        elif R < s + d:
            R2 = (s + d + R) * 0.5
            if d > EPS:
                c = c + (m - c) * ((R2 - R) / d)
            R = R2
    return c, R


def bp(shape):
    b = shape.broadphase()
    return tuple(vec(b.center)), b.radius


def test_restored_and_stretched_bounding_spheres_follow_kind_order():
    seg = LineSegment((-4, 0, 0), (-2, 0, 0))
    cap = Capsule((3, 0, 0), (5, 0, 0), 0.5)
    box = Cuboid((0, 6, 0), [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0.5, 0.5, 0.5])
    sph = Sphere((0, -5, 1), 1.5)
    poly = ConvexPolygon((0, 0, 7), (0, 0, 1), [[0, 0], [1, 0], [0, 1]])
    cyl = Cylinder((2, 2, 2), (2, 2, 4), 0.25)
    cloud = Pointcloud([[8, 8, 8], [9, 8, 8]], point_radius=0.5)
    col = Collider()
    for shape in (seg, cloud, poly, cyl, box, cap, sph):  # insertion order differs from kind order
        col.add(shape)
    st = state_of(col)
    st["points"] = [(1.0, -7.0, 0.0)]
    back = Collider(__pickle_state__=dump(st))
    order = [bp(sph), bp(cap), bp(box), bp(cyl), bp(poly), ((1.0, -7.0, 0.0), 0.0), bp(seg), bp(cloud)]
    c, R = assemble(order)
    centre, radius = bs(back)
    assert radius == pytest.approx(R, rel=1e-5) and centre == pytest.approx(tuple(c), abs=1e-4)
    # the stretched collider assembles in the order spheres, capsules, cuboids, cylinders,
    # polytopes, polygons, segments
    src = Collider.from_any([seg, poly, cyl, box, cap, sph])
    t = (0.0, 0.0, 0.5)
    out = src.try_stretch_d(t)
    pieces = ([bp(x) for x in out.capsules()] + [bp(x) for x in out.cuboids()] + [bp(x) for x in out.cylinders()]
              + [bp(x) for x in out.polytopes()] + [bp(x) for x in out.polygons()] + [bp(x) for x in out.segments()])
    sp = out.spheres()
    pieces = [bp(sp[i]) for i in range(len(sp))] + pieces
    c, R = assemble(pieces)
    centre, radius = bs(out)
    assert radius == pytest.approx(R, rel=1e-5) and centre == pytest.approx(tuple(c), abs=1e-4)


def test_collider_pickle_round_trip_and_restore_rules():
    rng = np.random.default_rng(61)
    col = random_collider(rng, with_cloud=True, with_polytope=True, n=16)
    col.add(Line((0, 0, 5), (1, 0, 0)))
    back = pickle.loads(pickle.dumps(col))
    assert back.__getnewargs_ex__() == col.__getnewargs_ex__()
    assert back.mask() == col.mask()
    assert bs(back) == ((0.0, 0.0, 0.0), INF)
    for i in range(40):
        q = random_shape(QUERY_KINDS[i % len(QUERY_KINDS)], rng, spread=3.0)
        assert back.collides(q) == col.collides(q)
    # two spheres: the assembled bounding sphere, not the refined one
    two = Collider.from_any([Sphere((0, 0, 0), 1), Sphere((4, 0, 0), 1)])
    two.refine_bounding()
    r2 = pickle.loads(pickle.dumps(two))
    centre, radius = bs(r2)
    assert radius == 3.0 and centre == pytest.approx((2, 0, 0))
    # a plane forces the unbounded sphere at the origin
    p = Collider.from_any([Sphere((10, 0, 0), 1), Plane((0, 0, 1), 0)])
    assert bs(p)[0] == (10.0, 0.0, 0.0)
    assert bs(pickle.loads(pickle.dumps(p))) == ((0.0, 0.0, 0.0), INF)
    # the mask comes from the non-empty lists; the sphere set is kept as stored
    st = state_of(Collider())
    st["spheres"] = {"x": [1.0] * 16, "y": [0.0] * 16, "z": [0.0] * 16, "r": [0.5] + [math.nan] * 15, "len": 1}
    st["segments"] = [{"start": (0.0, 0.0, 0.0), "end": (0.0, 2.0, 0.0)}]
    r = Collider(__pickle_state__=dump(st))
    assert r.mask() == 0x480
    assert state_of(r)["spheres"]["x"] == [1.0] * 16
    assert r.collides(Sphere((0, 2.5, 0), 0.5)) and r.collides(Sphere((1, 0, 0.9), 0.5))
    cleared = dict(st, segments=[], spheres=dict(st["spheres"], len=0, r=[math.nan] * 16))
    assert Collider(__pickle_state__=dump(cleared)).mask() == 0
    for bad in (dict(st, spheres=dict(st["spheres"], len=17)), dict(st, spheres=dict(st["spheres"], z=[0.0]))):
        with pytest.raises(ValueError, match=r"^pickle decode failed: "):
            Collider(__pickle_state__=dump(bad))
    with pytest.raises(ValueError, match=r"invalid length 11, expected struct ColliderHelper with 12 elements"):
        Collider(__pickle_state__=dump([[]] * 7 + [state_of(Collider())["spheres"]] + [[]] * 3))


# --------------------------------------------------------------------------
# Collider stretch
# --------------------------------------------------------------------------


def test_stretch_special_cases():
    assert Collider.from_any(SAMPLES[0x800]).try_stretch_d((1, 0, 0)) is None
    assert Collider.from_any([Sphere((0, 0, 0), 1), SAMPLES[0x800]]).try_stretch_d((0, 0, 0)) is None
    e = Collider().try_stretch_d((1, 2, 3))
    assert e.mask() == 0 and bs(e) == ((0.0, 0.0, 0.0), 0.0)
    # zero translation: spheres stay spheres, points become zero-length segments
    st = state_of(Collider.from_any(Sphere((1, 1, 1), 1)))
    st["points"] = [(2.0, 3.0, 4.0)]
    src = Collider(__pickle_state__=dump(st))
    z = src.try_stretch_d(Vec3(0, 0, 0))
    assert z.mask() == 0x480
    seg = z.segments()[0]
    assert list(vec(seg.p1)) == [2, 3, 4] == list(vec(seg.p2))
    assert z.collides(Sphere((2, 3, 4.5), 0.5)) and not z.collides(Sphere((2, 3, 4.6), 0.5))
    # stale centres in padding slots of a restored set are not swept
    st2 = state_of(Collider())
    st2["spheres"] = {"x": [5.0] * 16, "y": [0.0] * 16, "z": [0.0] * 16, "r": [1.0] + [math.nan] * 15, "len": 1}
    stale = Collider(__pickle_state__=dump(st2))
    assert len(stale.try_stretch_d((0, 0, 0)).spheres()) == 1
    assert len(stale.try_stretch_d((0, 0, 1)).capsules()) == 1
    st2["spheres"]["len"] = 0
    assert Collider(__pickle_state__=dump(st2)).try_stretch_d((0, 0, 1)).mask() == 0
    nz = src.try_stretch_d([0, 0, 2])
    assert nz.mask() == 0x401 and len(nz.capsules()) == 1 and list(vec(nz.segments()[0].p2)) == [2, 3, 6]
    # a capsule swept sideways: four capsules and a slab polytope
    side = Collider.from_any(Capsule((0, 0, 0), (1, 0, 0), 0.2)).try_stretch_d((0, 3, 0))
    assert side.mask() == 0x021 and len(side.capsules()) == 4 and len(side.polytopes()) == 1
    assert side.collides(Sphere((0.5, 1.5, 0), 0.01))
    # planes move by max(0, n.t)
    pl = Collider.from_any([Plane((0, 0, 1), 1.0), Plane((0, 0, -1), 1.0)]).try_stretch_d((0, 0, 3))
    assert [p.d for p in pl.planes()] == [4.0, 1.0]
    assert bs(pl) == ((0.0, 0.0, 0.0), INF)
    for unbounded in (Line((0, 0, 0), (0, 1, 0)), Ray((0, 0, 0), (0, 1, 0)), Plane((0, 0, 1), 0)):
        out = Collider.from_any([Sphere((30, 0, 0), 1), unbounded]).try_stretch_d((0, 1, 0))
        assert bs(out) == ((0.0, 0.0, 0.0), INF)


def test_stretch_argument_error(add_note_supported):
    c = Collider.from_any(Sphere((0, 0, 0), 1))
    with pytest.raises(AttributeError) as ei:
        c.try_stretch_d(5)
    if add_note_supported:
        assert "while processing 'translation'" in notes(ei.value)


def test_stretch_pieces_order_bounds_and_coverage():
    rng = np.random.default_rng(71)
    for trial in range(4):
        src = Collider()
        shapes = {k: [random_shape(k, rng) for _ in range(2)] for k in
                  ["sphere", "capsule", "cuboid", "cylinder", "polytope", "polygon", "segment"]}
        for lst in shapes.values():
            for s in lst:
                src.add(s)
        t = tuple(rnd(rng, -2, 2))
        before = src.__getnewargs_ex__()
        out = src.try_stretch_d(t)
        assert src.__getnewargs_ex__() == before

        pieces = {Capsule: [], Cuboid: [], Cylinder: [], ConvexPolytope: [], ConvexPolygon: [], LineSegment: [],
                  Sphere: []}
        for k in ["sphere", "capsule", "cuboid", "cylinder", "polytope", "polygon", "segment"]:
            for s in shapes[k]:
                got = s.stretch(t)
                for piece in got if isinstance(got, list) else [got]:
                    pieces[type(piece)].append(piece)
        for cls, lst in [(Capsule, out.capsules()), (Cuboid, out.cuboids()), (Cylinder, out.cylinders()),
                         (ConvexPolytope, out.polytopes()), (ConvexPolygon, out.polygons()),
                         (LineSegment, out.segments()), (Sphere, [out.spheres()[i] for i in range(len(out.spheres()))])]:
            assert len(lst) == len(pieces[cls]), (trial, cls)
            for a, b in zip(lst, pieces[cls]):
                assert a.abs_diff_eq(b, 1e-6), (trial, cls)
        expect_mask = sum(bit for bit, cls in [(0x001, Capsule), (0x002, Cuboid), (0x004, Cylinder),
                                                (0x010, ConvexPolygon), (0x020, ConvexPolytope),
                                                (0x080, Sphere), (0x400, LineSegment)] if pieces[cls])
        assert out.mask() == expect_mask
        centre, radius = bs(out)
        for piece in members(out):
            b = piece.broadphase()
            assert np.linalg.norm(vec(b.center) - np.array(centre)) + b.radius <= radius * (1 + 1e-5) + 1e-5
        # every member, part-way along the sweep, is inside the stretched collider
        for s in shapes["sphere"] + shapes["capsule"] + shapes["cuboid"] + shapes["segment"]:
            frac = float(rng.uniform(0.1, 0.9))
            probe = s.broadphase().translated(tuple(frac * np.array(t)))
            assert out.collides(Sphere(probe.center, 0.01)), (trial, s)
