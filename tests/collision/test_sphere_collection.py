import math
import pickle
import types

import numpy as np
import pytest

from tarnwick import Sphere, SphereCollection

from .plain_state import plain_state, state_of

f32 = np.float32
NAN = float("nan")


def helper(xs, ys, zs, rs, n):
    return {"x": [float(v) for v in xs], "y": [float(v) for v in ys], "z": [float(v) for v in zs],
            "r": [float(v) for v in rs], "len": n}


def same_floats(a, b):
    return len(a) == len(b) and all(x == y or (math.isnan(x) and math.isnan(y)) for x, y in zip(a, b))


def test_empty_and_reserved_sets():
    for c in (SphereCollection(), SphereCollection.with_capacity(100)):
        assert (c.len(), len(c), c.is_empty(), repr(c)) == (0, 0, True, "SphereCollection(len=0)")
        assert not c.any_collides_sphere(Sphere((0, 0, 0), 1e30))
        assert state_of(c) == plain_state(helper([], [], [], [], 0))
    assert list(SphereCollection().__dict__) == [] and SphereCollection.__dataclass_fields__ == {}
    assert SphereCollection.__text_signature__ == "(*, __pickle_state__=None)"


def test_growth_padding_and_exact_state_bytes():
    c = SphereCollection()
    c.push(Sphere((1, 2, 3), 0.5))
    state = state_of(c)
    # x holds the centre then 15 zeros; r the radius then 15 NaN (the quiet NaN 0x7FC00000 widened)
    expected = helper([1] + [0] * 15, [2] + [0] * 15, [3] + [0] * 15, [0.5] + [NAN] * 15, 1)
    assert state == plain_state(expected)
    assert state.count(bytes.fromhex("477ff8000000000000")) == 15
    for i in range(16):
        c.push(Sphere((i, 0, 0), 1))
    data = pickle.loads(state_of(c))
    assert len(data["x"]) == 32 and data["len"] == 17 and data["x"][16] == 15 and data["x"][17] == 0
    full = SphereCollection.from_slice([Sphere((i, i, i), 1) for i in range(16)])
    assert len(pickle.loads(state_of(full))["r"]) == 16
    full.push(Sphere((0, 0, 0), 1))
    assert len(pickle.loads(state_of(full))["r"]) == 32
    assert len(pickle.loads(state_of(SphereCollection.from_slice([])))["x"]) == 0


def test_clear_keeps_stride_and_centres():
    c = SphereCollection()
    for i in range(3):
        c.push(Sphere((i + 1, 0, 0), 1))
    c.clear()
    data = pickle.loads(state_of(c))
    assert data["len"] == 0 and len(data["x"]) == 16 and data["x"][:4] == [1, 2, 3, 0]
    assert all(math.isnan(r) for r in data["r"])
    assert not c.any_collides_sphere(Sphere((2, 0, 0), 10))
    c.push(Sphere((9, 9, 9), 2))
    data = pickle.loads(state_of(c))
    assert len(data["x"]) == 16 and data["x"][:3] == [9, 2, 3] and data["r"][0] == 2


def test_indexing():
    c = SphereCollection.from_slice([Sphere((i, 0, 0), i / 10) for i in range(5)])
    assert c[-1].abs_diff_eq(Sphere((4, 0, 0), 0.4), 0) and c[0].center.x == 0
    assert c[type("Two", (), {"__index__": lambda self: 2})()].center.x == 2
    assert c.get(3).center.x == 3
    for bad in (5, -6, 10**30, -10**30):
        with pytest.raises(IndexError, match="^SphereCollection index out of range$"):
            c[bad]
    with pytest.raises(IndexError, match="^SphereCollection index out of range$"):
        c.get(5)
    with pytest.raises(IndexError):
        SphereCollection()[0]
    with pytest.raises(TypeError) as info:
        c[1:2]
    if hasattr(info.value, "__notes__"):
        assert info.value.__notes__ == ["while processing 'index'"]
    with pytest.raises(OverflowError):
        c.get(-1)
    with pytest.raises(OverflowError):
        SphereCollection.with_capacity(-1)
    # items are independent copies
    s = c[1]
    c.clear()
    assert s.center.x == 1


@pytest.mark.parametrize("stored, query, hit", [
    (Sphere((2, 0, 0), 1), Sphere((0, 0, 0), 1), True),              # touching
    (Sphere((2, 0, 0), 1), Sphere((0, 0, 0), 0.9999999), False),
    (Sphere((2, 0, 0), -1), Sphere((0, 0, 0), 3), True),             # squared sum of radii: 2 reaches 2
    (Sphere((2.0001, 0, 0), -1), Sphere((0, 0, 0), 3), False),
    (Sphere((0, 0, 0), 1), Sphere((0, 0, 0), NAN), False),
    (Sphere((0, 0, 0), NAN), Sphere((0, 0, 0), 1), False),
    (Sphere((1e30, 0, 0), 1), Sphere((0, 0, 0), float("inf")), True),
])
def test_overlap_cases(stored, query, hit):
    c = SphereCollection()
    c.push(stored)
    assert c.any_collides_sphere(query) is hit
    assert c.any_collides_sphere(types.SimpleNamespace(center=query.center, radius=query.radius)) is hit


def test_overlap_against_float32_brute_force():
    rng = np.random.default_rng(3)
    for n in (1, 15, 16, 17, 100, 1000):
        pts = rng.uniform(-10, 10, (n, 3)).astype(f32)
        rad = rng.uniform(0, 1, n).astype(f32)
        c = SphereCollection.from_slice([Sphere(p, r) for p, r in zip(pts.tolist(), rad.tolist())])
        for _ in range(30):
            q = rng.uniform(-11, 11, 3).astype(f32)
            rho = f32(rng.uniform(0, 2))
            d2 = ((q - pts) ** 2).sum(axis=1, dtype=np.float64)
            s2 = (rad.astype(np.float64) + float(rho)) ** 2
            if np.min(np.abs(d2 - s2)) < 1e-4:
                continue  # the two single-precision forms round near contact differently
            assert c.any_collides_sphere(Sphere(q.tolist(), float(rho))) is bool(np.any(d2 <= s2))


def test_abs_diff_eq():
    spheres = [Sphere((i, 2 * i, 3), 0.5) for i in range(20)]
    pushed = SphereCollection()
    for s in spheres:
        pushed.push(s)
    sliced = SphereCollection.from_slice(spheres)
    assert pushed.abs_diff_eq(sliced, 0)
    shorter = SphereCollection.from_slice(spheres[:16])
    assert not shorter.abs_diff_eq(sliced, 100)
    moved = SphereCollection.from_slice(spheres[:15] + [Sphere((15, 30, 3.5), 0.5)])
    assert moved.abs_diff_eq(shorter, 0.5) and not moved.abs_diff_eq(shorter, 0.4999)
    nan = SphereCollection.from_slice([Sphere((0, 0, 0), NAN)])
    assert not nan.abs_diff_eq(nan, float("inf"))
    assert SphereCollection().abs_diff_eq(SphereCollection.with_capacity(5), -1)
    with pytest.raises(TypeError):
        shorter.abs_diff_eq(spheres, 0)


def test_strides_differ_but_sets_compare_equal():
    pushed = SphereCollection()
    for i in range(17):
        pushed.push(Sphere((i, 0, 0), 1))
    pushed.clear()
    pushed.push(Sphere((5, 0, 0), 1))
    single = SphereCollection.from_slice([Sphere((5, 0, 0), 1)])
    assert len(pickle.loads(state_of(pushed))["x"]) == 32 and len(pickle.loads(state_of(single))["x"]) == 16
    assert pushed.abs_diff_eq(single, 0)


def test_pickle_round_trip_keeps_stride_padding_and_len():
    c = SphereCollection()
    for i in range(20):
        c.push(Sphere((i, -i, 0.1), 0.25))
    c.clear()
    c.push(Sphere((float("inf"), 0, 0), NAN))
    back = pickle.loads(pickle.dumps(c))
    assert state_of(back) == state_of(c) and len(back) == 1
    d = pickle.loads(state_of(back))
    assert d["x"][0] == float("inf") and math.isnan(d["r"][0]) and d["x"][1] == 1


@pytest.mark.parametrize("change, text", [
    ({"y": [0.0] * 15}, "component lists differ in length"),
    ({"r": []}, "component lists differ in length"),
    ({"len": 17}, "len 17 exceeds its stride 16"),
])
def test_inconsistent_states_are_refused(change, text):
    good = helper([1] + [0] * 15, [2] + [0] * 15, [3] + [0] * 15, [0.5] + [NAN] * 15, 1)
    with pytest.raises(ValueError, match="^pickle decode failed: decoding error: .*" + text):
        SphereCollection(__pickle_state__=pickle.dumps(dict(good, **change), protocol=3))


def test_a_restored_stride_off_the_16_grid_scans_safely():
    state = pickle.dumps(helper([0, 5, 9], [0, 0, 0], [0, 0, 0], [1, 1, 1], 2), protocol=3)
    c = SphereCollection(__pickle_state__=state)
    assert state_of(c) == plain_state(helper([0, 5, 9], [0, 0, 0], [0, 0, 0], [1, 1, 1], 2))
    # the slot beyond len is scanned as stored (as padding slots are); slots beyond the stride never are
    assert c.any_collides_sphere(Sphere((9, 0, 0), 0)) and not c.any_collides_sphere(Sphere((30, 0, 0), 1))
    c.push(Sphere((7, 7, 7), 1))
    c.push(Sphere((8, 8, 8), 1))
    d = pickle.loads(state_of(c))
    assert len(d["x"]) == 19 and d["x"][3] == 8 and d["x"][4:] == [0] * 15 and same_floats(d["r"][4:], [NAN] * 15)


def test_access_flag_refuses_reentrant_calls():
    c = SphereCollection()
    c.push(Sphere((0, 0, 0), 1))

    class ReadsDuringPush:
        @property
        def center(self):
            return (len(c), 0, 0)  # a reading call while push holds the collection
        radius = 1.0

    with pytest.raises(RuntimeError, match="^Already mutably borrowed") as info:
        c.push(ReadsDuringPush())
    if hasattr(info.value, "__notes__"):
        assert info.value.__notes__ == ["while processing 'sphere'"]
    assert len(c) == 1

    class PushesDuringRead:
        @property
        def center(self):
            c.push(Sphere((5, 5, 5), 1))  # a changing call while a reading call holds it
            return (0, 0, 0)
        radius = 1.0

    with pytest.raises(RuntimeError, match="^Already borrowed"):
        c.any_collides_sphere(PushesDuringRead())

    class ClearsDuringPush:
        center = (0, 0, 0)

        @property
        def radius(self):
            c.clear()
            return 1.0

    with pytest.raises(RuntimeError, match="^Already borrowed"):
        c.push(ClearsDuringPush())
    # the flag is released after every failure: the collection works normally again
    c.push(Sphere((1, 1, 1), 1))
    assert len(c) == 2 and repr(c) == "SphereCollection(len=2)"


def test_argument_errors():
    c = SphereCollection()
    with pytest.raises(TypeError):
        SphereCollection.from_slice("abc")
    with pytest.raises(AttributeError) as info:
        SphereCollection.from_slice([Sphere((0, 0, 0), 1), 5])
    if hasattr(info.value, "__notes__"):
        assert info.value.__notes__ == ["while processing 'spheres'"]
    with pytest.raises(AttributeError):
        c.push((0, 0, 0))
    with pytest.raises(TypeError, match="positional"):
        SphereCollection(b"")
    with pytest.raises(ValueError, match="^pickle decode failed: "):
        SphereCollection(__pickle_state__=b"")
