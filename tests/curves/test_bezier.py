import pickle
import types

import numpy as np
import pytest
from scipy.integrate import quad

from tarnwick import CubicBezier, Interval, QuadraticBezier, Vec3

from .oracles import bezier_curve, bezier_derivative, dense_nearest, f32, gauss_legendre_length, vec

RNG = np.random.default_rng(20240611)
RANDOM_CURVES = [(QuadraticBezier, RNG.uniform(-5, 5, (3, 3))) for _ in range(4)] + [
    (CubicBezier, RNG.uniform(-5, 5, (4, 3))) for _ in range(6)]
PARAMS = [0.0, 0.1, 0.37, 0.5, 0.83, 1.0, -0.4, 1.6]


def make(cls, pts):
    return cls(*[tuple(p) for p in pts])


def pts_of(curve):
    return np.array([vec(p) for p in curve.points])


def arc_length_f64(pts, x=1.0):
    hodograph = bezier_derivative(pts)
    return quad(lambda t: np.linalg.norm(hodograph.evaluate(t).ravel()), 0.0, x, limit=200)[0]


@pytest.fixture
def arch():
    return QuadraticBezier(Vec3(0, 0, 0), Vec3(1, 2, 0), Vec3(2, 0, 0))


def test_worked_quadratic(arch):
    assert vec(arch.point(0.5)).tolist() == [1, 1, 0]
    assert vec(arch.point(2)).tolist() == [4, -8, 0]  # extrapolates
    assert vec(arch.point_clamped(2)).tolist() == [2, 0, 0]
    assert vec(arch.velocity(0)).tolist() == [2, 4, 0]
    assert all(vec(arch.acceleration(t)).tolist() == [0, -8, 0] for t in (-3, 0, 0.4, 7))
    assert arch.length() == pytest.approx(2.9578857, abs=3e-7)
    assert arch.t_at_distance(arch.length() / 2) == pytest.approx(0.5, abs=1e-6)
    left, right = arch.split(0.5)
    assert [vec(p).tolist() for p in left.points] == [[0, 0, 0], [0.5, 1, 0], [1, 1, 0]]
    assert [vec(p).tolist() for p in right.points] == [[1, 1, 0], [1.5, 1, 0], [2, 0, 0]]
    for a, b in zip(arch.split_at(0.5), (left, right)):
        assert a.abs_diff_eq(b, 0)
    box = arch.aabb()
    assert vec(box.center).tolist() == [1, 1, 0] and vec(box.half_extents).tolist() == [1, 1, 0]
    assert repr(arch) == "QuadraticBezier(3 points)"
    assert repr(CubicBezier((0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0))) == "CubicBezier(4 points)"
    assert arch.domain().abs_diff_eq(Interval(0, 1), 0)
    assert [vec(p).tolist() for p in arch.endpoints()] == [[0, 0, 0], [2, 0, 0]]


@pytest.mark.parametrize("cls, pts", RANDOM_CURVES)
def test_evaluation_and_split_match_the_bezier_package(cls, pts):
    curve, oracle = make(cls, pts), bezier_curve(pts)
    second = bezier_derivative(bezier_derivative(pts).nodes.T)
    scale = np.abs(f32(pts)).max()
    for t in PARAMS:
        np.testing.assert_allclose(vec(curve.point(t)), oracle.evaluate(t).ravel(), atol=3e-5 * scale)
        np.testing.assert_allclose(vec(curve.velocity(t)), oracle.evaluate_hodograph(t).ravel(), atol=3e-5 * scale)
        np.testing.assert_allclose(vec(curve.acceleration(t)), second.evaluate(t).ravel(), atol=1e-4 * scale)
        left, right = curve.split(t)
        np.testing.assert_allclose(pts_of(left), oracle.specialize(0, t).nodes.T, atol=3e-5 * scale)
        np.testing.assert_allclose(pts_of(right), oracle.specialize(t, 1).nodes.T, atol=3e-5 * scale)


@pytest.mark.parametrize("cls, pts", RANDOM_CURVES)
def test_frames_and_curvature_match_float64_frenet_frames(cls, pts):
    curve = make(cls, pts)
    hodograph = bezier_derivative(pts)
    second = bezier_derivative(hodograph.nodes.T)
    for t in (0.05, 0.3, 0.6, 0.95):
        v, a = hodograph.evaluate(t).ravel(), second.evaluate(t).ravel()
        T = v / np.linalg.norm(v)
        n = a - (a @ T) * T
        N = n / np.linalg.norm(n)
        kappa = np.linalg.norm(np.cross(v, a)) / np.linalg.norm(v) ** 3
        np.testing.assert_allclose(vec(curve.tangent(t)), T, atol=1e-5)
        np.testing.assert_allclose(vec(curve.normal(t)), N, atol=1e-4)
        np.testing.assert_allclose(vec(curve.binormal(t)), np.cross(T, N), atol=1e-4)
        assert curve.curvature(t) == pytest.approx(kappa, rel=1e-4)


@pytest.mark.parametrize("cls, pts", RANDOM_CURVES)
def test_arc_length_against_adaptive_quadrature_and_float64_gauss_legendre(cls, pts):
    curve = make(cls, pts)
    hodograph = bezier_derivative(pts)
    speed = lambda t: np.linalg.norm(hodograph.evaluate(t).ravel())  # noqa: E731
    assert curve.length() == pytest.approx(arc_length_f64(pts), rel=1e-4)
    # the same rule in float64 differs only by single-precision rounding
    assert curve.length() == pytest.approx(gauss_legendre_length(speed, 1.0, 24), rel=2e-6)
    for t in (0.2, 0.55, 0.9):
        assert curve.arc_length_to(t) == pytest.approx(gauss_legendre_length(speed, float(np.float32(t)), 24),
                                                       rel=2e-6)
        # t_at_distance inverts arc_length_to
        assert curve.t_at_distance(curve.arc_length_to(t)) == pytest.approx(t, abs=2e-5)
        np.testing.assert_allclose(vec(curve.point_at_distance(curve.arc_length_to(t))), vec(curve.point(t)),
                                   atol=1e-4 * np.abs(pts).max())


def test_arc_length_clamps_and_t_at_distance_ends_exactly(arch):
    assert arch.arc_length_to(2) == arch.length() and arch.arc_length_to(-1) == 0
    assert arch.t_at_distance(-1) == 0 and arch.t_at_distance(10) == 1 and arch.t_at_distance(arch.length()) == 1
    point = QuadraticBezier((1, 1, 1), (1, 1, 1), (1, 1, 1))
    assert point.length() == 0 and point.t_at_distance(0.5) == 0
    line = CubicBezier((0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0))
    assert line.length() == pytest.approx(3, abs=1e-6)
    assert line.curvature(0.3) == 0 and vec(line.normal(0.3)).tolist() == [0, 0, 0]
    assert vec(line.binormal(0.3)).tolist() == [0, 0, 0]
    # a cusp: the velocity vanishes at t = 0.5 and so does the tangent
    cusp = QuadraticBezier((0, 0, 0), (1, 0, 0), (0, 0, 0))
    assert vec(cusp.velocity(0.5)).tolist() == [0, 0, 0] and vec(cusp.tangent(0.5)).tolist() == [0, 0, 0]
    assert cusp.curvature(0.5) == 0


@pytest.mark.parametrize("cls", [QuadraticBezier, CubicBezier])
def test_nan_length_fails_internally_in_t_at_distance_only(cls):
    pts = [(0, 0, 0)] * (3 if cls is QuadraticBezier else 4)
    pts[1] = (float("nan"), 0, 0)
    curve = cls(*pts)
    assert np.isnan(curve.length())
    for call in (curve.t_at_distance, curve.point_at_distance):
        with pytest.raises(BaseException) as info:
            call(1.0)
        assert type(info.value).__name__ == "InternalFailure" and not isinstance(info.value, Exception)


@pytest.mark.parametrize("cls, pts", RANDOM_CURVES[::2])
def test_nearest_against_dense_sampling(cls, pts):
    curve, oracle = make(cls, pts), bezier_curve(pts)
    many = lambda t: oracle.evaluate_multi(t).T  # noqa: E731
    for query in np.random.default_rng(3).uniform(-6, 6, (4, 3)):
        t, d = dense_nearest(many, query)
        got = curve.nearest(tuple(query))
        assert got.dist_sq == pytest.approx(d, rel=1e-4, abs=1e-5)
        np.testing.assert_allclose(vec(got.point), oracle.evaluate(got.t).ravel(), atol=1e-4)
        assert curve.distance_sq(tuple(query)) == got.dist_sq
        assert curve.distance(tuple(query)) == float(np.sqrt(np.float32(got.dist_sq)))
    on_curve = curve.point(0.4)
    assert curve.nearest(on_curve).dist_sq < 1e-9 and curve.distance(on_curve) < 1e-4


def test_equal_coarse_samples_keep_the_earlier(arch):
    # both ends are 101 away; the ternary search stays beside the earlier one
    found = arch.nearest((1, -10, 0))
    assert found.t < 1 / 24 and found.dist_sq == pytest.approx(101, rel=1e-6)


def test_subcurve_rules():
    curve = CubicBezier((0, 0, 0), (1, 3, 0), (3, -1, 2), (4, 0, 0))
    oracle = bezier_curve(pts_of(curve))
    piece = curve.subcurve(0.75, 0.25)
    assert piece.abs_diff_eq(curve.subcurve(0.25, 0.75), 0)
    np.testing.assert_allclose(pts_of(piece), oracle.specialize(0.25, 0.75).nodes.T, atol=1e-5)
    assert curve.subcurve(-1, 2).abs_diff_eq(curve, 1e-6)
    assert curve.truncate_start(0.25).abs_diff_eq(curve.subcurve(0.25, 1), 0)
    assert curve.truncate_end(0.75).abs_diff_eq(curve.subcurve(0, 0.75), 0)
    same = curve.subcurve(0.3, 0.3)
    assert all(p == curve.point(0.3) for p in same.points)
    # a start within the epsilon of 1 leaves a single point: point(start), at the last control point
    end = curve.subcurve(1 - 2 ** -24, 1).points
    assert all(p == end[0] for p in end) and end[0].abs_diff_eq(curve.points[3], 1e-5)
    # split_at clamps, split does not
    assert curve.split_at(1.5)[1].abs_diff_eq(curve.subcurve(1, 1), 0)
    np.testing.assert_allclose(vec(curve.split(1.5)[0].points[3]), vec(curve.point(1.5)))
    for t in (0.2, 0.7):
        left, right = curve.split_at(t)
        np.testing.assert_allclose(vec(left.points[-1]), vec(curve.point(t)), atol=1e-6)
        np.testing.assert_allclose(vec(right.points[0]), vec(curve.point(t)), atol=1e-6)
        np.testing.assert_allclose(vec(left.point(0.5)), vec(curve.point(t / 2)), atol=1e-5)
    rev = curve.reversed()
    assert [vec(p).tolist() for p in rev.points] == [vec(p).tolist() for p in curve.points][::-1]
    np.testing.assert_allclose(vec(rev.point(0.3)), vec(curve.point(0.7)), atol=1e-6)


def test_state_bytes_and_decoding_errors():
    q = QuadraticBezier((1, 2, 3), (0, 0, 0), (0.1, 0, 0))
    state = q.__getnewargs_ex__()[1]["__pickle_state__"]
    assert state.hex().startswith("80037d28" + "5806000000" + b"points".hex() + "5d28" + "28" + "473ff0000000000000")
    assert state.hex().endswith("473fb99999a0000000" + "4700000000000000004700000000000000007465752e")
    assert pickle.loads(state) == {"points": [(1, 2, 3), (0, 0, 0), (float(np.float32(0.1)), 0, 0)]}
    assert QuadraticBezier(__pickle_state__=state).abs_diff_eq(q, 0)
    # any sequence of at least three points; extra points are ignored
    four = pickle.dumps({"points": ((1, 2, 3), (0, 0, 0), [0, 0, 0], (9, 9, 9))}, protocol=2)
    assert pts_of(QuadraticBezier(__pickle_state__=four)).tolist() == [[1, 2, 3], [0, 0, 0], [0, 0, 0]]
    for data, text in [
        ({"points": [(0, 0, 0)] * 3}, "array of length 4"),
        ([], "invalid length 0, expected struct Bezier with 1 element"),
        (3, "invalid type: integer `3`, expected struct Bezier"),
        ({}, "missing field `points`"),
    ]:
        with pytest.raises(ValueError, match="^pickle decode failed: decoding error: .*" + text):
            CubicBezier(__pickle_state__=pickle.dumps(data, protocol=3))


def test_constructor_and_argument_errors(add_note_supported):
    with pytest.raises(ValueError, match="^QuadraticBezier requires p0, p1, p2 arguments$"):
        QuadraticBezier((0, 0, 0), (1, 1, 1))
    with pytest.raises(ValueError, match="^CubicBezier requires p0, p1, p2, p3 arguments$"):
        CubicBezier((0, 0, 0), (1, 1, 1), None, (1, 1, 1))
    assert QuadraticBezier.__text_signature__ == "(p0=None, p1=None, p2=None, *, __pickle_state__=None)"
    curve = QuadraticBezier((0, 0, 0), (1, 1, 1), (2, 0, 0))
    with pytest.raises(TypeError) as info:
        curve.point("half")
    if add_note_supported:
        assert info.value.__notes__ == ["while processing 't'"]
    with pytest.raises(AttributeError):
        curve.nearest([1, 2])


def test_abs_diff_eq_duck_typing():
    q = QuadraticBezier((0, 0, 0), (1, 1, 1), (2, 0, 0))
    assert q.abs_diff_eq(types.SimpleNamespace(points=[(0, 0, 0), (1, 1, 1.5), (2, 0, 0)]), 0.5)
    assert not q.abs_diff_eq(types.SimpleNamespace(points=[(0, 0, 0), (1, 1, 1.5), (2, 0, 0)]), 0.4999)
    assert not q.abs_diff_eq(QuadraticBezier((0, 0, 0), (1, float("nan"), 1), (2, 0, 0)), float("inf"))
    with pytest.raises(ValueError, match="^QuadraticBezier requires exactly 3 control points"):
        q.abs_diff_eq(types.SimpleNamespace(points=[(0, 0, 0), (1, 1, 1)]), 0.1)
    with pytest.raises(ValueError, match="^CubicBezier requires exactly 4 control points"):
        CubicBezier((0, 0, 0), (1, 1, 1), (2, 0, 0), (3, 0, 0)).abs_diff_eq(q, 0.1)
    with pytest.raises(AttributeError):
        q.abs_diff_eq(object(), 0.1)
