"""Point clouds at scale: shape scans that visit only nearby blocks of points, the counted tree build, the
size warning, and NumPy point arrays read without per-row conversion."""
import pickle
import warnings

import numpy as np
import pytest

from tarnwick import Collider, ConvexPolytope, Pointcloud, Polyline, Spline

from .test_pointcloud import KINDS, random_case

f32 = np.float32


def scan_cloud(rng, n=6000):
    """Points on three random planes through the region where `random_case` places shapes, with sensor
    noise: most shapes there pass close to some points, as an arm does near a scanned scene."""
    out = []
    for _ in range(3):
        normal = rng.normal(size=3)
        normal /= np.linalg.norm(normal)
        u = np.cross(normal, [1.0, 0, 0] if abs(normal[0]) < 0.9 else [0, 1.0, 0])
        u /= np.linalg.norm(u)
        v = np.cross(normal, u)
        ab = rng.uniform(-1.8, 1.8, (n // 3, 2))
        out.append(rng.uniform(-0.3, 0.3) * normal + ab[:, :1] * u + ab[:, 1:] * v
                   + rng.normal(scale=0.002, size=(n // 3, 3)))
    return np.concatenate(out).astype(f32)


@pytest.mark.parametrize("kind", KINDS)
def test_scans_near_a_large_cloud_answer_like_every_point(kind):
    """Collider members scan without the tree prefilter, so their answer is exactly "some point is within
    the point radius"; the shape's own test adds the prefilter, so it may only say less. Both routes, on a
    fresh and on a restored cloud (whose blocks are made on first use)."""
    rng = np.random.default_rng(KINDS.index(kind) + 50)
    pts = scan_cloud(rng)
    pr = float(f32(0.04))
    fresh = Pointcloud(pts, (0.0, 0.05), pr)
    restored = pickle.loads(pickle.dumps(fresh))
    world = pts.astype(float)
    seen = set()
    for cloud in (fresh, restored):
        member = Collider()
        member.add(cloud)
        for _ in range(50):
            shape, dist = random_case(kind, rng)
            gap = dist(world) - pr
            if np.min(np.abs(gap)) < 1e-3:
                continue
            expected = bool(np.any(gap <= 0))
            assert member.collides(shape) is expected, (kind, shape)
            direct = shape.collides(cloud)
            assert direct is cloud.collides(shape)
            assert not direct or expected, (kind, shape)
            if kind in ("polygon", "line", "ray", "segment", "plane"):  # no prefilter for these kinds
                assert direct is expected
            seen.add(expected)
    assert seen == ({True} if kind == "plane" else {True, False})  # a half-space through the scene always hits


def test_states_do_not_depend_on_threads_or_input_form():
    """Large clouds build on worker threads in chunks; the state is the same bytes as for the same points
    built from a list, and equal to a rebuild after a pickle round trip of the points."""
    rng = np.random.default_rng(7)
    pts = rng.random((20000, 3)).astype(f32)
    a = Pointcloud(pts, (0.0, 0.02), 0.01)
    b = Pointcloud(pts.tolist(), (0.0, 0.02), 0.01)
    state = a.__getnewargs_ex__()[1]["__pickle_state__"]
    assert state == b.__getnewargs_ex__()[1]["__pickle_state__"]
    assert pickle.dumps(pickle.loads(pickle.dumps(a))) == pickle.dumps(a)


def test_large_trees_warn_with_the_remedy():
    pts = np.random.default_rng(3).random((3000, 3))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        Pointcloud(pts, (0.0, 0.02))
    assert not [w for w in caught if issubclass(w.category, ResourceWarning)]
    with pytest.warns(ResourceWarning, match=r"3000 points needs \d+ list entries \(\d+ per point, [\d.]+ MiB\).*"
                                             r"narrower r_range"):
        cloud = Pointcloud(pts, (0.0, 0.3))
    assert cloud.collides(cloud.broadphase())
    # the ranges the norms give are wide: from_numpy of a centred cloud warns too
    with pytest.warns(ResourceWarning):
        Pointcloud.from_numpy(pts - 0.5)
    # a warning turned into an error stops the build before the lists exist
    with warnings.catch_warnings():
        warnings.simplefilter("error", ResourceWarning)
        with pytest.raises(ResourceWarning):
            Pointcloud(pts, (0.0, 0.3))
        unscaled = Pointcloud(pts, (0.0, 0.0))  # eight entries per point
        with pytest.raises(ResourceWarning):
            unscaled.scaled(0.0)  # every point at the origin: every leaf holds all of them


def test_quadratic_clouds_are_caught_by_the_count():
    """Copies of one point (a sensor's "no return" points, or any cloud scaled by 0) make most leaves hold
    most copies. The lists are counted before anything is allocated, so the warning comes first and, made
    an error, stops the build with nothing allocated."""
    with warnings.catch_warnings():
        warnings.simplefilter("error", ResourceWarning)
        ok = Pointcloud(np.random.default_rng(1).random((20_000, 3)))
        for make in (lambda: Pointcloud(np.zeros((20_000, 3))), lambda: ok.scaled(0.0),
                     lambda: Pointcloud.from_numpy(np.full((20_000, 3), 0.25))):
            with pytest.raises(ResourceWarning, match="per point"):
                make()


ARRAYS = [
    np.random.default_rng(5).normal(size=(40, 3)),
    np.random.default_rng(6).normal(size=(40, 3)).astype(f32),
    np.asfortranarray(np.random.default_rng(7).normal(size=(40, 3))),
    np.random.default_rng(8).normal(size=(80, 6))[::2, 1:4],
    np.array([[1e39, -1e-46, -0.0], [0.1, 1 / 3, 3.4028235677973366e38]]),
    np.zeros((0, 3)),
]


@pytest.mark.parametrize("arr", ARRAYS, ids=["f64", "f32", "fortran", "strided", "narrowing", "empty"])
def test_point_arrays_read_like_lists(arr):
    """An ndarray of points gives exactly what the same rows as lists give: the same state bytes (the
    same narrowed singles, non-finite results included) or the same error."""
    def outcome(make):
        try:
            obj = make()
        except BaseException as e:  # noqa: B036 - the internal failure derives from BaseException
            return type(e).__name__, str(e)
        return pickle.dumps(obj)

    rows = arr.tolist()
    makers = [lambda p: Pointcloud(p, (0.0, 0.1), 0.02), lambda p: Polyline(p), lambda p: Spline(p),
              lambda p: ConvexPolytope([], p)]
    if len(arr):  # an empty list has no second dimension for from_numpy
        makers.append(lambda p: Pointcloud.from_numpy(p))
    for make in makers:
        assert outcome(lambda: make(arr)) == outcome(lambda: make(rows))


@pytest.mark.parametrize("arr", [np.ones((4, 2)), np.ones((4, 3), dtype=int), np.array([[1, 2, np.nan]]),
                                 np.ones(3), np.ones((2, 3), dtype=">f8"), np.ones((2, 3, 1))])
def test_other_arrays_keep_the_general_rules(arr):
    def outcome(make):
        try:
            return "ok", pickle.dumps(make())
        except BaseException as e:  # noqa: B036
            return type(e).__name__, str(e)

    for make in (lambda p: Pointcloud(p), lambda p: Polyline(p)):
        assert outcome(lambda: make(arr)) == outcome(lambda: make(list(arr)))  # items as the array yields them
