import pickle
import types

import numpy as np
import pytest

from tarnwick import Capsule, Mat3, Quat, Sphere, Vec3

f32 = np.float32


def seg_seg_dist(p, d, q, e, n=4001):
    """Float64 distance of two segments by dense sampling of one and exact projection on the other."""
    s = np.linspace(0, 1, n)[:, None]
    pts = np.asarray(p, float) + s * np.asarray(d, float)
    q, e = np.asarray(q, float), np.asarray(e, float)
    ee = e @ e
    t = np.clip(((pts - q) @ e) / ee, 0, 1) if ee > 0 else np.zeros(n)
    return np.sqrt(np.min(np.sum((pts - (q + t[:, None] * e)) ** 2, axis=1)))


def test_sphere_state_bytes_and_round_trip():
    s = Sphere(Vec3(1, 2, 3), 0.5)
    state = s.__getnewargs_ex__()[1]["__pickle_state__"]
    assert state.hex() == (
        "80037d28" + "5806000000" + b"center".hex() + "28" + "473ff0000000000000" + "474000000000000000"
        + "474008000000000000" + "74" + "5806000000" + b"radius".hex() + "473fe0000000000000" + "752e")
    assert pickle.loads(state) == {"center": (1.0, 2.0, 3.0), "radius": 0.5}
    back = pickle.loads(pickle.dumps(Sphere((float("inf"), float("nan"), 0), 0.1)))
    assert back.center.x == float("inf") and back.center.y != back.center.y and back.radius == float(f32(0.1))
    # the state wins over every other argument
    assert Sphere(center=(9, 9, 9), radius=7.0, __pickle_state__=state).abs_diff_eq(s, 0)


@pytest.mark.parametrize("kwargs, error, text", [
    ({}, ValueError, "Sphere requires center argument"),
    ({"radius": 1.0}, ValueError, "Sphere requires center argument"),
    ({"center": None, "radius": 1.0}, ValueError, "Sphere requires center argument"),
    ({"__pickle_state__": b""}, ValueError, "pickle decode failed: "),
    ({"center": "abc", "__pickle_state__": pickle.dumps({})}, AttributeError, "x"),
])
def test_sphere_constructor_errors(kwargs, error, text):
    with pytest.raises(error, match=text):
        Sphere(**kwargs)


def test_capsule_constructor_errors_and_state_fields():
    with pytest.raises(ValueError, match="^Capsule requires p1, p2 arguments"):
        Capsule(p1=(0, 0, 0), radius=1)
    state = pickle.loads(Capsule((0, 0, 0), (0, 0, 2), 1).__getnewargs_ex__()[1]["__pickle_state__"])
    assert state == {"p1": (0, 0, 0), "dir": (0, 0, 2), "radius": 1.0, "rdv": 0.25, "z_aligned": True}
    assert pickle.loads(Capsule((0, 0, 0), (1e-30, 0, 2), 1).__getnewargs_ex__()[1]["__pickle_state__"])[
        "z_aligned"] is False
    zero = pickle.loads(Capsule((1, 1, 1), (1, 1, 1), 2).__getnewargs_ex__()[1]["__pickle_state__"])
    assert zero["dir"] == (0, 0, 0) and zero["rdv"] == 0 and zero["z_aligned"] is True
    # derived fields are restored as stored, never recomputed
    odd = dict(state, rdv=7.0, z_aligned=False)
    c = Capsule(__pickle_state__=pickle.dumps(odd, protocol=3))
    assert pickle.loads(c.__getnewargs_ex__()[1]["__pickle_state__"]) == odd


def test_narrowing_repr_and_fields():
    s = Sphere(center=[0.1, 0, 0], radius=1e300)
    assert s.center.x == 0.10000000149011612 and s.radius == float("inf")
    assert repr(Sphere((0.1, -0.0, 2), 2.0)) == "Sphere(center: [0.1, -0, 2], radius: 2)"
    c = Capsule((0.1, 0, 0), (0.3, 0, 0), 1)
    assert c.p2.x == float(f32(f32(f32(0.3) - f32(0.1)) + f32(0.1)))
    assert repr(c) == f"Capsule(p1: [0.1, 0, 0], p2: [{float(f32(c.p2.x))!r}, 0, 0], radius: 1)".replace(
        repr(float(f32(c.p2.x))), str(f32(c.p2.x)))
    assert list(s.__dict__) == ["center", "radius"] and list(c.__dict__) == ["p1", "p2", "radius"]
    assert s != Sphere(center=[0.1, 0, 0], radius=1e300)


def test_abs_diff_eq():
    c = Vec3(1, 2, 3)
    assert Sphere(c, 1.0).abs_diff_eq(Sphere(c, 1.5), 0.5)
    assert not Sphere(c, 1.0).abs_diff_eq(Sphere(c, 1.5), 0.4999)
    assert not Sphere(c, 1.0).abs_diff_eq(Sphere(c, float("nan")), float("inf"))
    assert Sphere(c, 1.0).abs_diff_eq(types.SimpleNamespace(center=(1, 2, 3), radius=1.0), 0)
    # a capsule compares its stored axis, not the recomputed end point
    assert Capsule((0, 0, 0), (1, 0, 0), 1).abs_diff_eq(Capsule((1, 0, 0), (2, 0, 0), 1), 1.0)
    assert not Capsule((0, 0, 0), (1, 0, 0), 1).abs_diff_eq(Capsule((0, 0, 0), (2, 0, 0), 1), 0.5)


def test_capsule_geometry():
    c = Capsule((0, 0, 0), (0, 0, 4), 1)
    assert c.length() == 4 and c.bounding_sphere() == (Vec3(0, 0, 2), 3.0)
    assert c.closest_point_to((0, 0, 9)) == Vec3(0, 0, 4) and c.closest_point_to((0, 0, -9)) == Vec3(0, 0, 0)
    assert c.closest_point_to((5, 5, 1)) == Vec3(0, 0, 1)
    assert Capsule((0, 0, 0), (4, 0, 0), 1).closest_point_to((9, 9, 9)) == Vec3(4, 0, 0)
    k = Capsule.from_center_orientation(Vec3(1, 1, 1), Mat3.IDENTITY, 2.0, 0.5)
    assert (k.p1, k.p2, k.radius) == (Vec3(1, 0, 1), Vec3(1, 2, 1), 0.5)
    assert pickle.loads(k.__getnewargs_ex__()[1]["__pickle_state__"])["z_aligned"] is False
    swapped = Capsule.from_center_orientation(Vec3(0, 0, 0), Mat3.IDENTITY, -2.0, 0.5)
    assert swapped.p1 == Vec3(0, 1, 0)


@pytest.mark.parametrize("a, b, hit", [
    (Sphere((0, 0, 0), 1), Sphere((2, 0, 0), 1), True),  # touching
    (Sphere((0, 0, 0), 1), Sphere((2.0000002, 0, 0), 1), False),
    (Sphere((0, 0, 0), 1), Capsule((0, 2, -5), (0, 2, 5), 1), True),
    (Sphere((0, 0, 0), 1), Capsule((0, 2.01, -5), (0, 2.01, 5), 1), False),
    (Sphere((3, 0, 0), 1), Capsule((0, 0, 0), (0, 0, 0), 2), True),  # zero length acts as a sphere
    (Capsule((0, 0, 0), (4, 0, 0), 0.5), Capsule((1, 1, 0), (3, 1, 0), 0.5), True),  # parallel, overlapping
    (Capsule((0, 0, 0), (4, 0, 0), 0.5), Capsule((1, 1.01, 0), (3, 1.01, 0), 0.5), False),
    (Capsule((0, 0, 0), (4, 0, 0), 0.5), Capsule((6, 0, 0), (8, 0, 0), 1.5), True),  # end to end, touching
])
def test_contact_cases_in_both_orders(a, b, hit):
    assert a.collides(b) is hit and b.collides(a) is hit


def test_capsule_pairs_against_float64_distance():
    rng = np.random.default_rng(1)
    checked = 0
    for _ in range(300):
        p, q = rng.normal(size=(2, 3)) * 2
        d, e = rng.normal(size=(2, 3)) * 2
        ra, rb = rng.uniform(0.1, 1.0, size=2)
        a, b = Capsule(p, p + d, ra), Capsule(q, q + e, rb)
        gap = seg_seg_dist(a.p1, a.p2 - a.p1, b.p1, b.p2 - b.p1) - (a.radius + b.radius)
        if abs(gap) < 1e-2:
            continue
        assert a.collides(b) is bool(gap < 0) and b.collides(a) is bool(gap < 0)
        s = Sphere(q, rb)
        sgap = seg_seg_dist(a.p1, a.p2 - a.p1, s.center, (0, 0, 0)) - (a.radius + s.radius)
        if abs(sgap) > 1e-2:
            assert a.collides(s) is bool(sgap < 0) and s.collides(a) is bool(sgap < 0)
        checked += 1
    assert checked > 250


def test_shape_argument_extraction():
    s = Sphere((0, 0, 0), 1)
    assert s.collides(types.SimpleNamespace(center=(1.5, 0, 0), radius=0.5))
    # p1, p2, radius reads as a capsule (tried before a cylinder)
    assert s.collides(types.SimpleNamespace(p1=(0, 3, 0), p2=(0, 5, 0), radius=2.0))
    Foreign = type("Sphere", (), {"center": (5.0, 0, 0), "radius": 4.0})
    assert s.collides(Foreign())
    Broken = type("Capsule", (), {"p1": (0, 0, 0), "p2": (1, 0, 0)})
    with pytest.raises(AttributeError):
        s.collides(Broken())
    for bad in (5, "abc", None, Vec3(1, 2, 3)):
        with pytest.raises(TypeError, match=r"^expected a Shape \(Sphere, Cuboid, Cylinder, etc.\)") as info:
            s.collides(bad)
        if hasattr(info.value, "__notes__"):
            assert info.value.__notes__ == ["while processing 'other'"]


def test_transforms_and_bounds():
    s = Sphere((1, 2, 3), 2)
    assert s.rotated_mat(Mat3.from_rotation_z(1.0)).abs_diff_eq(s, 0)
    assert s.translated((1, 1, 1)).center == Vec3(2, 3, 4) and s.scaled(3).radius == 6
    a, o = s.aabb(), s.obb()
    assert a.half_extents == [2, 2, 2] == o.half_extents and a.center == s.center and a.axis_aligned
    assert s.broadphase().abs_diff_eq(s, 0)
    c = Capsule((1, 0, 0), (3, 0, 0), 1)
    sc = c.scaled(2)
    assert (sc.p1, sc.p2, sc.radius) == (Vec3(1, 0, 0), Vec3(5, 0, 0), 2)
    q = Quat.from_rotation_z(np.pi / 2)
    assert c.rotated_quat(q).p1.abs_diff_eq(Vec3(0, 1, 0), 1e-6)
    box = c.obb()
    assert box.axes == [[1, 0, 0], [0, 0, 1], [0, -1, 0]] and box.half_extents == [2, 1, 1] and not box.axis_aligned
    assert Capsule((0, 0, 0), (0, 0, 2), 1).obb().axes == [[0, 0, 1], [0, 1, 0], [-1, 0, 0]]
    assert Capsule((0, 0, 0), (0, 0, 0), 1.5).obb().half_extents == [1.5, 1.5, 1.5]
    assert c.aabb().center == Vec3(2, 0, 0) and c.aabb().half_extents == [2, 1, 1]
    assert c.broadphase().radius == 2
    # scaling by 0 recomputes the reciprocal length but keeps the flag
    z = pickle.loads(c.scaled(0).__getnewargs_ex__()[1]["__pickle_state__"])
    assert z["dir"] == (0, 0, 0) and z["rdv"] == 0 and z["z_aligned"] is False
