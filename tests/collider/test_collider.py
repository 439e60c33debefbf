import math
import pickle
import types

import numpy as np
import pytest

import tarnwick as tw
from tarnwick import (Capsule, Collider, ConvexPolygon, Cuboid, Cylinder, Line, LineSegment, Mat3, Plane,
                      Pointcloud, Quat, Ray, Sphere, SphereCollection, Vec3)


def rand_vec(rng, spread=2.5):
    return tuple(float(v) for v in rng.uniform(-spread, spread, size=3))


def rotation_axes(rng):
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    return [tuple(float(v) for v in q[:, k]) for k in range(3)]


def random_cloud(rng, n=40):
    pts = rng.uniform(-1, 1, size=(n, 3)) + rng.uniform(-3, 3, size=3)
    # the tree answers exactly for query radii inside r_range: cover every query used below
    cloud = Pointcloud(pts.tolist(), r_range=(0.0, 20.0), point_radius=float(rng.uniform(0.05, 0.3)))
    if rng.uniform() < 0.5:  # a cloud moved before it joins a collider is bounded where it now is
        cloud = cloud.translated(rand_vec(rng, 3.0)).rotated_quat(Quat.from_rotation_z(float(rng.uniform(0, 6))))
    return cloud


def random_member(rng, kind):
    c = rand_vec(rng)
    if kind == "sphere":
        return Sphere(c, rng.uniform(0.2, 1.0))
    if kind == "capsule":
        return Capsule(c, np.add(c, rand_vec(rng, 1.5)), rng.uniform(0.1, 0.6))
    if kind == "cylinder":
        return Cylinder(c, np.add(c, rand_vec(rng, 1.5)), rng.uniform(0.1, 0.6))
    if kind == "cuboid":
        return Cuboid(c, rotation_axes(rng), tuple(rng.uniform(0.1, 0.8, size=3)))
    if kind == "segment":
        return LineSegment(c, np.add(c, rand_vec(rng, 1.5)))
    if kind == "polygon":
        return ConvexPolygon(c, rand_vec(rng, 1.0), [(0, 0), (1, 0), (0.5, 0.8)])
    if kind == "cloud":
        return random_cloud(rng)
    if kind == "plane":
        return Plane(rand_vec(rng, 1.0), -6.0)
    raise AssertionError(kind)


KINDS = ["sphere", "capsule", "cylinder", "cuboid", "segment", "polygon", "cloud"]
QUERY_KINDS = ["sphere", "capsule", "cylinder", "cuboid", "segment", "polygon"]


def random_scene(rng, n):
    return [random_member(rng, KINDS[int(rng.integers(len(KINDS)))]) for _ in range(n)]


def any_member(members, q):
    return any(m.collides(q) for m in members)


def test_collides_equals_any_member_collides():
    rng = np.random.default_rng(11)
    hits = 0
    for _ in range(60):
        members = random_scene(rng, int(rng.integers(1, 12)))
        col = Collider.from_any(members)
        for _ in range(10):
            q = random_member(rng, QUERY_KINDS[int(rng.integers(len(QUERY_KINDS)))])
            expected = any_member(members, q)
            assert col.collides(q) is expected, (members, q)
            hits += expected
    assert 60 < hits < 540  # both answers are well represented


def test_collides_other_equals_any_member_pair():
    rng = np.random.default_rng(12)
    for _ in range(60):
        a = random_scene(rng, int(rng.integers(1, 6)))
        b = [m for m in random_scene(rng, int(rng.integers(1, 6))) if not isinstance(m, Pointcloud)] or [
            Sphere((0, 0, 0), 1)]
        expected = any(x.collides(y) for x in a for y in b if not (isinstance(x, Pointcloud) and isinstance(y, Pointcloud)))
        assert Collider.from_any(a).collides_other(Collider.from_any(b)) is expected
        assert Collider.from_any(b).collides_other(Collider.from_any(a)) is expected


def test_moved_and_scaled_colliders_match_moved_members():
    rng = np.random.default_rng(13)
    for trial in range(40):
        members = random_scene(rng, 8)
        col = Collider.from_any(members)
        axis = np.array(rand_vec(rng, 1.0))
        q = Quat.from_axis_angle(Vec3(*(axis / np.linalg.norm(axis))), rng.uniform(0, math.pi))
        t = rand_vec(rng, 2.0)
        f = float(rng.uniform(0.3, 2.5))
        m3 = Mat3.from_quat(q)
        moves = [
            (lambda s: s.translated(t), None),
            (lambda s: s.rotated_quat(q), lambda p: q * p),
            (lambda s: s.rotated_mat(m3), lambda p: m3 * p),
            (lambda s: s.transformed(tw.Affine3.from_scale_rotation_translation(Vec3(1.5, 0.5, 2.0), q, Vec3(*t))),
             None),
            (lambda s: s.scaled(f), None),
        ]
        for move, turn in moves:
            shearing = move is moves[3][0]
            scene = members
            if shearing:
                # under a non-rigid map a cloud's own tree prefilter no longer bounds the query it sees, so its
                # direct test is not an oracle there; the other kinds still are
                scene = [m for m in members if not isinstance(m, Pointcloud)] or [Sphere((0, 0, 0), 1)]
            moved_col = move(Collider.from_any(scene) if shearing else col)
            # a member sphere turns about its own centre, while a collider turns its spheres about the origin;
            # a scaled collider keeps its point clouds as they are
            scaling = move is moves[-1][0]
            moved_members = [Sphere(turn(m.center), m.radius) if turn and isinstance(m, Sphere)
                             else m if scaling and isinstance(m, Pointcloud) else move(m) for m in scene]
            for _ in range(6):
                probe = random_member(rng, QUERY_KINDS[int(rng.integers(len(QUERY_KINDS)))])
                expected = any_member(moved_members, probe)
                assert moved_col.collides(probe) is expected, (trial, move, probe)
                # the bounding sphere still encloses every moved member
                assert moved_col.collides_other(probe) is expected


def test_assembly_mask_repr_and_bounds():
    c = Collider()
    assert (c.mask(), repr(c), c.broadphase().radius) == (0, "Collider(mask=0x0000)", 0)
    c.add(Sphere((1, 2, 3), 1))
    assert c.broadphase().abs_diff_eq(Sphere((1, 2, 3), 1), 0)
    c.add(Sphere((1, 2, 3), 5))
    assert c.broadphase().abs_diff_eq(Sphere((1, 2, 3), 5), 0)
    assert repr(c) == "Collider(mask=0x0080)"
    c.add(Plane((0, 0, 1), 0))
    assert c.mask() == 0x088 and c.broadphase().radius == math.inf
    c.refine_bounding()
    assert c.broadphase().radius == math.inf
    box = c.aabb()
    assert box.half_extents == [math.inf] * 3 and all(math.isnan(v) for v in box.center)
    assert Collider.from_any([Sphere((0, 0, 0), 1), Capsule((0, 0, 0), (1, 0, 0), 1)]).mask() == 0x081
    assert Collider.from_any(None).mask() == 0


def test_include_merge_and_empty_other():
    a = Collider.from_any([Sphere((10, 0, 0), 1)])
    b = Collider.from_any([Capsule((0, 0, 0), (0, 0, 1), 0.5)])
    m = a.merge(b)
    assert (a.mask(), b.mask(), m.mask()) == (0x080, 0x001, 0x081)
    assert a.with_any(b).mask() == 0x081
    a.include(Collider())
    bs = a.broadphase()
    assert (bs.center - Vec3(0, 0, 0)).length() <= bs.radius + 1e-5  # grew to reach the origin


def test_conversion_errors():
    with pytest.raises(TypeError, match="`int` exposes none of the collider accessors"):
        Collider.from_any(5)
    with pytest.raises(TypeError, match=r"^PyCollider: sequence item is not a Shape"):
        Collider.from_any([Sphere((0, 0, 0), 1), 5])

    class BadCapsules:
        def capsules(self):
            return 3

    with pytest.raises(TypeError, match=r"^PyCollider: capsules\(\) is not a sequence of shapes: "):
        Collider.from_any(BadCapsules())
    with pytest.raises(TypeError, match=r"^expected a Shape \(Sphere, Cuboid, Cylinder, etc.\)"):
        Collider().add(5)
    with pytest.raises(ValueError, match="^Pointcloud cannot query a Collider<Pointcloud>"):
        Collider().collides(Pointcloud([[0, 0, 0]]))


def test_duck_typed_collider_like():
    class Scene:
        def spheres(self):
            return [Sphere((0, 0, 0), 1)]

        def capsules(self):
            return [types.SimpleNamespace(p1=(5, 0, 0), p2=(6, 0, 0), radius=0.5)]

        def cuboids(self):
            raise RuntimeError("absent")

    c = Collider.from_any(Scene())
    assert c.mask() == 0x081 and c.collides(Sphere((6.5, 0, 0), 0.1))
    coll = SphereCollection.from_slice([Sphere((0, 0, 0), 1), Sphere((3, 0, 0), 1)])
    assert Collider.from_any(types.SimpleNamespace(spheres=lambda: coll)).spheres().len() == 2


def test_pickle_round_trip_rebuilds_broadphase():
    rng = np.random.default_rng(5)
    members = random_scene(rng, 10) + [Plane((0, 0, 1), -20.0), Line((0, 0, -30), (1, 0, 0))]
    c = Collider.from_any(members)
    c.refine_bounding()
    d = pickle.loads(pickle.dumps(c))
    assert d.mask() == c.mask()
    assert d.broadphase().center == Vec3(0, 0, 0) and d.broadphase().radius == math.inf
    for _ in range(30):
        q = random_member(rng, "capsule")
        assert d.collides(q) is c.collides(q)
    two = Collider.from_any([Sphere((0, 0, 0), 1), Sphere((4, 0, 0), 1)])
    two.refine_bounding()
    back = pickle.loads(pickle.dumps(two)).broadphase()
    assert back.abs_diff_eq(Sphere((2, 0, 0), 3), 1e-6)


def test_stretch():
    c = Collider.from_any([Sphere((0, 0, 0), 1), Capsule((0, 0, 0), (1, 0, 0), 0.5)])
    s = c.try_stretch_d((0, 0, 2))
    assert s.mask() == 0x021 and len(s.capsules()) == 5 and len(s.polytopes()) == 1
    assert c.mask() == 0x081  # unchanged
    assert Collider().try_stretch_d((1, 0, 0)).mask() == 0
    assert Collider.from_any([Pointcloud([[0, 0, 0]])]).try_stretch_d((1, 0, 0)) is None
    z = c.try_stretch_d((0, 0, 0))
    assert z.mask() & 0x080


def test_access_flag_with_reentrant_arguments():
    c = Collider.from_any([Sphere((0, 0, 0), 1)])

    def reads_the_collider(self):
        c.mask()  # reading the collider while add holds it
        return (0, 0, 0)

    # named like a shape class, so its attribute errors are not discarded by the trial of every kind
    Reads = type("Sphere", (), {"center": property(reads_the_collider), "radius": 1.0})
    with pytest.raises(RuntimeError, match="^Already mutably borrowed"):
        c.add(Reads())

    def adds_to_the_collider(self):
        c.add(Sphere((9, 9, 9), 1))  # changing the collider while a query holds it
        return (0, 0, 0)

    Adds = type("Sphere", (), {"center": property(adds_to_the_collider), "radius": 1.0})
    with pytest.raises(RuntimeError, match="^Already borrowed"):
        c.collides(Adds())
    assert c.mask() == 0x080 and len(c.spheres()) == 1
