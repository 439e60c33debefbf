import math
import pickle
import types

import numpy as np
import pytest

from tarnwick import Polyline, Spline, Vec3

from .oracles import (bezier_curve, dense_nearest, f32, gauss_legendre_length, polyline_nearest, spline_eval,
                      spline_local, spline_segments, vec)

LINE3 = [(0, 0, 0), (1, 0, 0), (2, 0, 0)]
ELL = [(0, 0, 0), (1, 0, 0), (1, 3, 0)]


def pts_of(curve):
    return np.array([vec(p) for p in curve.points]).reshape(-1, 3)


def is_internal_failure(exc):
    return type(exc).__name__ == "InternalFailure" and not isinstance(exc, Exception)


# ---- the empty and one-point curves --------------------------------------------------------------------------

@pytest.mark.parametrize("cls", [Spline, Polyline])
def test_empty_and_single_point_curves(cls):
    for empty in (cls(), cls(None), cls([])):
        assert repr(empty) == f"{cls.__name__}(points=0)" and empty.points == []
        assert vec(empty.point(0.3)).tolist() == [0, 0, 0]
        assert empty.arc_length_to(0.5) == 0 and math.copysign(1, empty.arc_length_to(0.5)) == 1
        assert empty.t_at_distance(1) == 0
        found = empty.nearest((1, 2, 3))
        assert found.t == 0 and vec(found.point).tolist() == [0, 0, 0] and found.dist_sq == math.inf
        assert empty.distance((1, 2, 3)) == math.inf and empty.distance_sq((1, 2, 3)) == math.inf
        assert [vec(p).tolist() for p in empty.endpoints()] == [[0, 0, 0], [0, 0, 0]]
        assert empty.subcurve(0.2, 0.4).points == [] and empty.domain().abs_diff_eq(empty.domain().unit(), 0)
    one = cls([(1, 2, 3)])
    for t in (-1, 0, 0.5, 2):
        assert vec(one.point(t)).tolist() == [1, 2, 3] and vec(one.velocity(t)).tolist() == [0, 0, 0]
    assert one.length() == 0 and one.t_at_distance(5) == 0
    found = one.nearest((1, 2, 5))
    assert (found.t, vec(found.point).tolist(), found.dist_sq) == (0, [1, 2, 3], 4)
    assert one.subcurve(0.2, 0.4).abs_diff_eq(one, 0)


def test_length_of_a_polyline_without_segments_is_negative_zero():
    for p in (Polyline(), Polyline([(1, 2, 3)])):
        assert p.length() == 0 and math.copysign(1, p.length()) == -1
    assert math.copysign(1, Spline().length()) == 1
    assert Polyline().segments() == []


# ---- Spline --------------------------------------------------------------------------------------------------

def test_worked_spline():
    s = Spline(LINE3)
    assert vec(s.point(0.5)).tolist() == [1, 0, 0]
    assert vec(s.point(0.25)).tolist() == [0.4375, 0, 0]
    assert vec(s.velocity(0.5)).tolist() == [2, 0, 0]
    assert vec(s.point(-1)).tolist() == [0, 0, 0] and vec(s.point(7)).tolist() == [2, 0, 0]
    assert s.point_clamped(-1) == s.point(-1)
    assert pts_of(s.subcurve(0.25, 0.75)).tolist() == [vec(s.point(0.25)).tolist(), [1, 0, 0],
                                                        vec(s.point(0.75)).tolist()]
    assert pts_of(s.subcurve(0.5, 0.5)).tolist() == [[1, 0, 0], [1, 0, 0]]
    assert pts_of(s.subcurve(1, 0)).tolist() == [list(p) for p in LINE3]
    assert s.length() == pytest.approx(2, abs=1e-6)
    assert s.curvature(0.3) == 0 and vec(s.normal(0.3)).tolist() == [0, 0, 0]


@pytest.mark.parametrize("n", [2, 3, 6])
def test_spline_matches_its_bezier_segments(n):
    pts = np.random.default_rng(n).uniform(-4, 4, (n, 3))
    s = Spline([tuple(p) for p in pts])
    for t in (0.0, 0.13, 0.5, 0.61, 0.999, 1.0):
        np.testing.assert_allclose(vec(s.point(t)), spline_eval(pts, t), atol=2e-5)
        np.testing.assert_allclose(vec(s.velocity(t)), spline_eval(pts, t, 1), atol=2e-4)
        np.testing.assert_allclose(vec(s.acceleration(t)), spline_eval(pts, t, 2), atol=2e-3)
    # the spline passes through every point, reaching P_j at t = j / (n - 1)
    for j in range(n):
        np.testing.assert_allclose(vec(s.point(np.float32(j / (n - 1)))), f32(pts[j]), atol=2e-6)
    np.testing.assert_allclose(vec(s.reversed().point(0.3)), vec(s.point(0.7)), atol=2e-5)


def test_spline_arc_length_uses_eight_intervals_per_segment():
    # a zigzag whose speed drops to zero inside segments, so the interval count shows in the result
    pts = [(0, 0, 0), (1, 0, 0), (0, 0, 0)] * 3 + [(1, 0, 0)]
    s = Spline(pts)
    speed = lambda t: np.linalg.norm(spline_eval(pts, t, 1))  # noqa: E731
    expected = gauss_legendre_length(speed, 1.0, 72)
    assert abs(gauss_legendre_length(speed, 1.0, 64) - expected) > 1e-4  # the count is observable
    assert s.length() == pytest.approx(expected, abs=5e-6)
    for t in (0.3, 0.75):
        assert s.arc_length_to(t) == pytest.approx(gauss_legendre_length(speed, float(np.float32(t)), 72), abs=5e-6)
    smooth = np.random.default_rng(2).uniform(-3, 3, (5, 3))
    curve = Spline([tuple(p) for p in smooth])
    for t in (0.2, 0.5, 0.8):
        assert curve.t_at_distance(curve.arc_length_to(t)) == pytest.approx(t, abs=3e-5)


def test_spline_nearest_against_dense_sampling():
    rng = np.random.default_rng(3)
    pts = rng.uniform(-4, 4, (5, 3))
    s = Spline([tuple(p) for p in pts])
    segments = [bezier_curve(seg) for seg in spline_segments(pts)]

    def many(t):
        out = np.empty((len(t), 3))
        for k, tk in enumerate(t):
            i, local = spline_local(len(pts), tk)
            out[k] = segments[i].evaluate(local).ravel()
        return out

    for query in rng.uniform(-5, 5, (3, 3)):
        _, d = dense_nearest(many, query, samples=20_001)
        assert s.nearest(tuple(query)).dist_sq == pytest.approx(d, rel=1e-3, abs=1e-5)


# ---- Polyline ------------------------------------------------------------------------------------------------

def test_worked_polyline():
    p = Polyline(ELL)
    assert vec(p.point(0.5)).tolist() == [1, 0, 0] and vec(p.point(0.75)).tolist() == [1, 1.5, 0]
    assert p.length() == 4 and p.arc_length_to(0.75) == 2.5 and p.arc_length_to(3) == 4
    assert p.t_at_distance(1) == 0.5 and p.t_at_distance(2.5) == 0.75
    assert p.t_at_distance(-3) == 0 and p.t_at_distance(9) == 1
    assert vec(p.velocity(0.25)).tolist() == [2, 0, 0] and vec(p.velocity(0.5)).tolist() == [0, 6, 0]
    assert vec(p.acceleration(0.5)).tolist() == [0, 0, 0] and p.curvature(0.5) == 0
    assert vec(p.tangent(0.75)).tolist() == [0, 1, 0] and vec(p.normal(0.75)).tolist() == [0, 0, 0]
    found = p.nearest(Vec3(2, 1, 0))
    assert found.t == pytest.approx(2 / 3) and vec(found.point).tolist() == [1, 1, 0] and found.dist_sq == 1
    segs = p.segments()
    assert [(vec(s.p1).tolist(), vec(s.p2).tolist()) for s in segs] == [
        ([0, 0, 0], [1, 0, 0]), ([1, 0, 0], [1, 3, 0])]
    assert pts_of(p.subcurve(0.25, 0.75)).tolist() == [[0.5, 0, 0], [1, 0, 0], [1, 1.5, 0]]
    assert repr(p) == "Polyline(points=3)"


def test_polyline_zero_length_segments_and_ties():
    p = Polyline([(0, 0, 0), (1, 0, 0), (1, 0, 0), (1, 2, 0)])
    assert vec(p.tangent(0.5)).tolist() == [0, 0, 0]
    assert p.nearest((3, 1, 0)).point == Vec3(1, 1, 0)
    # a distance that lands on a vertex maps to the end of the earlier segment; the empty one is skipped
    assert p.t_at_distance(1) == np.float32(1 / 3) and p.t_at_distance(2) == np.float32(2.5 / 3)
    assert p.t_at_distance(3) == 1
    # three sides of a square: both ends are equally near, the earlier segment wins
    u = Polyline([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    assert u.nearest((0, 0.5, 0)).t == 0


def test_polyline_exact_queries_on_random_paths():
    rng = np.random.default_rng(4)
    pts = rng.uniform(-10, 10, (40, 3))
    p = Polyline([tuple(v) for v in pts])
    lengths = np.linalg.norm(np.diff(f32(pts), axis=0), axis=1)
    assert p.length() == pytest.approx(lengths.sum(), rel=1e-6)
    for t in (0.0, 0.3, 0.77, 1.0):
        i, s = spline_local(len(pts), float(np.float32(t)))
        assert p.arc_length_to(t) == pytest.approx(lengths[:i].sum() + lengths[i] * s, rel=1e-5)
        assert p.t_at_distance(p.arc_length_to(t)) == pytest.approx(t, abs=1e-5)
    for query in rng.uniform(-12, 12, (25, 3)):
        t, c, e = polyline_nearest(pts, query)
        got = p.nearest(tuple(query))
        assert got.dist_sq == pytest.approx(e, rel=1e-5, abs=1e-5)
        assert got.t == pytest.approx(t, abs=1e-5)
        np.testing.assert_allclose(vec(got.point), c, atol=1e-4)


def test_nan_length_fails_internally():
    p = Polyline([(0, 0, 0), (float("nan"), 0, 0)])
    with pytest.raises(BaseException) as info:
        p.t_at_distance(1)
    assert is_internal_failure(info.value)
    with pytest.raises(BaseException) as info:
        Spline([(0, 0, 0), (float("inf"), 0, 0)]).point_at_distance(1)
    assert is_internal_failure(info.value)


# ---- shared members of the list curves ------------------------------------------------------------------------

@pytest.mark.parametrize("cls", [Spline, Polyline])
def test_trimming_and_reversal(cls):
    pts = np.random.default_rng(5).uniform(-4, 4, (6, 3))
    c = cls([tuple(v) for v in pts])
    # interior points strictly inside the range (by more than the epsilon) are kept; 0.4 is P2 itself
    piece = c.subcurve(0.7, 0.4)
    assert pts_of(piece).tolist() == [vec(c.point(0.4)).tolist(), f32(pts[3]).tolist(), vec(c.point(0.7)).tolist()]
    assert c.truncate_start(0.4).abs_diff_eq(c.subcurve(0.4, 1), 0)
    assert c.truncate_end(0.4).abs_diff_eq(c.subcurve(0, 0.4), 0)
    left, right = c.split_at(0.5)
    assert left.points[-1] == c.point(0.5) == right.points[0]
    assert len(left.points) == 4 and len(right.points) == 4
    assert pts_of(c.reversed()).tolist() == pts_of(c).tolist()[::-1]


def test_state_bytes_batches_and_decoding():
    state = Polyline([(1, 2, 3)]).__getnewargs_ex__()[1]["__pickle_state__"]
    assert state.hex() == ("80037d28" + "5806000000" + b"points".hex() + "5d28" + "28473ff0000000000000"
                           + "474000000000000000" + "474008000000000000" + "74" + "65" + "752e")
    assert Spline().__getnewargs_ex__()[1]["__pickle_state__"].hex() == (
        "80037d28" + "5806000000" + b"points".hex() + "5d" + "752e")
    last = "28" + "47408f400000000000" + "470000000000000000" * 2 + "74"  # the vertex (1000, 0, 0)
    for n, tail in [(1000, "74652865752e"), (1001, "746528" + last + "65752e")]:
        s = Polyline([(i, 0, 0) for i in range(n)]).__getnewargs_ex__()[1]["__pickle_state__"]
        assert s.hex().endswith(tail) and len(pickle.loads(s)["points"]) == n
    for data, text in [
        ({"points": ((1, 2, 3), [4, 5, 6])}, None),
        (([(1, 2, 3)],), None),
        ({"points": 5}, "invalid type: integer `5`, expected a sequence$"),
        ({"points": [(1, 2)]}, "invalid length 2, expected a sequence of 3 f32 values$"),
        ((), "invalid length 0, expected struct Spline with 1 element$"),
    ]:
        raw = pickle.dumps(data, protocol=3)
        if text is None:
            assert len(Spline(__pickle_state__=raw).points) == len(data["points"] if type(data) is dict else data[0])
        else:
            with pytest.raises(ValueError, match="^pickle decode failed: decoding error: " + text):
                Spline(__pickle_state__=raw)


@pytest.mark.parametrize("cls", [Spline, Polyline])
def test_abs_diff_eq_and_conversion(cls):
    c = cls(LINE3)
    assert c.abs_diff_eq(types.SimpleNamespace(points=[(0, 0, 0), (1, 0.5, 0), (2, 0, 0)]), 0.5)
    assert not c.abs_diff_eq(types.SimpleNamespace(points=[(0, 0, 0), (1, 0.5, 0), (2, 0, 0)]), 0.4)
    assert not c.abs_diff_eq(cls(LINE3[:2]), 10)
    assert cls().abs_diff_eq(cls(), -1)
    with pytest.raises(TypeError):
        cls("abc")
    with pytest.raises(AttributeError):
        cls([(1, 2)])
    assert cls.__text_signature__ == "(points=None, *, __pickle_state__=None)"
