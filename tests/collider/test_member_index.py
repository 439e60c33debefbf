"""The collider's member index: answers after any history of growth equal a brute-force scan of the members.

The index is rebuilt lazily and grows by appending, so the faults it can have are histories: a member added
after the last build and never looked at, a copy sharing an index that another copy extends, a member whose
bounding sphere is not finite. Each test drives a collider through such a history and compares every answer
with the members tested one by one.
"""
import math
import pickle

import numpy as np
import pytest

from tarnwick import (Capsule, Collider, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, LineSegment, Quat,
                      Sphere, SphereCollection, Vec3)

from ..helpers import f32, same_bits, state_of

INF, NAN = math.inf, math.nan
AXES = [(1, 0, 0), (0, 1, 0), (0, 0, 1)]


def vec(rng, spread):
    return tuple(float(v) for v in rng.uniform(-spread, spread, size=3))


def member(rng, kind, spread=6.0):
    c = vec(rng, spread)
    if kind == "sphere":
        return Sphere(c, float(rng.uniform(0.05, 0.6)))
    if kind == "capsule":
        return Capsule(c, np.add(c, vec(rng, 1.0)), float(rng.uniform(0.05, 0.4)))
    if kind == "cylinder":
        return Cylinder(c, np.add(c, vec(rng, 1.0)), float(rng.uniform(0.05, 0.4)))
    if kind == "cuboid":
        q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
        return Cuboid(c, [tuple(map(float, q[:, k])) for k in range(3)], tuple(map(float, rng.uniform(0.05, 0.5, 3))))
    if kind == "segment":
        return LineSegment(c, np.add(c, vec(rng, 1.0)))
    if kind == "polygon":
        return ConvexPolygon(c, vec(rng, 1.0), [(0, 0), (0.6, 0), (0.3, 0.5)])
    raise AssertionError(kind)


MEMBER_KINDS = ["sphere", "sphere", "sphere", "capsule", "cylinder", "cuboid", "segment", "polygon"]
QUERY_KINDS = ["sphere", "capsule", "cylinder", "cuboid", "segment", "polygon"]


def random_members(rng, n, spread=6.0):
    return [member(rng, MEMBER_KINDS[int(rng.integers(len(MEMBER_KINDS)))], spread) for _ in range(n)]


def brute(members, q):
    return any(m.collides(q) for m in members)


def moved_members(members, how, arg):
    """The members as the collider moves them: a collider turns its spheres about the origin."""
    if how == "translated":
        return [m.translated(arg) for m in members]
    if how == "rotated_quat":
        return [Sphere(arg * m.center, m.radius) if isinstance(m, Sphere) else m.rotated_quat(arg)
                for m in members]
    return [m.scaled(arg) for m in members]


def queries(rng, count, spread=7.0):
    return [member(rng, QUERY_KINDS[int(rng.integers(len(QUERY_KINDS)))], spread) for _ in range(count)]


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_growth_histories_answer_like_a_member_scan(seed):
    rng = np.random.default_rng(seed)
    col, members = Collider(), []
    snapshots = []  # older colliders (and merged copies) must keep their own answers
    hits = total = 0
    for step in range(120):
        op = rng.choice(["add", "add_many", "include", "include_collider", "merge", "move", "pickle", "snapshot"],
                        p=[0.3, 0.15, 0.15, 0.1, 0.1, 0.06, 0.04, 0.1])
        if op == "add":
            m = member(rng, MEMBER_KINDS[int(rng.integers(len(MEMBER_KINDS)))])
            col.add(m)
            members.append(m)
        elif op == "add_many":  # enough at once to pass the point where the index is rebuilt
            new = random_members(rng, int(rng.integers(20, 90)))
            for m in new:
                col.add(m)
            members += new
        elif op == "include":
            new = random_members(rng, int(rng.integers(1, 5)))
            col.include(new if len(new) > 1 else new[0])
            members += new
        elif op == "include_collider":
            new = random_members(rng, int(rng.integers(1, 40)))
            other = Collider.from_any(new)
            other.collides(Sphere((0, 0, 0), 1))  # the included collider has an index of its own
            col.include(other)
            members += new
        elif op == "merge":
            new = random_members(rng, int(rng.integers(1, 30)))
            snapshots.append((col, list(members)))
            col = col.merge(new)
            members = members + new
        elif op == "move":
            how = rng.choice(["translated", "rotated_quat", "scaled"])
            arg = {"translated": vec(rng, 1.0),
                   "rotated_quat": Quat.from_axis_angle(Vec3(0.0, 0.6, 0.8), float(rng.uniform(0, 3))),
                   "scaled": float(rng.uniform(0.7, 1.4))}[how]
            col = getattr(col, how)(arg)
            members = moved_members(members, how, arg)
        elif op == "pickle":
            col = pickle.loads(pickle.dumps(col))
        else:
            snapshots.append((col, list(members)))
        for q in queries(rng, 6):
            expected = brute(members, q)
            assert col.collides(q) is expected, (seed, step, op, q)
            hits += expected
            total += 1
        if snapshots and step % 5 == 0:
            old, old_members = snapshots[int(rng.integers(len(snapshots)))]
            for q in queries(rng, 3):
                assert old.collides(q) is brute(old_members, q), (seed, step, "snapshot", q)
    assert len(members) > 300
    assert 0.05 * total < hits < 0.95 * total  # both answers are well represented


def test_near_and_far_queries_of_a_large_collider():
    rng = np.random.default_rng(7)
    centres = rng.uniform(-20, 20, size=(3000, 3))
    radii = rng.uniform(0.01, 0.2, size=3000)
    radii[::97] = 3.0  # a few large members widen their boxes
    spheres = [Sphere(tuple(map(float, c)), float(r)) for c, r in zip(centres, radii)]
    col = Collider.from_any(spheres)
    coll = SphereCollection.from_slice(spheres)
    for q in [Sphere(vec(rng, 22.0), float(rng.uniform(0.0, 0.5))) for _ in range(400)] + [
            Sphere((1e3, 0, 0), 1.0), Sphere((0, 0, 0), INF), Sphere((0, 0, 0), -0.5), Sphere((NAN, 0, 0), 1.0)]:
        assert col.collides(q) is coll.any_collides_sphere(q) is brute(spheres, q), q
    # members exactly touching a query through their boxes' corners, where rounding decides
    a = Sphere((f32(0.1), f32(0.2), f32(0.3)), f32(0.7))
    many = [Sphere(tuple(np.add(tuple(a.center), d)), 0.01) for d in rng.uniform(-30, 30, (200, 3))] + [a]
    col = Collider.from_any(many)
    for d in rng.normal(size=(200, 3)):
        d = d / np.linalg.norm(d)
        q = Sphere(tuple(np.add(tuple(a.center), d * (0.7 + 0.3))), 0.3)
        assert col.collides(q) is brute(many, q)


UNBOUNDED = [
    Sphere((0, 0, 0), INF),
    Sphere((INF, 0, 0), INF),
    Cuboid((0, 0, 0), AXES, (INF, 1, 1)),
    Capsule((0, 0, 0), (1, 0, 0), INF),
    Cuboid((0, 0, 0), AXES, (3e38, 3e38, 1)),  # finite, but the length of its half extents overflows
]


@pytest.mark.parametrize("unbounded", UNBOUNDED, ids=repr)
def test_members_with_unbounded_spheres_are_always_tested(unbounded):
    rng = np.random.default_rng(5)
    probes = [Sphere((100, 0, 0), 1.0), Sphere((-100, 3, 0), 1.0), Capsule((50, 50, 0), (60, 50, 0), 0.5),
              Cuboid((0, 100, 0), AXES, (1, 1, 1)), Sphere((0, 0, 1e6), 1.0)]
    finite = random_members(rng, 200)
    histories = {
        "alone": Collider.from_any([unbounded]),
        "first of many": Collider.from_any([unbounded] + finite),
        "last of many": Collider.from_any(finite + [unbounded]),
    }
    late = Collider.from_any(finite)
    late.collides(probes[0])  # the index is built before the member comes
    late.add(unbounded)
    histories["added after a query"] = late
    included = Collider.from_any(finite)
    included.collides(probes[0])
    included.include([unbounded])
    histories["included after a query"] = included
    histories["restored"] = pickle.loads(pickle.dumps(histories["last of many"]))
    for name, col in histories.items():
        members = [unbounded] + (finite if name != "alone" else [])
        for q in probes:
            assert col.collides(q) is brute(members, q), (name, q)
            assert col.collides_other(q) is brute(members, q), (name, q)
    assert brute([unbounded], probes[0])  # the faults this guards against: the member was skipped


def test_nan_members_answer_by_their_own_pair_tests():
    rng = np.random.default_rng(9)
    nan_members = [Sphere((NAN, 0, 0), 1.0), Sphere((0, 0, 0), NAN), Capsule((0, NAN, 0), (1, 0, 0), 0.5),
                   Cuboid((0, 0, NAN), AXES, (1, 1, 1)), LineSegment((NAN, NAN, NAN), (0, 0, 0))]
    finite = random_members(rng, 150)
    col = Collider()
    members = []
    for i, m in enumerate(finite):
        col.add(m)
        members.append(m)
        if i % 30 == 0:
            bad = nan_members[(i // 30) % len(nan_members)]
            col.add(bad)
            members.append(bad)
        if i % 7 == 0:
            for q in queries(rng, 3):
                assert col.collides(q) is brute(members, q)
    for q in queries(rng, 200):
        assert col.collides(q) is brute(members, q)
    alone = Collider.from_any(nan_members)
    for q in queries(rng, 50):
        assert alone.collides(q) is brute(nan_members, q)


def box_polytope(centre, half):
    (x, y, z), (a, b, c) = centre, half
    planes = [((1, 0, 0), x + a), ((-1, 0, 0), -(x - a)), ((0, 1, 0), y + b), ((0, -1, 0), -(y - b)),
              ((0, 0, 1), z + c), ((0, 0, -1), -(z - c))]
    corners = [(x + sx * a, y + sy * b, z + sz * c) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
    return ConvexPolytope(planes, corners)


def sharp_polytope(centre, rng):
    """A needle (a thin tetrahedron): its face planes admit queries far beyond its tip, outside its sphere."""
    d = rng.normal(size=3)
    d = d / np.linalg.norm(d)
    u = np.cross(d, [1.0, 0, 0] if abs(d[0]) < 0.9 else [0, 1.0, 0])
    u = u / np.linalg.norm(u)
    w = np.cross(d, u)
    base = np.asarray(centre, float)
    verts = [base + 2.0 * d, base + 0.08 * u, base - 0.04 * u + 0.07 * w, base - 0.04 * u - 0.07 * w]
    inner = sum(verts) / 4
    planes = []
    for skip in range(4):
        a, b, c = (verts[k] for k in range(4) if k != skip)
        n = np.cross(b - a, c - a)
        n = n / np.linalg.norm(n)
        if n @ (inner - a) > 0:
            n = -n
        planes.append((tuple(map(float, n)), float(n @ a)))
    return ConvexPolytope(planes, [tuple(map(float, v)) for v in verts])


def with_obb_radius(p, half):
    """The polytope with its stored box widened: its member sphere then overlaps every query nearby."""
    state = state_of(p)
    state["obb"]["half_extents"] = (half, half, half)
    return ConvexPolytope(__pickle_state__=pickle.dumps(state, protocol=3))


def member_sphere(shape):
    return Collider.from_any(shape).broadphase()


def sphere_rule(a, b):
    """The member rule in single precision: dz^2 + (dy^2 + dx^2) <= (r_a + r_b)^2."""
    f = np.float32
    dx, dy, dz = (f(qa) - f(ma) for qa, ma in zip(tuple(b.center), tuple(a.center)))
    s = f(a.radius) + f(b.radius)
    return bool(dz * dz + (dy * dy + dx * dx) <= s * s)


def test_polytopes_follow_the_kind_level_rule():
    # For polytopes a member's sphere does not bound where its face-plane test reports contact, so the whole
    # kind is tested once any member sphere overlaps the query's, and not at all otherwise.
    rng = np.random.default_rng(21)
    polys = [box_polytope(vec(rng, 15.0), tuple(rng.uniform(0.1, 0.6, 3))) for _ in range(120)]
    polys += [sharp_polytope(vec(rng, 15.0), rng) for _ in range(60)]
    col = Collider()
    for i, p in enumerate(polys):
        col.add(p)
        if i in (10, 50, 100):
            col.collides(Sphere((0, 0, 0), 1.0))  # tail and rebuilt parts both in play
    # a polytope's plain test: its member sphere made to overlap, so a one-member collider runs the test
    widened = [with_obb_radius(p, 1e4) for p in polys]
    beyond = 0
    for q in [Sphere(vec(rng, 16.0), float(rng.uniform(0.1, 1.5))) for _ in range(150)] + [
            Capsule(vec(rng, 16.0), vec(rng, 16.0), 0.2) for _ in range(50)]:
        qb = member_sphere(q)
        kind_overlaps = any(sphere_rule(member_sphere(p), qb) for p in polys)
        plain = [Collider.from_any(w).collides(q) for w in widened]
        expected = kind_overlaps and any(plain)
        assert col.collides(q) is expected, q
        beyond += kind_overlaps and any(p and not sphere_rule(member_sphere(m), qb) for p, m in zip(plain, polys))
    assert beyond > 0  # some answers come from a member reported outside its own sphere


def collider_spheres_state(col):
    return state_of(col)["spheres"]


def test_include_grows_the_sphere_set_as_pushes_do():
    rng = np.random.default_rng(4)
    spheres = [Sphere(vec(rng, 5.0), float(rng.uniform(0.1, 1.0))) for _ in range(70)]
    by_add, by_include = Collider(), Collider()
    for s in spheres:
        by_add.add(s)
        by_include.include(s)
        if len(spheres) % 9 == 0:
            by_include.collides(s)
    assert pickle.dumps(by_include) == pickle.dumps(by_add)
    # blocks of every size land after the live spheres with fresh padding: centre 0, radius NaN
    col = Collider()
    expected = []
    for size in (3, 13, 16, 1, 40, 0, 17):
        block = [Sphere(vec(rng, 5.0), 0.5) for _ in range(size)]
        col.include(Collider.from_any(block) if block else Collider())
        expected += block
        helper = collider_spheres_state(col)
        stride = -(-len(expected) // 16) * 16
        assert helper["len"] == len(expected)
        assert len(helper["x"]) == stride
        assert same_bits(helper["x"], [f32(s.center.x) for s in expected] + [0.0] * (stride - len(expected)))
        assert same_bits(helper["r"], [f32(s.radius) for s in expected] + [NAN] * (stride - len(expected)))
