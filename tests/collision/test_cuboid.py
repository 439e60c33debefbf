"""Cuboid: construction, point queries, transforms and bounds, and the sphere, capsule and box pairs.

Oracles: numpy.float32 arithmetic for stored fields, float64 distances (closed form for points, bounded
least squares for box against box, a bounded 1-D minimisation along a capsule axis) and python-fcl.
"""
import math
import pickle
import types

import numpy as np
import pytest
from scipy.optimize import lsq_linear, minimize_scalar

from tarnwick import Affine3, Capsule, Cuboid, Mat3, Quat, Sphere, Vec3

f32 = np.float32
I3 = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
S = math.sqrt(0.5)
ROT45 = ((S, S, 0), (-S, S, 0), (0, 0, 1))
MARGIN = 1e-3


def up(x):
    """The next single-precision value above x."""
    return float(np.nextafter(f32(x), f32(np.inf)))


def state(shape):
    return pickle.loads(shape.__getnewargs_ex__()[1]["__pickle_state__"])


def both(a, b):
    ab, ba = a.collides(b), b.collides(a)
    assert ab == ba, (a, b)
    return ab


def random_axes(rng):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    if np.linalg.det(q) < 0:
        q[:, 0] = -q[:, 0]
    return q.T  # rows are the box axes


def random_box(rng, spread=2.0):
    axes = random_axes(rng) if rng.random() < 0.7 else np.eye(3)
    return Cuboid(rng.uniform(-spread, spread, 3), axes, rng.uniform(0.2, 1.5, 3))


def random_capsule(rng, spread=2.0):
    p = rng.uniform(-spread, spread, 3)
    kind = rng.integers(3)
    d = np.array([0, 0, rng.uniform(-3, 3)]) if kind == 0 else rng.normal(size=3) * (0.0 if kind == 1 else 1.2)
    return Capsule(p, p + d, rng.uniform(0.1, 1.0))


# ---- float64 geometry of the stored (widened) values ----------------------------------------------------


def box64(b):
    return np.array(b.center), np.array(b.axes), np.array(b.half_extents)


def box_gaps(b, points):
    """Per-axis distances outside the box slabs of each point (rows), in float64."""
    c, axes, h = box64(b)
    local = (np.atleast_2d(points) - c) @ axes.T
    return np.maximum(np.abs(local) - h, 0.0)


def box_point_distance(b, p):
    return float(np.linalg.norm(box_gaps(b, p)[0]))


def capsule_axis_closest(cap, b):
    """The axis parameter closest to the box, its distance, and how many box slabs it lies outside."""
    p1, d = np.array(cap.p1), np.array(cap.p2) - np.array(cap.p1)
    f = lambda t: box_point_distance(b, p1 + t * d)  # convex in t
    res = minimize_scalar(f, bounds=(0.0, 1.0), method="bounded", options={"xatol": 1e-12})
    t = min((0.0, 1.0, float(res.x)), key=f)
    return t, f(t), int(np.sum(box_gaps(b, p1 + t * d)[0] > 1e-9))


def box_box_distance(a, b):
    ca, aa, ha = box64(a)
    cb, ab, hb = box64(b)
    m = np.hstack([aa.T, -ab.T])
    res = lsq_linear(m, cb - ca, bounds=(np.concatenate([-ha, -hb]), np.concatenate([ha, hb])), method="bvls",
                     tol=1e-14)
    return float(np.linalg.norm(m @ res.x - (cb - ca)))


def shrunk(b, by):
    return Cuboid(b.center, b.axes, np.array(b.half_extents) - by)


def box_box_verdict(a, b, margin):
    """Whether two boxes overlap, when they are clear of contact by `margin` either way; else None."""
    if box_box_distance(a, b) > margin:
        return False
    if box_box_distance(a, shrunk(b, margin)) < 1e-12:
        return True
    return None


# ---- construction and accessors --------------------------------------------------------------------------


def test_fields_repr_state_and_flag():
    b = Cuboid((1, 2, 3), ROT45, (0.5, 0.1, 1.5))
    s = float(f32(S))
    assert b.center == Vec3(1, 2, 3) and b.axes == [[s, s, 0], [-s, s, 0], [0, 0, 1]]
    assert b.orientation.to_cols_array() == [s, s, 0, -s, s, 0, 0, 0, 1]
    assert b.half_extents == [0.5, float(f32(0.1)), 1.5]
    assert b.full_extents == [1.0, 0.20000000298023224, 3.0]  # doubled after widening
    assert b.axis_aligned is False
    assert repr(b) == "Cuboid(center: [1, 2, 3], half_extents: [0.5, 0.1, 1.5])"
    assert list(b.__dict__) == ["center", "axes", "half_extents"]
    assert state(b) == {"center": (1, 2, 3), "axes": ((s, s, 0), (-s, s, 0), (0, 0, 1)),
                        "half_extents": (0.5, float(f32(0.1)), 1.5), "axis_aligned": False}
    back = pickle.loads(pickle.dumps(b))
    assert back.abs_diff_eq(b, 0) and back.axis_aligned is False
    # the flag wants every off-diagonal component zero; a negative zero counts, a tiny value does not
    assert Cuboid((0, 0, 0), ((2, -0.0, 0), (0, 1, -0.0), (0, 0, 3)), (1, 1, 1)).axis_aligned is True
    assert Cuboid((0, 0, 0), ((1, 1e-30, 0), (0, 1, 0), (0, 0, 1)), (1, 1, 1)).axis_aligned is False
    # abs_diff_eq compares center, axes and half extents, not the flag
    flagged = Cuboid((0, 0, 0), I3, (1, 1, 1))
    assert flagged.abs_diff_eq(Cuboid.from_center_size_orientation((0, 0, 0), (2, 2, 2), Mat3.IDENTITY), 0)
    assert not flagged.abs_diff_eq(Cuboid((0, 0, 0), ((1, 0.5, 0), (0, 1, 0), (0, 0, 1)), (1, 1, 1)), 0.4999)
    # a duck-typed box is read center, half_extents, axes
    duck = types.SimpleNamespace(center=(0, 0, 0), half_extents=(1, 1, 1), axes=I3)
    assert flagged.abs_diff_eq(duck, 0)
    with pytest.raises(AttributeError, match="half_extents"):
        flagged.abs_diff_eq(types.SimpleNamespace(center=(0, 0, 0)), 0)


@pytest.mark.parametrize("args, kwargs, error, text, note", [
    (((0, 0, 0), I3), {}, ValueError, "^Cuboid requires center, axes, half_extents arguments", None),
    ((), {"center": (0, 0, 0), "axes": I3, "half_extents": None}, ValueError, "^Cuboid requires", None),
    (((0, 0, 0), I3[:2], (1, 1, 1)), {}, ValueError, r"^expected a sequence of length 3 \(got 2\)", "axes"),
    (((0, 0, 0), I3, types.SimpleNamespace(x=1, y=1, z=1)), {}, TypeError, "Sequence", "half_extents"),
    (((0, 0, 0), I3, (1, 1, "a")), {}, TypeError, "str", "half_extents"),
])
def test_constructor_errors(args, kwargs, error, text, note):
    with pytest.raises(error, match=text) as info:
        Cuboid(*args, **kwargs)
    if note and hasattr(info.value, "__notes__"):
        assert info.value.__notes__ == [f"while processing '{note}'"]


def test_static_constructors_and_corners():
    b = Cuboid.from_aabb((0, 0, 0), (2, 2, 2))
    assert (b.center, b.half_extents, b.axis_aligned, b.axes) == (Vec3(1, 1, 1), [1, 1, 1], True, [[1, 0, 0],
                                                                                                     [0, 1, 0],
                                                                                                     [0, 0, 1]])
    assert b.corners()[0] == Vec3(0, 0, 0) and b.corners()[7] == Vec3(2, 2, 2)
    assert Cuboid.from_aabb((2, 2, 2), (0, 0, 0)).half_extents == [-1, -1, -1]  # no reordering

    r = Cuboid.from_center_size_orientation((1, 1, 1), (2, 4, -6), Mat3.IDENTITY)
    assert r.half_extents == [1, 2, 3] and r.axis_aligned is False and r.axes == b.axes
    # the half size is taken in double precision and narrowed once
    assert Cuboid.from_center_size_orientation((0, 0, 0), (0.3, 1, 1), Mat3.IDENTITY).half_extents[0] == float(
        f32(0.15))
    m = Mat3.from_rotation_z(0.3)
    cols = np.array(m.to_cols_array()).reshape(3, 3)
    assert Cuboid.from_center_size_orientation((0, 0, 0), (1, 1, 1), m).axes == cols.astype(f32).tolist()
    with pytest.raises(TypeError) as info:
        Cuboid.from_center_size_orientation((0, 0, 0), [2, 4, 6], Mat3.IDENTITY)
    if hasattr(info.value, "__notes__"):
        assert info.value.__notes__ == ["while processing 'size'"]
    with pytest.raises(ValueError, match="^expected tuple of length 3, but got tuple of length 2"):
        Cuboid.from_center_size_orientation((0, 0, 0), (2, 4), Mat3.IDENTITY)

    # corners in sign order (-,-,-), (-,-,+), ..., (+,+,+), in single precision
    box = Cuboid((1, 2, 3), ROT45, (0.5, 0.25, 2))
    c, axes, h = (np.array(box.center, dtype=f32), np.array(box.axes, dtype=f32),
                  np.array(box.half_extents, dtype=f32))
    expected = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            for sz in (-1, 1):
                expected.append(c + axes[0] * f32(sx * h[0]) + axes[1] * f32(sy * h[1]) + axes[2] * f32(sz * h[2]))
    assert [list(p) for p in box.corners()] == np.array(expected).tolist()


def test_point_queries():
    b = Cuboid.from_aabb((-1, -1, -1), (1, 1, 1))
    assert b.contains_point((1, 0.3, -1)) and b.point_dist_sq((0.2, 0.3, 0.9)) == 0
    assert not b.contains_point((up(1), 0, 0)) and b.point_dist_sq((3, 3, 1)) == 8
    rot = Cuboid((0, 0, 0), ROT45, (1, 0.1, 1))
    assert not rot.contains_point((0.5, -0.5, 0)) and rot.contains_point((0.5, 0.5, 0))
    assert rot.bounding_sphere_radius() == float(np.sqrt(f32(1) + f32(0.1) * f32(0.1) + f32(1)))
    # a flagged box treats its axes as the unit axes for distances; containment always projects
    stretched = Cuboid((0, 0, 0), ((2, 0, 0), (0, 1, 0), (0, 0, 1)), (1, 1, 1))
    assert stretched.axis_aligned and stretched.point_dist_sq((1.5, 0, 0)) == 0.25
    assert not stretched.contains_point((0.75, 0, 0)) and stretched.contains_point((0.5, 0, 0))

    rng = np.random.default_rng(3)
    for _ in range(200):
        box = random_box(rng)
        p = rng.uniform(-4, 4, 3)
        dist = box_point_distance(box, p)
        assert box.point_dist_sq(p) == pytest.approx(dist * dist, rel=1e-5, abs=1e-6)
        c, axes, h = box64(box)
        depth = float(np.min(h - np.abs((p - c) @ axes.T)))
        if abs(depth) > 1e-5:
            assert box.contains_point(p) is (depth > 0)


# ---- pairs -----------------------------------------------------------------------------------------------

BOX = Cuboid.from_aabb((-1, -1, -1), (1, 1, 1))
# The same box without the flag: every test takes its projecting path.
BOX_GENERAL = Cuboid.from_center_size_orientation((0, 0, 0), (2, 2, 2), Mat3.IDENTITY)


@pytest.mark.parametrize("box", [BOX, BOX_GENERAL], ids=["aligned", "projected"])
@pytest.mark.parametrize("other, hit", [
    (Sphere((2, 0, 0), 1), True),  # touching a face
    (Sphere((up(2), 0, 0), 1), False),
    (Sphere((4, 5, 0), 5), True),  # touching an edge: 3^2 + 4^2 = 5^2
    (Sphere((4, up(5), 0), 5), False),
    (Capsule((2, 0, -5), (2, 0, 5), 1), True),  # z-aligned, beside a face
    (Capsule((up(2), 0, -5), (up(2), 0, 5), 1), False),
    (Capsule((0, 0, 5), (0, 0, 2), 1), True),  # z-aligned, end above the top face, reversed ends
    (Capsule((0, 0, 5), (0, 0, up(2)), 1), False),
    (Capsule((0.5, 0.5, -9), (0.5, 0.5, -2), 1), True),  # z-aligned, below
    (Capsule((0, 0, 0), (0, 0, 0), 0.0), True),  # a point inside
    (Capsule((2, -5, 0), (2, 5, 0), 1), True),  # along y, beside a face
    (Capsule((up(2), -5, 0), (up(2), 5, 0), 1), False),
    (Capsule((-3, -3, -3), (3, 3, 3), 0.01), True),  # through the box
    (Cuboid((2, 0, 0), I3, (1, 1, 1)), True),  # face to face
    (Cuboid((2, 2, 2), I3, (1, 1, 1)), True),  # corner to corner
    (Cuboid((2.00001, 0, 0), I3, (1, 1, 1)), False),
    (Cuboid((0, 0, 1 + S * 2), ((S, 0, S), (0, 1, 0), (-S, 0, S)), (1, 1, 1)), True),  # edge on a face
    (Cuboid((0, 0, 1.001 + S * 2), ((S, 0, S), (0, 1, 0), (-S, 0, S)), (1, 1, 1)), False),
])
def test_contact_cases_in_both_orders(box, other, hit):
    assert both(box, other) is hit


def test_box_pairs_at_one_step_beyond_contact():
    # the aligned shortcut compares exactly; the separating-axis path widens every axis by 1e-6 of the sizes
    near = (up(2), 0, 0)
    assert not both(BOX, Cuboid(near, I3, (1, 1, 1)))
    assert both(BOX_GENERAL, Cuboid(near, I3, (1, 1, 1)))
    assert both(BOX_GENERAL, Cuboid((2.000002, 0, 0), I3, (1, 1, 1)))
    assert not both(BOX_GENERAL, Cuboid((2.00001, 0, 0), I3, (1, 1, 1)))


def test_capsule_touching_between_candidate_points_collides():
    # The axis x + y = 2.1 passes the box edge x = y = 1 at distance 0.0707 but crosses the face planes
    # 0.1 away from the box: the contact lies between the candidate points and is still found.
    a = Capsule((4.05, -1.95, 0), (-1.95, 4.05, 0), 0.09)
    t, dist, _ = capsule_axis_closest(a, BOX)
    assert dist == pytest.approx(0.1 / math.sqrt(2), rel=1e-5)
    assert both(a, BOX) and both(a, BOX_GENERAL)
    assert not both(Capsule(a.p1, a.p2, 0.07), BOX) and not both(Capsule(a.p1, a.p2, 0.07), BOX_GENERAL)
    assert both(Capsule(a.p1, a.p2, 0.1001), BOX)


def test_shortcut_paths_agree_with_the_general_path():
    rng = np.random.default_rng(11)
    zaligned_checked = 0
    for _ in range(400):
        c, h = rng.uniform(-1, 1, 3), rng.uniform(0.2, 1.5, 3)
        flagged = Cuboid(c, I3, h)
        general = Cuboid.from_center_size_orientation(c, tuple(2 * h), Mat3.IDENTITY)
        assert flagged.axis_aligned and not general.axis_aligned
        sphere = Sphere(rng.uniform(-3, 3, 3), rng.uniform(0.1, 1.5))
        capsule = random_capsule(rng, 3.0)
        # skipping the projection of an identity frame changes nothing, contact or not
        assert both(sphere, flagged) is both(sphere, general)
        if state(capsule)["z_aligned"]:
            t, dist, _ = capsule_axis_closest(capsule, flagged)
            if abs(dist - capsule.radius) > 1e-4:
                assert both(capsule, flagged) is both(capsule, general) is bool(dist < capsule.radius)
                # a slightly tilted axis takes the general path against the flagged box too
                p2 = np.array(capsule.p2) + (1e-5, 0, 0)
                assert both(Capsule(capsule.p1, p2, capsule.radius), flagged) is bool(dist < capsule.radius)
                zaligned_checked += 1
        else:
            assert both(capsule, flagged) is both(capsule, general)
        other = Cuboid(rng.uniform(-2, 2, 3), I3, rng.uniform(0.2, 1.5, 3))
        if box_box_distance(flagged, other) > 1e-4 or box_box_distance(flagged, shrunk(other, 1e-4)) < 1e-12:
            assert both(flagged, other) is both(general, other)
    assert zaligned_checked > 60


def test_pairs_against_float64_distances():
    """Sphere and box pairs are exact. The capsule's eight candidates are exact when the closest point of its
    axis is an end, or lies beside a face of the box (outside at most one pair of slabs); cases closest to
    an edge or corner from the middle of the axis are left out of this oracle."""
    rng = np.random.default_rng(5)
    counts = {"sphere": 0, "capsule": 0, "capsule-left-out": 0, "box": 0}
    for _ in range(300):
        box = random_box(rng)
        sphere = Sphere(rng.uniform(-3, 3, 3), rng.uniform(0.1, 1.5))
        gap = box_point_distance(box, sphere.center) - sphere.radius
        if abs(gap) > MARGIN:
            assert both(sphere, box) is bool(gap < 0)
            counts["sphere"] += 1

        capsule = random_capsule(rng)
        t, dist, outside = capsule_axis_closest(capsule, box)
        if abs(dist - capsule.radius) > MARGIN:
            if t in (0.0, 1.0) or outside <= 1:
                assert both(capsule, box) is bool(dist < capsule.radius), (capsule, box)
                counts["capsule"] += 1
            else:
                counts["capsule-left-out"] += 1

        other = random_box(rng)
        verdict = box_box_verdict(box, other, MARGIN)
        if verdict is not None:
            assert both(box, other) is verdict, (box, other)
            counts["box"] += 1
    assert counts["sphere"] > 250 and counts["capsule"] > 200 and counts["box"] > 200, counts


try:
    import fcl
except ImportError:  # the fcl oracle is optional; the float64 ones above always run
    fcl = None


def fcl_box(b):
    c, axes, h = box64(b)
    return fcl.CollisionObject(fcl.Box(*(2 * h)), fcl.Transform(axes.T, c))


def fcl_capsule(c):
    p1, p2 = np.array(c.p1), np.array(c.p2)
    d = p2 - p1
    n = d / np.linalg.norm(d)
    # a frame whose z axis is the capsule axis
    helper = np.array([1.0, 0, 0]) if abs(n[0]) < 0.9 else np.array([0, 1.0, 0])
    x = np.cross(helper, n)
    x /= np.linalg.norm(x)
    rot = np.column_stack([x, np.cross(n, x), n])
    return fcl.CollisionObject(fcl.Capsule(c.radius, float(np.linalg.norm(d))), fcl.Transform(rot, (p1 + p2) / 2))


def fcl_sphere(s):
    return fcl.CollisionObject(fcl.Sphere(s.radius), fcl.Transform(np.eye(3), np.array(s.center)))


def fcl_collides(a, b):
    return fcl.collide(a, b, fcl.CollisionRequest(), fcl.CollisionResult()) > 0


def test_pairs_against_fcl():
    """Clear of contact by 1e-2, python-fcl agrees with sphere-box, box-box and (where the candidates are
    exact, as above) capsule-box."""
    if fcl is None:
        pytest.skip("python-fcl is not installed")
    rng = np.random.default_rng(8)
    margin = 1e-2
    checked = 0
    for _ in range(300):
        box = random_box(rng)
        sphere = Sphere(rng.uniform(-3, 3, 3), rng.uniform(0.1, 1.5))
        if abs(box_point_distance(box, sphere.center) - sphere.radius) > margin:
            assert sphere.collides(box) is fcl_collides(fcl_sphere(sphere), fcl_box(box))
            checked += 1
        capsule = random_capsule(rng)
        if np.linalg.norm(np.array(capsule.p2) - np.array(capsule.p1)) > 1e-3:
            t, dist, outside = capsule_axis_closest(capsule, box)
            if abs(dist - capsule.radius) > margin and (t in (0.0, 1.0) or outside <= 1):
                assert capsule.collides(box) is fcl_collides(fcl_capsule(capsule), fcl_box(box))
                checked += 1
        other = random_box(rng)
        if box_box_verdict(box, other, margin) is not None:
            assert box.collides(other) is fcl_collides(fcl_box(box), fcl_box(other))
            checked += 1
    assert checked > 600


# ---- transforms and bounds ------------------------------------------------------------------------------


def mat_vec32(cols, v):
    c = np.array(cols, dtype=f32).reshape(3, 3)
    v = np.array(v, dtype=f32)
    return c[0] * v[0] + c[1] * v[1] + c[2] * v[2]


def quat_vec32(q, v):
    b = np.array(q[:3], dtype=f32)
    w = f32(q[3])
    v = np.array(v, dtype=f32)
    cross = np.array([b[1] * v[2] - v[1] * b[2], b[2] * v[0] - v[2] * b[0], b[0] * v[1] - v[0] * b[1]], dtype=f32)
    bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2]
    vb = v[0] * b[0] + v[1] * b[1] + v[2] * b[2]
    return v * (w * w - bb) + b * (f32(2) * vb) + cross * (f32(2) * w)


def test_transforms_and_bounds():
    b = Cuboid((1, 2, 3), ROT45, (0.5, 0.1, 1.5))
    axes32 = np.array(b.axes, dtype=f32)
    t = b.translated((0.1, 0.2, 0.3))
    assert list(t.center) == (np.array([1, 2, 3], dtype=f32) + np.array([0.1, 0.2, 0.3], dtype=f32)).tolist()
    assert t.axes == b.axes and t.half_extents == b.half_extents
    s = b.scaled(0.3)
    assert s.half_extents == (np.array(b.half_extents, dtype=f32) * f32(0.3)).tolist()
    assert s.center == b.center and s.axes == b.axes

    m = Mat3.from_rotation_x(0.7)
    rm = b.rotated_mat(m)
    assert rm.center == b.center  # turns about its own center
    assert rm.axes == [mat_vec32(m.to_cols_array(), a).tolist() for a in axes32] and not rm.axis_aligned
    q = Quat.from_rotation_y(0.4)
    rq = b.rotated_quat(q)
    assert rq.axes == [quat_vec32((q.x, q.y, q.z, q.w), a).tolist() for a in axes32] and rq.center == b.center
    # the flag is recomputed: an exact half turn leaves the off-diagonal components zero, a quarter turn
    # swaps axes and does not
    assert BOX_GENERAL.rotated_mat(Mat3.from_cols_array([-1, 0, 0, 0, -1, 0, 0, 0, 1])).axis_aligned is True
    assert BOX.rotated_mat(Mat3.from_cols_array([0, 1, 0, -1, 0, 0, 0, 0, 1])).axis_aligned is False
    assert BOX_GENERAL.rotated_quat(Quat.IDENTITY).axis_aligned is True

    a = Affine3.from_mat3_translation(Mat3.from_rotation_z(0.2), Vec3(5, 0, -1))
    tr = b.transformed(a)
    cols = a.matrix3.to_cols_array()
    assert list(tr.center) == (mat_vec32(cols, b.center) + np.array([5, 0, -1], dtype=f32)).tolist()
    assert tr.axes == [mat_vec32(cols, ax).tolist() for ax in axes32] and tr.half_extents == b.half_extents
    assert BOX.transformed(Affine3.from_translation(Vec3(1, 2, 3))).axis_aligned is True

    box = b.aabb()
    h = np.array(b.half_extents, dtype=f32)
    expected = [np.abs(axes32[0][k]) * h[0] + np.abs(axes32[1][k]) * h[1] + np.abs(axes32[2][k]) * h[2]
                for k in range(3)]
    assert box.half_extents == [float(e) for e in expected] and box.center == b.center
    assert box.axis_aligned and box.axes == [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    obb = b.obb()
    assert obb.abs_diff_eq(b, 0) and obb.axis_aligned is b.axis_aligned
    sphere = b.broadphase()
    assert sphere.center == b.center and sphere.radius == b.bounding_sphere_radius()
    assert not hasattr(b, "bounding_sphere")
