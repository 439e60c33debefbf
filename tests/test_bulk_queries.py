"""Bulk sphere queries: every answer is the single query's answer, for every receiver class and input form."""
import threading
import time

import numpy as np
import pytest

from tarnwick import (Capsule, Collider, ConvexPolygon, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment,
                      Plane, Pointcloud, Quat, Ray, Sphere, SphereCollection)

from .helpers import HAS_NOTES, notes

CUBE_PLANES = [((1, 0, 0), 1), ((-1, 0, 0), 1), ((0, 1, 0), 1), ((0, -1, 0), 1), ((0, 0, 1), 1), ((0, 0, -1), 1)]
CUBE_VERTICES = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]


def cloud(rng, n=300, r_range=(0.0, 3.0), moved=False):
    c = Pointcloud(rng.uniform(-1, 1, size=(n, 3)).tolist(), r_range=r_range, point_radius=0.05)
    return c.translated((0.3, -0.2, 0.1)).rotated_quat(Quat.from_rotation_z(0.7)) if moved else c


def receivers():
    rng = np.random.default_rng(5)
    axes = [tuple(v) for v in np.linalg.qr(rng.normal(size=(3, 3)))[0].T]
    members = [Sphere((0.5, 0, 0), 0.3), Capsule((-1, 0, 0), (-1, 1, 0), 0.2), Cuboid((0, 1, 0), axes, (0.3, 0.2, 0.1)),
               Plane((0, 0, 1), -1.5), cloud(rng, 50, moved=True), LineSegment((0, 0, 1), (1, 1, 1))]
    return {
        "sphere": Sphere((0.1, 0.2, 0.3), 0.7),
        "capsule": Capsule((-0.5, 0, 0), (0.5, 0.3, 0.2), 0.3),
        "capsule_z": Capsule((0, 0, -0.5), (0, 0, 0.5), 0.3),
        "cuboid": Cuboid((0, 0, 0), axes, (0.4, 0.3, 0.6)),
        "cuboid_aligned": Cuboid((0, 0, 0), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (0.4, 0.3, 0.6)),
        "cylinder": Cylinder((0, -0.5, 0), (0.2, 0.5, 0.1), 0.4),
        "line": Line((0, 0, 0), (1, 0.5, 0.2)),
        "ray": Ray((0, 0, 0), (1, 0.5, 0.2)),
        "segment": LineSegment((-0.5, 0, 0), (0.5, 0.4, 0.1)),
        "plane": Plane((0.2, 0.3, 0.9), 0.1),
        "polytope": ConvexPolytope([(n, d * 0.5) for n, d in CUBE_PLANES], [tuple(np.multiply(v, 0.5)) for v in CUBE_VERTICES]),
        "polygon": ConvexPolygon((0, 0, 0), (0.3, 0.2, 1), [(0, 0), (1, 0), (0.5, 0.8)]),
        "cloud": cloud(rng),
        "cloud_moved": cloud(rng, moved=True),
        "cloud_small_range": cloud(rng, r_range=(0.0, 0.0)),
        "cloud_empty": Pointcloud([], r_range=(0.0, 1.0), point_radius=0.1),
        "collection": SphereCollection.from_slice([Sphere(tuple(rng.uniform(-1, 1, 3)), 0.2) for _ in range(40)]),
        "collection_empty": SphereCollection(),
        "collider": Collider.from_any(members),
        "collider_empty": Collider(),
    }


RECEIVERS = receivers()


def single(receiver, c, r):
    s = Sphere(c, r)
    if isinstance(receiver, SphereCollection):
        return receiver.any_collides_sphere(s)
    if isinstance(receiver, Collider):
        return receiver.collides(s)
    return s.collides(receiver)


def singles(receiver, centers, radii):
    radii = np.broadcast_to(np.asarray(radii), (len(centers),))
    return np.array([single(receiver, centers[i], radii[i]) for i in range(len(centers))], dtype=bool)


def queries(n, seed, adversarial=False):
    rng = np.random.default_rng(seed)
    centers = rng.uniform(-1.8, 1.8, size=(n, 3))
    radii = rng.uniform(0.0, 0.4, size=n)
    if adversarial and n:
        special = [np.nan, np.inf, -np.inf, 0.0, -0.0, -0.3, 1e300, 1e-45, 3.4e38]
        pick = rng.random(size=(n, 3)) < 0.08
        centers[pick] = rng.choice(special, size=pick.sum())
        pick = rng.random(size=n) < 0.15
        radii[pick] = rng.choice(special, size=pick.sum())
    return centers, radii


def check(receiver, centers, radii, workers=(1, 2, -1)):
    expected = singles(receiver, centers, radii)
    for w in workers:
        got = receiver.collides_spheres(centers, radii, workers=w)
        assert got.dtype == np.bool_ and got.shape == (len(expected),)
        assert np.array_equal(got, expected), (w, np.flatnonzero(got != expected)[:5])
    assert receiver.any_collides_spheres(centers, radii) is bool(expected.any())
    return expected


@pytest.mark.parametrize("name", sorted(RECEIVERS))
@pytest.mark.parametrize("n", [0, 1, 7, 8, 9, 10_000])
@pytest.mark.parametrize("adversarial", [False, True])
def test_every_answer_is_the_single_query(name, n, adversarial):
    centers, radii = queries(n, seed=n + 17 * adversarial, adversarial=adversarial)
    check(RECEIVERS[name], centers, radii)


@pytest.mark.parametrize("name", ["cloud", "cloud_moved", "collider", "collection", "cuboid"])
def test_both_answers_occur(name):
    # a fixture where every answer is False would make the comparisons above vacuous
    centers, radii = queries(2000, seed=3)
    expected = check(RECEIVERS[name], centers, radii, workers=(1,))
    assert 0 < expected.sum() < len(expected)


def test_any_is_decided_per_sphere_at_an_exact_contact():
    # The point sits at x = 1; the query centre lies 2^-30 to its left with radius 1. The sphere's box just
    # misses the point's leaf box, but the rounded squared distance equals the squared radius: the single
    # query answers True, and so must a group of eight through the eight-lane tree query.
    c = Pointcloud([(1.0, 0.0, 0.0)], r_range=(0.0, 2.0), point_radius=0.0)
    centers = np.tile([-(2.0 ** -30), 0.0, 0.0], (8, 1))
    assert Sphere(centers[0], 1.0).collides(c)
    assert c.any_collides_spheres(centers, 1.0) is True
    assert c.collides_spheres(centers, 1.0).all()
    # radius one step below: no contact at all
    below = float(np.nextafter(np.float32(1.0), np.float32(0.0)))
    assert not Sphere(centers[0], below).collides(c)
    assert c.any_collides_spheres(centers, below) is False


@pytest.mark.parametrize("name", ["cloud", "cloud_moved", "collider", "collection"])
def test_groups_of_eight_with_one_hit_in_any_lane(name):
    # one colliding sphere among far-away ones, at every lane position and in the tail
    receiver = RECEIVERS[name]
    centers, radii = queries(400, seed=8)
    hits = singles(receiver, centers, radii)
    hit, miss = np.flatnonzero(hits)[0], np.flatnonzero(~hits)[0]
    for pos in range(19):
        c = np.tile(centers[miss], (19, 1))
        c[pos] = centers[hit]
        r = np.full(19, radii[miss])
        r[pos] = radii[hit]
        assert receiver.any_collides_spheres(c, r) is True
        assert np.flatnonzero(receiver.collides_spheres(c, r)).tolist() == [pos]


def layouts(centers, radii):
    n = len(centers)
    wide = np.zeros((n, 7))
    wide[:, 1:7:2] = centers
    yield "float64", centers, radii
    yield "float32", centers.astype(np.float32), radii.astype(np.float32)
    yield "strided", wide[:, 1:7:2], np.repeat(radii, 2)[::2]
    yield "fortran", np.asfortranarray(centers), radii
    yield "reversed rows", centers[::-1].copy()[::-1], radii
    yield "big-endian", centers.astype(">f8"), radii.astype(">f8")
    yield "float16", centers.astype(np.float16), radii.astype(np.float16)
    yield "lists", centers.tolist(), radii.tolist()
    yield "tuples", [tuple(c) for c in centers], tuple(radii)
    yield "ints", np.rint(centers * 2).astype(np.int64), 1
    yield "scalar float", centers, 0.25
    yield "scalar numpy", centers, np.float32(0.25)
    yield "0-d array", centers, np.array(0.25)


@pytest.mark.parametrize("name", ["cloud", "cuboid", "collider", "collection"])
def test_input_forms(name):
    receiver = RECEIVERS[name]
    centers, radii = queries(37, seed=2, adversarial=True)
    with np.errstate(over="ignore", invalid="ignore"):
        forms = list(layouts(centers, radii))
    for label, c, r in forms:
        expected = singles(receiver, np.asarray(c), r)
        got = receiver.collides_spheres(c, r)
        assert np.array_equal(got, expected), label
        assert receiver.any_collides_spheres(c, r) is bool(expected.any()), label


def test_values_are_narrowed_to_single_precision():
    # 0.1 narrowed is 0.10000000149011612: a sphere touching there in single precision touches in bulk too
    s = Sphere((0.0, 0.0, 0.0), 0.1)
    edge = float(np.float32(0.1)) * 2
    centers = np.array([[edge, 0, 0], [np.nextafter(edge, 1), 0, 0], [0.2 + 1e-12, 0, 0]])
    assert s.collides_spheres(centers, 0.1).tolist() == singles(s, centers, 0.1).tolist()


def test_empty_inputs():
    s = RECEIVERS["sphere"]
    for c in (np.empty((0, 3)), np.empty((0, 3), np.float32)):
        out = s.collides_spheres(c, np.empty(0))
        assert out.dtype == np.bool_ and out.shape == (0,)
        assert s.any_collides_spheres(c, 1.0) is False


BAD = [
    ({"centers": np.zeros((3, 2)), "radii": 1.0}, ValueError, "centers must be (N, 3)", "centers"),
    ({"centers": np.zeros(3), "radii": 1.0}, ValueError, "centers must be (N, 3)", "centers"),
    ({"centers": np.zeros((2, 3, 1)), "radii": 1.0}, ValueError, "centers must be (N, 3)", "centers"),
    ({"centers": [], "radii": 1.0}, ValueError, "centers must be (N, 3)", "centers"),
    ({"centers": 5.0, "radii": 1.0}, ValueError, "centers must be (N, 3)", "centers"),
    ({"centers": np.zeros((3, 3)), "radii": [1.0, 2.0]}, ValueError, "radii must be a number or (N,)", "radii"),
    ({"centers": np.zeros((3, 3)), "radii": np.ones((3, 1))}, ValueError, "radii must be a number or (N,)", "radii"),
    ({"centers": np.zeros((0, 3)), "radii": [1.0]}, ValueError, "radii must be a number or (N,)", "radii"),
    ({"centers": [["a", "b", "c"]], "radii": 1.0}, ValueError, "could not convert", "centers"),
    ({"centers": np.zeros((1, 3)), "radii": "x"}, ValueError, "could not convert", "radii"),
    ({"centers": np.zeros((1, 3)), "radii": None}, ValueError, "radii must be a number or (N,)", "radii"),
    ({"centers": None, "radii": 1.0}, ValueError, "centers must be (N, 3)", "centers"),
    ({"centers": np.zeros((1, 3)), "radii": 1.0, "workers": "2"}, TypeError, "", "workers"),
]


@pytest.mark.parametrize("name", ["sphere", "cloud", "collider", "collection"])
@pytest.mark.parametrize("kwargs, exc, message, param", BAD)
def test_argument_errors(name, kwargs, exc, message, param):
    receiver = RECEIVERS[name]
    method = receiver.collides_spheres if "workers" in kwargs else receiver.any_collides_spheres
    with pytest.raises(exc) as info:
        method(**kwargs)
    assert message in str(info.value)
    if HAS_NOTES:
        assert notes(info.value) == [f"while processing '{param}'"]


def test_binding_errors_and_signatures():
    cls = type(RECEIVERS["cloud"])
    assert cls.collides_spheres.__text_signature__ == "($self, centers, radii, *, workers=1)"
    assert cls.any_collides_spheres.__text_signature__ == "($self, centers, radii)"
    c, s = np.zeros((1, 3)), RECEIVERS["cloud"]
    with pytest.raises(TypeError, match=r"^Pointcloud.collides_spheres\(\) takes 2 positional arguments but 3 were given$"):
        s.collides_spheres(c, 1.0, 2)
    with pytest.raises(TypeError, match=r"^Collider.any_collides_spheres\(\) got an unexpected keyword argument 'workers'$"):
        Collider().any_collides_spheres(c, 1.0, workers=2)
    with pytest.raises(TypeError, match=r"^SphereCollection.collides_spheres\(\) missing 1 required positional argument: 'radii'$"):
        SphereCollection().collides_spheres(c)


def test_collider_spheres_are_read_under_shared_access():
    # a duck-typed radius that changes the collider while its arguments are converted
    col = Collider.from_any([Sphere((0, 0, 0), 1.0)])

    class Sneaky:
        def __float__(self):
            col.add(Sphere((5, 5, 5), 1.0))
            return 0.5

    with pytest.raises(RuntimeError, match="Already borrowed"):
        col.collides_spheres(np.zeros((2, 3)), np.array([Sneaky(), Sneaky()], dtype=object))
    assert col.collides_spheres(np.zeros((2, 3)), 0.5).tolist() == [True, True]


@pytest.mark.parametrize("make, mutate", [
    (lambda: Collider.from_any([Sphere((0, 0, 0), 0.5), Cuboid((1, 0, 0), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (0.2, 0.2, 0.2))]),
     lambda r: r.add(Sphere((50, 50, 50), 0.1))),
    (lambda: SphereCollection.from_slice([Sphere((0, 0, 0), 0.5), Sphere((1, 0, 0), 0.2)]),
     lambda r: r.push(Sphere((50, 50, 50), 0.1))),
])
def test_concurrent_change_during_a_scan_is_refused(make, mutate):
    receiver = make()
    centers, radii = queries(200_000, seed=4)
    expected = receiver.collides_spheres(centers, radii)
    done = threading.Event()
    outcomes = {"results": 0, "borrowed": 0, "added": 0}
    errors = []

    def query():
        try:
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and (outcomes["results"] < 3 or outcomes["borrowed"] == 0):
                # the members added far away never change an answer
                got = receiver.collides_spheres(centers, radii, workers=2)
                assert np.array_equal(got, expected)
                outcomes["results"] += 1
        except BaseException as e:  # noqa: BLE001 - reported below
            errors.append(e)
        finally:
            done.set()

    def change():
        while not done.is_set():
            try:
                mutate(receiver)
                outcomes["added"] += 1
            except RuntimeError as e:
                assert str(e) == "Already borrowed"
                outcomes["borrowed"] += 1
            time.sleep(0)

    threads = [threading.Thread(target=query), threading.Thread(target=change)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors, errors
    # the changing thread ran while a scan held the receiver (the GIL was released) and was refused
    assert outcomes["results"] >= 3 and outcomes["borrowed"] > 0
