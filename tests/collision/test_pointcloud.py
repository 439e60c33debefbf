import math
import pickle

import numpy as np
import pytest

from tarnwick import (Affine3, Capsule, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment, Mat3,
                      Plane, Pointcloud, Quat, Ray, Sphere, Vec3)

from .plain_state import plain_state, state_of

f32 = np.float32
INF = float("inf")


def is_internal_failure(exc, text):
    return type(exc).__name__ == "InternalFailure" and not isinstance(exc, Exception) and str(exc) == text


def brute_sphere(points, c, r, pr):
    """The tree's question asked of every point in float32, distances summed (dx^2 + dy^2) + dz^2."""
    d = points.astype(f32) - np.asarray(c, dtype=f32)
    d2 = (d[:, 0] * d[:, 0] + d[:, 1] * d[:, 1]) + d[:, 2] * d[:, 2]
    rr = (f32(r) + f32(pr)) * (f32(r) + f32(pr))
    return bool(np.any(d2 <= rr)), np.min(np.abs(np.sqrt(d2.astype(float)) - (float(f32(r)) + float(f32(pr))))) \
        if len(points) else INF


def mat_rows(m):
    return np.array(m.to_cols_array(), dtype=float).reshape(3, 3).T


# ---- the tree against brute force ------------------------------------------------------------------------

@pytest.mark.parametrize("n", [0, 1, 2, 3, 7, 8, 9, 100, 2000])
def test_tree_answers_like_brute_force_for_radii_inside_r_range(n):
    rng = np.random.default_rng(n)
    for trial in range(3):
        pts = rng.normal(size=(n, 3)).astype(f32) * f32(2.0)
        r_min, r_max, pr = [(0.0, 0.3, 0.0), (0.05, 0.5, 0.02), (0.2, 1.5, 0.1)][trial]
        cloud = Pointcloud(pts.tolist(), (r_min, r_max), pr)
        checked = hits = 0
        for _ in range(150):
            c = rng.normal(size=3) * 2.2
            r = float(f32(rng.uniform(r_min, r_max - pr)))
            expected, margin = brute_sphere(pts, c, r, pr)
            if margin < 1e-5:
                continue  # exact-contact rounding
            q = Sphere(c, r)
            assert q.collides(cloud) is expected and cloud.collides(q) is expected
            checked += 1
            hits += expected
        assert checked > 100 and (n < 100 or 0 < hits < checked)


def test_default_r_range_reaches_only_the_point_of_the_centres_cell():
    cloud = Pointcloud([(0, 3, 0), (1, 0, 0)])  # split x = 0.5; each leaf keeps only its own point
    assert not cloud.collides(Sphere((0.4, 0, 0), 0.7))  # (1, 0, 0) is 0.6 away, but in the other cell
    assert Pointcloud([(0, 3, 0), (1, 0, 0)], (0.0, 1.0)).collides(Sphere((0.4, 0, 0), 0.7))
    # a centre exactly on the split value descends to the right: it finds (1, 0, 0) at exactly 0.5
    assert cloud.collides(Sphere((0.5, 0, 0), 0.5))


def test_touching_counts_and_padding_never_hits():
    cloud = Pointcloud([(0, 0, 0)], (0.0, 10.0), 0.5)
    assert cloud.collides(Sphere((3, 0, 0), 2.5)) and not cloud.collides(Sphere((3, 0, 0), 2.4999998))
    # the leaf's list is the point and seven +inf entries, which no finite query reaches
    assert not cloud.collides(Sphere((1e15, 1e15, 1e15), 1e15))
    empty = Pointcloud([], (0.0, 10.0), 0.5)
    assert not empty.collides(Sphere((0, 0, 0), 1e30)) and not Sphere((0, 0, 0), INF).collides(empty)


# ---- every kind against a brute-force per-point distance ---------------------------------------------------

def seg_dist(q, a, d, lo=0.0, hi=1.0):
    dd = d @ d
    t = np.clip(((q - a) @ d) / dd, lo, hi) if dd > 0 else np.zeros(len(q))
    return np.linalg.norm(q - (a + t[:, None] * d), axis=1)


def box_dist(q, c, axes, h):
    local = (q - c) @ np.asarray(axes, dtype=float).T
    return np.linalg.norm(np.maximum(np.abs(local) - h, 0), axis=1)


def cyl_dist(q, p, d, r):
    v = q - p
    t = (v @ d) / (d @ d)
    radial = np.linalg.norm(v - t[:, None] * d, axis=1)
    axial = np.linalg.norm(d) * (t - np.clip(t, 0, 1))
    return np.hypot(axial, np.maximum(radial - r, 0))


def polygon_dist(q, poly):
    c, n, u, v = (np.array(list(x)) for x in (poly.center, poly.normal, poly.u_axis, poly.v_axis))
    verts = np.array(poly.vertices_2d, dtype=float)
    rel = q - c
    h, x, y = rel @ n, rel @ u, rel @ v
    p2 = np.stack([x, y], axis=1)
    inside = np.ones(len(q), dtype=bool)
    flat = np.full(len(q), INF)
    for i in range(len(verts)):
        a, b = verts[i], verts[(i + 1) % len(verts)]
        e = b - a
        inside &= (e[0] * (p2[:, 1] - a[1]) - e[1] * (p2[:, 0] - a[0])) >= 0
        t = np.clip(((p2 - a) @ e) / (e @ e), 0, 1)
        flat = np.minimum(flat, np.linalg.norm(p2 - (a + t[:, None] * e), axis=1))
    return np.hypot(h, np.where(inside, 0, flat))


def random_unit(rng):
    v = rng.normal(size=3)
    return v / np.linalg.norm(v)


def random_case(kind, rng):
    """A shape of the kind near the unit cloud, and its float64 distance function (per point, against which
    `pr` is compared)."""
    c = rng.uniform(-1.6, 1.6, 3)
    if kind == "capsule":
        d, r = rng.normal(size=3) * 0.6, rng.uniform(0.02, 0.3)
        s = Capsule(c, c + d, r)
        a, b = np.array(list(s.p1)), np.array(list(s.p2))
        return s, lambda q: seg_dist(q, a, b - a) - s.radius
    if kind == "cylinder":
        d, r = rng.normal(size=3) * 0.6, rng.uniform(0.02, 0.3)
        s = Cylinder(c, c + d, r)
        a, b = np.array(list(s.p1)), np.array(list(s.p2))
        return s, lambda q: cyl_dist(q, a, b - a, s.radius)
    if kind == "cuboid":
        rot = Mat3.from_axis_angle(Vec3(*random_unit(rng)), rng.uniform(0, 6))
        axes, h = mat_rows(rot), rng.uniform(0.05, 0.4, 3)
        s = Cuboid(c, axes.tolist(), h)
        return s, lambda q: box_dist(q, np.array(list(s.center)), np.array(s.axes), np.array(s.half_extents))
    if kind == "polytope":
        # a turned box: its six face planes and eight corners describe the same solid
        rot = mat_rows(Mat3.from_axis_angle(Vec3(*random_unit(rng)), rng.uniform(0, 6)))
        h = rng.uniform(0.05, 0.4, 3)
        planes = [(tuple(sign * rot[k]), float(sign * rot[k] @ c) + h[k]) for k in range(3) for sign in (1, -1)]
        corners = [tuple(c + (np.array(signs) * h) @ rot) for signs in np.ndindex(2, 2, 2)
                   for signs in [2 * np.array(signs) - 1]]
        s = ConvexPolytope(planes, corners)
        stored = [(np.array(n), d) for n, d in s.planes]
        return s, lambda q: np.max([q @ n - d for n, d in stored], axis=0)
    if kind == "polygon":
        k = 5
        angles = np.sort(rng.uniform(0, 2 * np.pi, k))
        s = ConvexPolygon(c, tuple(random_unit(rng)), [(0.5 * math.cos(a), 0.5 * math.sin(a)) for a in angles])
        return s, lambda q: polygon_dist(q, s)
    if kind in ("line", "ray", "segment"):
        d = random_unit(rng) * rng.uniform(0.3, 1.5)
        lo, hi = {"line": (-INF, INF), "ray": (0, INF), "segment": (0, 1)}[kind]
        s = {"line": Line(c, d), "ray": Ray(c, d), "segment": LineSegment(c, c + d)}[kind]
        o = np.array(list(s.origin if kind != "segment" else s.p1))
        dv = np.array(list(s.dir)) if kind != "segment" else np.array(list(s.p2)) - o
        return s, lambda q: seg_dist(q, o, dv, lo, hi)
    if kind == "plane":
        n = random_unit(rng)
        s = Plane(n, float(n @ c))
        nn = np.array(list(s.normal))
        return s, lambda q: q @ nn - s.d
    raise ValueError(kind)


KINDS = ["capsule", "cylinder", "cuboid", "polytope", "polygon", "line", "ray", "segment", "plane"]


@pytest.mark.parametrize("kind", KINDS)
def test_every_kind_against_brute_force_points(kind):
    rng = np.random.default_rng(KINDS.index(kind) + 10)
    pts = rng.uniform(-1, 1, (200, 3)).astype(f32)
    pr = float(f32(0.05))
    base = Pointcloud(pts.tolist(), (0.01, 8.0), pr)
    move = Affine3.from_rotation_translation(Quat.from_axis_angle(Vec3(1, 2, 3).normalize(), 0.7), Vec3(0.3, -0.2, 0.1))
    moved_pts = pts.astype(float) @ mat_rows(move.matrix3).T + np.array(list(move.translation))
    outcomes = set()
    for cloud, world in ((base, pts.astype(float)), (base.transformed(move), moved_pts)):
        for _ in range(60):
            shape, dist = random_case(kind, rng)
            gap = dist(world) - pr
            if np.min(np.abs(gap)) < 1e-3:
                continue
            expected = bool(np.any(gap <= 0))
            assert cloud.collides(shape) is expected, (kind, shape)
            assert shape.collides(cloud) is expected, (kind, shape)
            outcomes.add(expected)
    assert outcomes == {True, False}


def test_prefilter_and_degenerate_shapes():
    cloud = Pointcloud([(0, 0, 0), (5, 0, 0)], (0.0, 10.0), 0.1)
    # degenerate axes are tested as their start point
    assert Capsule((0.5, 0, 0), (0.5, 0, 0), 0.4).collides(cloud)
    assert not Capsule((0.6, 0, 0), (0.6, 0, 0), 0.4).collides(cloud)
    assert LineSegment((0.1, 0, 0), (0.1, 0, 0)).collides(cloud)
    # a polytope without planes accepts every point its box prefilter lets through
    empty_planes = ConvexPolytope([], [(0.05, 0, 0), (0.1, 0.05, 0)])
    assert cloud.collides(empty_planes)
    assert not ConvexPolytope([], [(2.2, 0, 0), (2.3, 0.1, 0)]).collides(cloud)
    # a range too small for the shape's bounding radius lets the tree prefilter miss a touching point
    # (the bounding sphere's centre lands in the cell of (0, 10, 0), whose list lacks (5, 0, 0))
    pts = [(0, 10, 0), (5, 0, 0)]
    long_capsule = Capsule((-3, 0.15, 0), (5, 0.15, 0), 0.1)
    assert long_capsule.collides(Pointcloud(pts, (0.0, 10.0), 0.1))
    assert not long_capsule.collides(Pointcloud(pts, (0.0, 0.5), 0.1))


def test_two_clouds_refuse_each_other():
    a = Pointcloud([(0, 0, 0)])
    with pytest.raises(ValueError, match="^Pointcloud-Pointcloud collision is not supported$"):
        a.collides(Pointcloud([(0, 0, 0)]))
    with pytest.raises(TypeError):
        a.collides(5)


# ---- moves and scaling -------------------------------------------------------------------------------------

def test_moved_clouds_answer_like_clouds_of_moved_points():
    rng = np.random.default_rng(7)
    pts = rng.uniform(-1, 1, (300, 3))
    pr, rng_range = 0.03, (0.05, 2.0)
    cloud = Pointcloud(pts.tolist(), rng_range, pr)
    q = Quat.from_axis_angle(Vec3(0.3, -1, 0.5).normalize(), 1.1)
    m = Mat3.from_quat(q)
    a = Affine3.from_rotation_translation(q, Vec3(2, -1, 0.5))
    t = Vec3(0.25, 10, -3)
    rows = mat_rows(m)
    moves = [
        (cloud.translated(t), pts + np.array(list(t))),
        (cloud.rotated_mat(m), pts @ rows.T),
        (cloud.rotated_quat(q), pts @ rows.T),
        (cloud.transformed(a), pts @ mat_rows(a.matrix3).T + np.array(list(a.translation))),
        (cloud.translated(t).rotated_mat(m), (pts + np.array(list(t))) @ rows.T),
    ]
    for moved, new_pts in moves:
        rebuilt = Pointcloud(new_pts.tolist(), rng_range, pr)
        assert moved.aabb().abs_diff_eq(cloud.aabb(), 0) and moved.broadphase().abs_diff_eq(cloud.broadphase(), 0)
        for _ in range(100):
            c = new_pts[rng.integers(len(new_pts))] + rng.normal(size=3) * 0.3
            r = rng.uniform(0.05, 0.6)
            margin = np.min(np.abs(np.linalg.norm(new_pts - c, axis=1) - (r + pr)))
            if margin < 1e-4:
                continue
            assert Sphere(c, r).collides(moved) is Sphere(c, r).collides(rebuilt)
            cap = Capsule(c, c + rng.normal(size=3) * 0.3, r / 3)
            assert cap.collides(moved) is cap.collides(rebuilt) or abs(
                np.min(seg_dist(new_pts, np.array(list(cap.p1)), np.array(list(cap.p2)) - np.array(list(cap.p1))))
                - (cap.radius + pr)) < 1e-4


def test_translated_cloud_collides_where_the_original_did_shifted():
    cloud = Pointcloud([(0, 0, 0), (1, 1, 1)], (0.0, 3.0), 0.0)
    v = Vec3(10, -20, 30)
    moved = cloud.translated(v)
    for s in (Sphere((0.9, 1, 1), 0.1), Sphere((0.5, 0.5, 0.5), 0.1)):
        assert moved.collides(s.translated(v)) is cloud.collides(s)
    state = pickle.loads(state_of(moved))
    assert state["inverse_transform"] == (1, 0, 0, 0, 1, 0, 0, 0, 1, -10, 20, -30)
    assert pickle.loads(state_of(cloud))["inverse_transform"] is None


def test_scaled_rebuilds_in_world_coordinates():
    pts = [(1, 0, 0), (0, 2, 0), (0, 0, 3)]
    cloud = Pointcloud(pts, (0.1, 1.0), 0.25).translated((5, 0, 0))
    big = cloud.scaled(2)
    state = pickle.loads(state_of(big))
    assert state["inverse_transform"] is None
    assert state["r_range"] == (float(f32(0.2)), 2.0) and state["point_radius"] == 0.5
    assert state["spheres"]["x"][:3] == [7, 5, 5] and state["spheres"]["y"][:3] == [0, 4, 0]
    assert big.abs_diff_eq(Pointcloud([(7, 0, 0), (5, 4, 0), (5, 0, 6)], (0.2, 2.0), 0.5), 0)
    with pytest.raises(BaseException) as info:
        cloud.scaled(float("nan"))
    assert is_internal_failure(
        info.value, "index type I must be able to support all points in CAPT during construction: NonFinite")


# ---- construction, state and the edge cases of the tree ---------------------------------------------------

def test_empty_one_and_three_point_trees():
    empty = Pointcloud([], (0.5, 1.0), 0.25)
    assert state_of(empty) == plain_state({
        "tree": {"tests": [], "aabbs": [{"lo": [INF] * 3, "hi": [INF] * 3}], "starts": [0, 0],
                 "afforded": [[], [], []], "r_point": 0.25, "lanes_log2": 3},
        "spheres": {"x": [], "y": [], "z": [], "r": [], "len": 0},
        "point_radius": 0.25, "r_range": (0.5, 1.0), "inverse_transform": None})
    assert empty.aabb().half_extents == [0, 0, 0] and empty.aabb().center == Vec3(0, 0, 0)
    assert empty.broadphase().abs_diff_eq(Sphere((0, 0, 0), 0), 0)

    one = Pointcloud([(1, 2, 3)], (0.5, 1.0), 0.25)
    pad = [INF] * 7
    assert state_of(one) == plain_state({
        "tree": {"tests": [], "aabbs": [{"lo": [1.0, 2.0, 3.0], "hi": [1.0, 2.0, 3.0]}], "starts": [0, 8],
                 "afforded": [[1.0] + pad, [2.0] + pad, [3.0] + pad], "r_point": 0.25, "lanes_log2": 3},
        "spheres": {"x": [1.0] + [0.0] * 15, "y": [2.0] + [0.0] * 15, "z": [3.0] + [0.0] * 15,
                    "r": [0.25] + [float("nan")] * 15, "len": 1},
        "point_radius": 0.25, "r_range": (0.5, 1.0), "inverse_transform": None})

    tree = pickle.loads(state_of(Pointcloud([(0, 0, 0), (1, 0, 0), (0, 1, 0)], (0.1, 0.5), 0.0)))["tree"]
    assert tree["tests"][:2] == [0.5, 0.5] and tree["tests"][2] == INF  # the right pair is a point and padding
    assert len(tree["aabbs"]) == 4 and tree["aabbs"][3] == {"lo": [INF] * 3, "hi": [INF] * 3}
    assert tree["starts"][3] == tree["starts"][4] and all(s % 8 == 0 for s in tree["starts"])
    # the first leaf holds its point and the two within r_max of its cell on every bounding axis
    assert tree["afforded"][0][:3] == [0, 1, 0] and tree["afforded"][1][:3] == [0, 0, 1]


@pytest.mark.parametrize("points", [[(0, 0, float("nan"))], [(1, 2, 3), (float("inf"), 0, 0)]])
def test_non_finite_points_are_an_internal_failure(points):
    for build in (lambda: Pointcloud(points), lambda: Pointcloud.from_list(points, 0.1),
                  lambda: Pointcloud.from_numpy(np.array(points))):
        with pytest.raises(BaseException) as info:
            build()
        assert is_internal_failure(
            info.value, "index type I must be able to support all points in CAPT during construction: NonFinite")


def test_r_range_from_the_data():
    def r_range(cloud):
        return pickle.loads(state_of(cloud))["r_range"], pickle.loads(state_of(cloud))["point_radius"]

    assert r_range(Pointcloud.from_list([[3, 4, 0]], 0.5)) == ((5.0, 5.5), 0.5)
    assert r_range(Pointcloud.from_list([], 0.5)) == ((0.0, 0.5), 0.5)
    pts = np.array([[0.1, 0.2, 0.3], [1, -2, 2], [0, 0, 0.5]])
    (lo, hi), pr = r_range(Pointcloud.from_numpy(pts))
    norms = np.sqrt((pts.astype(f32) ** 2).sum(axis=1, dtype=f32))
    assert pr == float(f32(0.033)) and lo == float(norms.min()) and hi == float(f32(norms.max()) + f32(0.033))
    assert r_range(Pointcloud(pts)) == ((0.0, 0.0), 0.0)


def test_from_numpy_reads_any_layout():
    base = np.arange(30, dtype=float).reshape(10, 3) / 7
    expected = Pointcloud.from_numpy(base, 0.1)
    for layout in (np.asfortranarray(base), base.tolist(), (base * 7).astype(np.int64) / 7,
                   np.flipud(np.flipud(base))):
        assert Pointcloud.from_numpy(layout, 0.1).abs_diff_eq(expected, 0)
    backwards = base[::-1]  # a negative row stride
    assert Pointcloud.from_numpy(backwards, 0.1).abs_diff_eq(Pointcloud.from_numpy(backwards.copy(), 0.1), 0)
    assert not Pointcloud.from_numpy(backwards, 0.1).abs_diff_eq(expected, 0)
    strided = np.zeros((10, 6))
    strided[:, ::2] = base
    assert Pointcloud.from_numpy(strided[:, ::2], 0.1).abs_diff_eq(expected, 0)
    with pytest.raises(ValueError, match="^points must be \\(N, 3\\)"):
        Pointcloud.from_numpy(np.zeros((4, 2)))
    with pytest.raises(ValueError):
        Pointcloud.from_numpy(np.zeros(3))


def test_constructor_errors_and_protocol():
    with pytest.raises(ValueError, match="^Pointcloud requires points argument$"):
        Pointcloud(r_range=(0.0, 1.0))
    with pytest.raises(ValueError, match="^Pointcloud requires points argument$"):
        Pointcloud(None)
    with pytest.raises(TypeError) as info:
        Pointcloud("abc")
    if hasattr(info.value, "__notes__"):
        assert info.value.__notes__ == ["while processing 'points'"]
    for bad in ([0.0, 1.0], (0.0, 1.0, 2.0), (0.0, "x"), None):
        with pytest.raises((TypeError, ValueError)) as info:
            Pointcloud([(0, 0, 0)], bad)
        if hasattr(info.value, "__notes__"):
            assert info.value.__notes__ == ["while processing 'r_range'"]
    with pytest.raises(ValueError, match="expected a sequence of length 3"):
        Pointcloud([(0, 0)])
    cloud = Pointcloud([(0, 0, 0), (1, 1, 1)], (0.0, 1.0), 0.5)
    assert repr(cloud) == "Pointcloud(...)" and cloud.__dict__ == {}
    assert Pointcloud.__text_signature__ == "(points=None, r_range=..., point_radius=0.0, *, __pickle_state__=None)"
    back = pickle.loads(pickle.dumps(cloud.rotated_quat(Quat.from_rotation_z(0.5))))
    assert state_of(back) == state_of(cloud.rotated_quat(Quat.from_rotation_z(0.5)))
    # the tree, range and transform are not compared
    assert cloud.abs_diff_eq(Pointcloud([(0, 0, 0), (1, 1, 1)], (0.0, 9.0), 0.5).translated((1, 0, 0)), 0)
    assert not cloud.abs_diff_eq(Pointcloud([(0, 0, 0), (1, 1, 1)], (0.0, 1.0), 0.6), 0.05)
    assert not cloud.abs_diff_eq(Pointcloud([(0, 0, 0)], (0.0, 1.0), 0.5), 10)
    assert cloud.abs_diff_eq(Pointcloud([(0, 0, 0), (1, 1, 1.5)], (0.0, 1.0), 0.5), 0.5)
    with pytest.raises(TypeError):
        cloud.abs_diff_eq(Sphere((0, 0, 0), 1), 0)


# ---- untrusted states --------------------------------------------------------------------------------------

def cloud_state(**tree_changes):
    state = pickle.loads(state_of(Pointcloud([(0, 0, 0), (1, 0, 0), (0, 1, 0)], (0.1, 0.5), 0.0)))
    state["tree"].update(tree_changes)
    return pickle.dumps(state, protocol=3)


@pytest.mark.parametrize("changes, text", [
    ({"starts": [0, 8, 16, 24, 32]}, "beyond the 24 afforded entries"),
    ({"starts": [0, 8, 16, 12, 24]}, "not a multiple of 8"),
    ({"starts": [0, 16, 8, 24, 24]}, "decrease"),
    ({"starts": [0, 8, 16, 24]}, "do not fit together"),
    ({"tests": [0.5, 0.5]}, "do not fit together"),
    ({"tests": [0.5] * 7, "starts": [0] * 9}, "do not fit together"),
    ({"afforded": [[0.0] * 24, [0.0] * 24]}, "expected 3 afforded arrays, got 2"),
    ({"afforded": [[0.0] * 24, [0.0] * 24, [0.0] * 16]}, "differ in length"),
    ({"lanes_log2": 40}, "lanes_log2 40"),
    ({"lanes_log2": 4294967295}, "lanes_log2 4294967295"),
])
def test_inconsistent_trees_are_refused(changes, text):
    with pytest.raises(ValueError, match="^pickle decode failed: decoding error: .*" + text):
        Pointcloud(__pickle_state__=cloud_state(**changes))


def test_valid_odd_states_round_trip_byte_for_byte():
    for lanes in (0, 2, 3, 5, 10):
        written = state_of(Pointcloud(__pickle_state__=cloud_state(lanes_log2=lanes)))
        assert state_of(Pointcloud(__pickle_state__=written)) == written
        assert pickle.loads(written)["tree"]["lanes_log2"] == lanes
        assert Pointcloud(__pickle_state__=written).collides(Sphere((0.9, 0, 0), 0.2))
    # a sphere set inside the cloud is checked like a SphereCollection's
    state = pickle.loads(state_of(Pointcloud([(0, 0, 0)])))
    state["spheres"]["len"] = 17
    with pytest.raises(ValueError, match="exceeds its stride"):
        Pointcloud(__pickle_state__=pickle.dumps(state, protocol=3))
