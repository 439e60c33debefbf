"""Curves checked from the outside: records, reprs, states, and the numerics
against float64 oracles (scipy quadrature, the `bezier` package, exact
segment projection and dense sampling)."""

import math
import pickle
import struct
from types import SimpleNamespace

import numpy as np
import pytest
from scipy import integrate

from tests.helpers import HAS_NOTES, f32, notes
from tarnwick import (
    CubicBezier,
    Cuboid,
    Interval,
    LineSegment,
    Mat3,
    Nearest,
    Polyline,
    QuadraticBezier,
    Quat,
    Spline,
    Vec3,
)

INF = float("inf")
NAN = float("nan")


def v(obj):
    return np.array([obj.x, obj.y, obj.z], dtype=float)


def pts(curve):
    return np.array([[p.x, p.y, p.z] for p in curve.points], dtype=float)


def state(obj):
    args, kwargs = obj.__getnewargs_ex__()
    assert args == () and list(kwargs) == ["__pickle_state__"]
    return kwargs["__pickle_state__"]


def raises_internal(fn, *args):
    """Internal invariant failures derive from BaseException only."""
    with pytest.raises(BaseException) as info:
        fn(*args)
    exc = info.value
    assert type(exc).__name__ == "InternalFailure"
    assert not isinstance(exc, Exception)
    assert type(exc).__bases__ == (BaseException,)
    assert isinstance(exc.args[0], str) and exc.args[0]
    return exc


# --- a tiny writer for the expected state bytes -----------------------------

def _key(name):
    raw = name.encode()
    return b"X" + struct.pack("<I", len(raw)) + raw


def _float(x):
    return b"G" + struct.pack(">d", x)


def _triple(p):
    return b"(" + b"".join(_float(c) for c in p) + b"t"


def _list(items):
    out = b"]"
    if not items:
        return out
    out += b"("
    for i, item in enumerate(items):
        out += item
        if (i + 1) % 1000 == 0:
            out += b"e("
    return out + b"e"


def _record(fields):
    return b"}(" + b"".join(_key(k) + val for k, val in fields) + b"u"


def _state(body):
    return b"\x80\x03" + body + b"."


def points_state(points):
    return _state(_record([("points", _list([_triple(p) for p in points]))]))


# --- Interval ----------------------------------------------------------------


def test_interval_state_bytes_and_repr():
    iv = Interval(0, 1)
    expected = bytes.fromhex(
        "80037d28" "58030000006d696e" "470000000000000000"
        "58030000006d6178" "473ff0000000000000" "752e"
    )
    assert len(expected) == 40
    assert state(iv) == expected
    assert repr(iv) == "Interval(min=0, max=1)"
    assert repr(Interval(0.1, -2.5)) == "Interval(min=0.1, max=-2.5)"
    assert repr(Interval(-0.0, INF)) == "Interval(min=-0, max=inf)"
    assert repr(Interval(NAN, -INF)) == "Interval(min=NaN, max=-inf)"
    # single-precision bounds are written widened, not as the nearest double
    assert state(Interval(0.1, 1))[12:21] == bytes.fromhex("473fb99999a0000000")


def test_interval_values_are_single_precision():
    iv = Interval(0.1, 2)
    assert iv.min == f32(0.1) == 0.10000000149011612
    assert iv.max == 2.0
    assert Interval(0, 1).lerp(0.1) == 0.10000000149011612
    assert Interval(0, 1e300).max == INF
    assert Interval(0, 1).clamp(0.3) == f32(0.3)
    # the argument is narrowed before it meets the single-precision bounds
    assert f32(0.7) < 0.7
    assert Interval(0, 0.7).contains(0.7)
    assert Interval(0.7, 1).clamp(0.7) == f32(0.7)
    assert Interval(0, 0.7).clamp(0.7) == f32(0.7)


@pytest.mark.parametrize(
    "lo, hi, method, arg, expected",
    [
        (2, 1, "span", None, -1.0),
        (0, 1, "contains", 1, True),
        (0, 1, "contains", 0, True),
        (0, 1, "contains", 1.0000001, False),
        (0, 1, "contains", NAN, False),
        (-INF, INF, "contains", 1e30, True),
        (0, 1, "clamp", -3, 0.0),
        (0, 1, "clamp", 7, 1.0),
        (-1, 3, "lerp", 0.5, 1.0),
        (-1, 3, "lerp", 2, 7.0),
        (0, 1, "is_finite", None, True),
        (0, INF, "is_finite", None, False),
        (NAN, 1, "is_finite", None, False),
    ],
)
def test_interval_methods(lo, hi, method, arg, expected):
    iv = Interval(lo, hi)
    res = getattr(iv, method)() if arg is None else getattr(iv, method)(arg)
    assert res == expected and type(res) is type(expected)


def test_interval_static_constructors_and_clamp_passthrough():
    u = Interval.unit()
    a = Interval.all()
    assert (u.min, u.max) == (0.0, 1.0)
    assert (a.min, a.max) == (-INF, INF)
    assert not a.is_finite()
    assert math.isnan(Interval(0, 1).clamp(NAN))
    assert Interval(2, 2).clamp(5) == 2.0


@pytest.mark.parametrize("lo, hi", [(2, 1), (NAN, 1), (0, NAN)])
def test_interval_clamp_empty_range_is_internal_failure(lo, hi):
    raises_internal(Interval(lo, hi).clamp, 0.5)


def test_interval_protocol_and_errors():
    assert Interval.__text_signature__ == "(min=None, max=None, *, __pickle_state__=None)"
    assert Interval.__module__ == "tarnwick"
    for call in (lambda: Interval(), lambda: Interval(0), lambda: Interval(max=1),
                 lambda: Interval(None, 1)):
        with pytest.raises(ValueError) as info:
            call()
        assert str(info.value) == "Interval requires min, max arguments"
    with pytest.raises(TypeError) as info:
        Interval(0, 1, b"")
    assert str(info.value) == (
        "Interval.__new__() takes from 0 to 2 positional arguments but 3 were given")
    with pytest.raises(TypeError) as info:
        Interval(0, 1, mini=3)
    assert str(info.value) == "Interval.__new__() got an unexpected keyword argument 'mini'"
    with pytest.raises(TypeError) as info:
        Interval(0, 1).clamp("x")
    assert notes(info.value) == (["while processing 't'"] if HAS_NOTES else [])
    with pytest.raises(TypeError) as info:
        Interval(0, 1).lerp()
    assert str(info.value) == "Interval.lerp() missing 1 required positional argument: 's'"
    iv = Interval(0.25, 4)
    d = iv.__dict__
    assert list(d) == ["min", "max"] and d == {"min": 0.25, "max": 4.0}
    assert [f.name for f in __import__("dataclasses").fields(Interval)] == ["min", "max"]
    assert iv != Interval(0.25, 4)  # identity comparison
    assert iv.abs_diff_eq(Interval(0.25, 4), 0)
    assert iv.abs_diff_eq(SimpleNamespace(min=0.5, max=4), 0.25)
    assert not iv.abs_diff_eq(SimpleNamespace(min=0.5, max=4), 0.24)
    assert not Interval(NAN, 1).abs_diff_eq(Interval(NAN, 1), INF)
    with pytest.raises(AttributeError):
        iv.min = 3


def test_interval_state_round_trip_and_decoding():
    for lo, hi in [(0.1, 7), (-INF, INF), (3, -2)]:
        back = pickle.loads(pickle.dumps(Interval(lo, hi)))
        assert (back.min, back.max) == (f32(lo), f32(hi))
    back = pickle.loads(pickle.dumps(Interval(NAN, 0)))
    assert math.isnan(back.min)
    assert pickle.loads(state(Interval(0, 1))) == {"min": 0.0, "max": 1.0}

    # plain data written by Python's own pickler is accepted in both forms
    for proto in range(5):
        for data in ([2, 3], (2.0, 3), {"max": 3, "min": 2, "other": [1]}):
            iv = Interval(__pickle_state__=pickle.dumps(data, protocol=proto))
            assert (iv.min, iv.max) == (2.0, 3.0)
    iv = Interval(__pickle_state__=list(state(Interval(5, 6))))
    assert (iv.min, iv.max) == (5.0, 6.0)
    iv = Interval(1, 2, __pickle_state__=bytearray(state(Interval(5, 6))))
    assert (iv.min, iv.max) == (5.0, 6.0)


@pytest.mark.parametrize(
    "data, tail",
    [
        ({"min": 0.0}, "decoding error: missing field `max`"),
        ([0.0], "decoding error: invalid length 1, expected struct Interval with 2 elements"),
        (5, "decoding error: invalid type: integer `5`, expected struct Interval"),
        ({"min": "a", "max": 1.0}, 'decoding error: invalid type: string "a", expected f32'),
        ({"min": None, "max": 1.0}, "decoding error: invalid type: unit value, expected f32"),
        ({"min": True, "max": 1.0}, "decoding error: invalid type: boolean `true`, expected f32"),
    ],
)
def test_interval_state_decoding_errors(data, tail):
    with pytest.raises(ValueError) as info:
        Interval(__pickle_state__=pickle.dumps(data, protocol=3))
    assert str(info.value) == "pickle decode failed: " + tail


def test_interval_state_framing_errors():
    with pytest.raises(ValueError) as info:
        Interval(__pickle_state__=b"")
    msg = str(info.value)
    assert msg.startswith("pickle decode failed: eval error at offset ")
    assert msg.endswith(": EOF while parsing")
    with pytest.raises(ValueError) as info:
        Interval(__pickle_state__=state(Interval(0, 1)) + b".")
    assert str(info.value).startswith("pickle decode failed: eval error at offset 40")
    assert str(info.value).endswith("trailing bytes found")
    with pytest.raises(TypeError):
        Interval(__pickle_state__="abc")
    with pytest.raises(OverflowError) as info:
        Interval(__pickle_state__=[128, 300])
    assert str(info.value) == "out of range integral type conversion attempted"


# --- Nearest -----------------------------------------------------------------


def test_nearest_record():
    n = Nearest(0.5, Vec3(1, 2, 3), 4)
    assert repr(n) == "Nearest(t=0.5, point=[1, 2, 3], dist_sq=4)"
    assert n.distance() == 2.0
    assert (n.t, v(n.point).tolist(), n.dist_sq) == (0.5, [1, 2, 3], 4.0)
    assert isinstance(n.point, Vec3)
    # the root is taken in double precision of the widened single value
    assert Nearest(0, (0, 0, 0), 0.1).distance() == math.sqrt(f32(0.1))
    assert Nearest(0, (0, 0, 0), 2).distance() == math.sqrt(2.0)
    assert repr(Nearest(0.1, [0.1, -0.0, 1e20], INF)) == (
        "Nearest(t=0.1, point=[0.1, -0, 100000000000000000000], dist_sq=inf)")
    assert list(n.__dict__) == ["t", "point", "dist_sq"]
    assert Nearest.__text_signature__ == (
        "(t=None, point=None, dist_sq=None, *, __pickle_state__=None)")
    assert n.abs_diff_eq(SimpleNamespace(t=0.5, point=(1, 2, 3.5), dist_sq=4), 0.5)
    assert not n.abs_diff_eq(SimpleNamespace(t=0.5, point=(1, 2, 3.5), dist_sq=4), 0.4)
    for kwargs in ({}, {"t": 0, "point": (0, 0, 0)}, {"point": (0, 0, 0), "dist_sq": 1}):
        with pytest.raises(ValueError) as info:
            Nearest(**kwargs)
        assert str(info.value) == "Nearest requires t, point, dist_sq arguments"
    with pytest.raises(AttributeError) as info:
        Nearest(0, [1, 2], 3)
    assert notes(info.value) == (["while processing 'point'"] if HAS_NOTES else [])


def test_nearest_state():
    n = Nearest(0.25, (1, -2, 0.1), 9)
    expected = _state(_record([
        ("t", _float(0.25)),
        ("point", _triple((1.0, -2.0, f32(0.1)))),
        ("dist_sq", _float(9.0)),
    ]))
    assert state(n) == expected
    assert pickle.loads(expected) == {"t": 0.25, "point": (1.0, -2.0, f32(0.1)), "dist_sq": 9.0}
    back = pickle.loads(pickle.dumps(n))
    assert back.abs_diff_eq(n, 0)
    with pytest.raises(ValueError) as info:
        Nearest(__pickle_state__=pickle.dumps({"t": 0, "point": (1, 2), "dist_sq": 1}))
    assert str(info.value) == (
        "pickle decode failed: decoding error: invalid length 2, "
        "expected a sequence of 3 f32 values")
    with pytest.raises(ValueError) as info:
        Nearest(__pickle_state__=pickle.dumps({"t": 0, "point": 1, "dist_sq": 1}))
    assert str(info.value) == (
        "pickle decode failed: decoding error: invalid type: integer `1`, "
        "expected a sequence of 3 f32 values")
    with pytest.raises(ValueError) as info:
        Nearest(__pickle_state__=pickle.dumps({"t": 0, "t": 1, "point": (1, 2, 3)}))
    assert "missing field `dist_sq`" in str(info.value)


# --- Bezier curves -----------------------------------------------------------

Q3 = [(0, 0, 0), (1, 2, 0), (2, 0, 0)]
RNG_CUBICS = np.random.default_rng(7).uniform(-3, 3, size=(6, 4, 3))


def oracle_curve(points):
    bezier = pytest.importorskip("bezier")  # no wheels for every interpreter: skip only what needs it
    return bezier.Curve(np.asarray(points, dtype=float).T, degree=len(points) - 1)


def oracle_second_derivative(points):
    p = np.asarray(points, dtype=float)
    n = len(p) - 1
    d = n * (p[1:] - p[:-1])
    if len(d) == 2:
        return lambda t: (d[1] - d[0])
    return lambda t: oracle_curve(d).evaluate_hodograph(t)[:, 0]


def make_bezier(points):
    cls = QuadraticBezier if len(points) == 3 else CubicBezier
    return cls(*[tuple(map(float, p)) for p in points])


def narrow(points):
    return np.asarray(points, dtype=np.float32).astype(float)


def test_quadratic_documented_values():
    q = QuadraticBezier(Vec3(0, 0, 0), Vec3(1, 2, 0), Vec3(2, 0, 0))
    assert v(q.point(0.5)).tolist() == [1, 1, 0]
    assert v(q.point(2)).tolist() == [4, -8, 0]
    assert v(q.point_clamped(2)).tolist() == [2, 0, 0]
    assert v(q.point_clamped(-3)).tolist() == [0, 0, 0]
    assert v(q.velocity(0)).tolist() == [2, 4, 0]
    for t in (-1, 0, 0.3, 5):
        assert v(q.acceleration(t)).tolist() == [0, -8, 0]
    assert q.length() == pytest.approx(2.9578857, abs=2e-6)
    assert q.t_at_distance(q.length() / 2) == pytest.approx(0.5, abs=1e-6)
    left, right = q.split(0.5)
    assert pts(left).tolist() == [[0, 0, 0], [0.5, 1, 0], [1, 1, 0]]
    assert pts(right).tolist() == [[1, 1, 0], [1.5, 1, 0], [2, 0, 0]]
    l2, r2 = q.split_at(0.5)
    assert pts(l2).tolist() == pts(left).tolist() and pts(r2).tolist() == pts(right).tolist()
    box = q.aabb()
    assert isinstance(box, Cuboid)
    assert v(box.center).tolist() == [1, 1, 0]
    assert box.half_extents == [1, 1, 0]
    assert box.axis_aligned
    a, b = q.endpoints()
    assert (v(a).tolist(), v(b).tolist()) == ([0, 0, 0], [2, 0, 0])
    dom = q.domain()
    assert isinstance(dom, Interval) and (dom.min, dom.max) == (0.0, 1.0)
    assert repr(q) == "QuadraticBezier(3 points)"
    assert repr(CubicBezier((1, 2, 3), (NAN, 0, 0), (0, 0, 0), (9, 9, 9))) == "CubicBezier(4 points)"


@pytest.mark.parametrize("points", [Q3, [(0.3, -1, 2), (1.7, 2.5, -0.4), (3.1, 0.2, 1.1)]]
                         + [p.tolist() for p in RNG_CUBICS[:3]])
def test_bezier_point_derivatives_against_oracle(points):
    curve = make_bezier(points)
    ref = oracle_curve(narrow(points))
    second = oracle_second_derivative(narrow(points))
    scale = 1 + np.abs(points).max()
    for t in np.linspace(-0.5, 1.5, 17):
        t = f32(t)
        assert np.allclose(v(curve.point(t)), ref.evaluate(t)[:, 0], atol=3e-6 * scale * 8)
        assert np.allclose(v(curve.velocity(t)), ref.evaluate_hodograph(t)[:, 0],
                           atol=3e-6 * scale * 16)
        assert np.allclose(v(curve.acceleration(t)), second(t), atol=3e-6 * scale * 32)
        tc = min(max(t, 0.0), 1.0)
        assert np.allclose(v(curve.point_clamped(t)), ref.evaluate(tc)[:, 0], atol=3e-6 * scale)


@pytest.mark.parametrize("points", [Q3] + [p.tolist() for p in RNG_CUBICS[:3]])
def test_bezier_split_and_subcurve_against_oracle(points):
    curve = make_bezier(points)
    ref = oracle_curve(narrow(points))
    tol = 1e-5 * (1 + np.abs(points).max())
    for t in (0.0, 0.3, 0.5, 1.0, -0.4, 1.7):
        left, right = curve.split(t)
        assert type(left) is type(curve) and type(right) is type(curve)
        assert np.allclose(pts(left), ref.specialize(0, t).nodes.T, atol=tol * 4)
        assert np.allclose(pts(right), ref.specialize(t, 1).nodes.T, atol=tol * 4)
        # the halves join at the split point
        assert pts(left)[-1].tolist() == pts(right)[0].tolist()
    for t0, t1 in [(0.2, 0.7), (0.7, 0.2), (-1, 0.5), (0.5, 3), (0.9, 0.95)]:
        lo, hi = sorted((min(max(t0, 0), 1), min(max(t1, 0), 1)))
        sub = curve.subcurve(t0, t1)
        assert np.allclose(pts(sub), ref.specialize(lo, hi).nodes.T, atol=tol)
    assert np.allclose(pts(curve.truncate_start(0.25)), ref.specialize(0.25, 1).nodes.T, atol=tol)
    assert np.allclose(pts(curve.truncate_end(0.25)), ref.specialize(0, 0.25).nodes.T, atol=tol)
    a, b = curve.split_at(1.5)  # clamped, unlike split
    assert np.allclose(pts(a), pts(curve), atol=tol)
    assert np.all(pts(b) == pts(curve)[-1])


def test_bezier_subcurve_edge_cases():
    q = make_bezier(Q3)
    assert q.subcurve(0.75, 0.25).abs_diff_eq(q.subcurve(0.25, 0.75), 0)
    assert q.subcurve(-1, 2).abs_diff_eq(q, 1e-6)
    same = pts(q.subcurve(0.3, 0.3))
    assert np.all(same == v(q.point(0.3)))
    last = pts(q.truncate_start(1 - 2 ** -24))
    assert np.allclose(last, [2, 0, 0], atol=1e-6) and np.all(last == last[0])
    c = make_bezier(RNG_CUBICS[0].tolist())
    assert np.all(pts(c.truncate_start(1.0)) == pts(c)[-1])
    r = c.reversed()
    assert pts(r).tolist() == pts(c)[::-1].tolist()
    for t in (0.0, 0.2, 0.65, 1.0):
        assert np.allclose(v(r.point(t)), v(c.point(1 - t)), atol=1e-5)


def speed_oracle(points):
    ref = oracle_curve(narrow(points))
    return lambda t: float(np.linalg.norm(ref.evaluate_hodograph(t)[:, 0]))


@pytest.mark.parametrize("points", [Q3] + [p.tolist() for p in RNG_CUBICS])
def test_bezier_arc_length_against_quadrature(points):
    curve = make_bezier(points)
    speed = speed_oracle(points)
    total = integrate.quad(speed, 0, 1, limit=200)[0]
    assert curve.length() == pytest.approx(total, rel=2e-5)
    for t in (0.1, 0.37, 0.8):
        part = integrate.quad(speed, 0, t, limit=200)[0]
        assert curve.arc_length_to(t) == pytest.approx(part, rel=2e-5, abs=1e-6)
    assert curve.arc_length_to(2) == curve.length()
    assert curve.arc_length_to(-1) == 0.0
    # distance -> parameter -> distance round trip
    for frac in (0.05, 0.3, 0.5, 0.77, 0.99):
        s = frac * total
        t = curve.t_at_distance(s)
        assert integrate.quad(speed, 0, t, limit=200)[0] == pytest.approx(s, rel=1e-4, abs=1e-5)
        assert np.allclose(v(curve.point_at_distance(s)), v(curve.point(t)), atol=0)
    for t in (0.2, 0.6, 0.9):
        assert curve.t_at_distance(curve.arc_length_to(t)) == pytest.approx(t, abs=5e-5)
    assert curve.t_at_distance(-1.0) == 0.0
    assert curve.t_at_distance(total * 1.5 + 1) == 1.0


def test_bezier_degenerate_and_straight_curves():
    c = CubicBezier((0, 0, 0), (1, 1, 1), (2, 2, 2), (3, 3, 3))
    for t in (0.0, 0.4, 1.0):
        assert c.curvature(t) == 0.0
        assert v(c.normal(t)).tolist() == [0, 0, 0]
        assert v(c.binormal(t)).tolist() == [0, 0, 0]
        assert np.allclose(v(c.tangent(t)), np.ones(3) / math.sqrt(3), atol=1e-6)
    assert c.length() == pytest.approx(3 * math.sqrt(3), rel=1e-6)
    # a point curve has zero length and its distance parameter is 0
    z = QuadraticBezier((1, 2, 3), (1, 2, 3), (1, 2, 3))
    assert z.length() == 0.0 and z.t_at_distance(5) == 0.0
    # zero velocity at the start: zero tangent, curvature 0
    k = QuadraticBezier((0, 0, 0), (0, 0, 0), (1, 1, 0))
    assert v(k.velocity(0)).tolist() == [0, 0, 0]
    assert v(k.tangent(0)).tolist() == [0, 0, 0]
    assert k.curvature(0) == 0.0


@pytest.mark.parametrize("points", [Q3, [(0, 0, 0), (1, 2, 0.5), (3, -1, 2), (4, 1, 0)]])
def test_bezier_frame_and_curvature(points):
    curve = make_bezier(points)
    ref = oracle_curve(narrow(points))
    second = oracle_second_derivative(narrow(points))
    for t in (0.1, 0.45, 0.9):
        vel = ref.evaluate_hodograph(t)[:, 0]
        acc = second(t)
        T = vel / np.linalg.norm(vel)
        n = acc - acc.dot(T) * T
        N = n / np.linalg.norm(n)
        kappa = np.linalg.norm(np.cross(vel, acc)) / np.linalg.norm(vel) ** 3
        assert np.allclose(v(curve.tangent(t)), T, atol=1e-5)
        assert np.allclose(v(curve.normal(t)), N, atol=1e-4)
        assert np.allclose(v(curve.binormal(t)), np.cross(T, N), atol=1e-4)
        assert curve.curvature(t) == pytest.approx(kappa, rel=1e-4)


def brute_nearest(point_fn, q, samples=20001):
    ts = np.linspace(0, 1, samples)
    dists = np.array([np.sum((point_fn(t) - q) ** 2) for t in ts])
    return dists.min()


@pytest.mark.parametrize("points", [Q3] + [p.tolist() for p in RNG_CUBICS[:2]])
def test_bezier_nearest_against_sampling(points):
    curve = make_bezier(points)
    ref = oracle_curve(narrow(points))
    rng = np.random.default_rng(11)
    ts = np.linspace(0, 1, 4001)
    dense = ref.evaluate_multi(ts).T
    for q in rng.uniform(-3, 3, size=(8, 3)):
        best = np.min(np.sum((dense - q) ** 2, axis=1))
        n = curve.nearest(tuple(q))
        assert isinstance(n, Nearest)
        assert n.dist_sq == pytest.approx(best, rel=1e-4, abs=1e-5)
        assert np.allclose(v(n.point), v(curve.point(n.t)), atol=0)
        assert n.dist_sq == pytest.approx(np.sum((v(n.point) - q) ** 2), rel=1e-5, abs=1e-6)
        assert curve.distance_sq(tuple(q)) == n.dist_sq
        assert curve.distance(tuple(q)) == f32(math.sqrt(n.dist_sq))
    on = v(curve.point(0.4))
    assert curve.nearest(tuple(on)).dist_sq < 1e-8
    assert curve.distance(tuple(on)) < 1e-4


def test_bezier_nearest_tie_keeps_earlier_parameter():
    q = make_bezier(Q3)
    n = q.nearest((1, -10, 0))  # both end points are exactly sqrt(101) away
    assert n.t < 0.01
    assert np.allclose(v(n.point), [0, 0, 0], atol=1e-4)


def test_bezier_transforms():
    pts0 = [(1, 0, 0), (0, 2, 0), (0, 0, 3), (1, 1, 1)]
    c = make_bezier(pts0)
    assert pts(c.scaled(2)).tolist() == (2 * np.array(pts0, float)).tolist()
    assert pts(c.translated((1, -1, 0.5))).tolist() == (np.array(pts0, float) + [1, -1, 0.5]).tolist()
    assert c.rotated_quat(Quat(0, 0, 0, 2)).abs_diff_eq(c, 0)
    s = math.sqrt(0.5)
    rot = c.rotated_quat(Quat(0, 0, s, s))  # quarter turn about z
    expected = [(-p[1], p[0], p[2]) for p in pts0]
    assert np.allclose(pts(rot), expected, atol=1e-6)
    m = Mat3((0, 1, 0), (-1, 0, 0), (0, 0, 1))
    assert np.allclose(pts(c.rotated_mat(m)), expected, atol=0)
    aff = SimpleNamespace(
        matrix3=SimpleNamespace(to_cols_array=lambda: [0, 1, 0, -1, 0, 0, 0, 0, 1]),
        translation=(10, 20, 30))
    assert np.allclose(pts(c.transformed(aff)), np.array(expected) + [10, 20, 30], atol=0)
    assert type(c.scaled(1)) is CubicBezier
    assert c.points[0] is not c.points[0]  # fresh objects per read
    assert pts(c).tolist() == [[p.x, p.y, p.z] for p in c.control_points()]


def test_bezier_protocol_and_errors():
    assert QuadraticBezier.__text_signature__ == (
        "(p0=None, p1=None, p2=None, *, __pickle_state__=None)")
    assert CubicBezier.__text_signature__ == (
        "(p0=None, p1=None, p2=None, p3=None, *, __pickle_state__=None)")
    assert QuadraticBezier.subcurve.__text_signature__ == "($self, t0, t1)"
    assert CubicBezier.abs_diff_eq.__text_signature__ == "($self, rhs, max_abs_diff)"
    with pytest.raises(ValueError) as info:
        QuadraticBezier((0, 0, 0), (1, 1, 1))
    assert str(info.value) == "QuadraticBezier requires p0, p1, p2 arguments"
    with pytest.raises(ValueError) as info:
        CubicBezier((0, 0, 0), (1, 1, 1), None, (2, 2, 2))
    assert str(info.value) == "CubicBezier requires p0, p1, p2, p3 arguments"
    q = make_bezier(Q3)
    assert q.abs_diff_eq(SimpleNamespace(points=[(0, 0, 0.5), (1, 2, 0), (2, 0, 0)]), 0.5)
    assert not q.abs_diff_eq(SimpleNamespace(points=[(0, 0, 0.5), (1, 2, 0), (2, 0, 0)]), 0.4)
    with pytest.raises(ValueError) as info:
        q.abs_diff_eq(SimpleNamespace(points=[(0, 0, 0), (1, 1, 1)]), 0.1)
    assert str(info.value) == "QuadraticBezier requires exactly 3 control points"
    c = make_bezier(RNG_CUBICS[0].tolist())
    with pytest.raises(ValueError) as info:
        c.abs_diff_eq(q, 0.1)
    assert str(info.value) == "CubicBezier requires exactly 4 control points"
    with pytest.raises(AttributeError) as info:
        q.abs_diff_eq(object(), 0.1)
    assert notes(info.value) == (["while processing 'rhs'"] if HAS_NOTES else [])
    with pytest.raises(TypeError) as info:
        q.point("half")
    assert notes(info.value) == (["while processing 't'"] if HAS_NOTES else [])
    with pytest.raises(TypeError) as info:
        q.split()
    assert str(info.value) == "QuadraticBezier.split() missing 1 required positional argument: 't'"
    assert list(q.__dict__) == ["points"]
    assert [p.tolist() for p in map(v, q.__dict__["points"])] == [list(map(float, p)) for p in Q3]
    with pytest.raises(AttributeError):
        q.points = []


def test_bezier_states():
    q = QuadraticBezier((1, 2, 3), (0.1, -0.0, INF), (4, 5, 6))
    expected = points_state([(1, 2, 3), (f32(0.1), -0.0, INF), (4, 5, 6)])
    assert state(q) == expected
    assert pickle.loads(expected) == {"points": [(1.0, 2.0, 3.0), (f32(0.1), -0.0, INF), (4.0, 5.0, 6.0)]}
    c = make_bezier(RNG_CUBICS[1].tolist())
    for obj in (q, c):
        back = pickle.loads(pickle.dumps(obj))
        assert type(back) is type(obj)
        assert pts(back).tolist() == pts(obj).tolist()
    nan_c = CubicBezier((NAN, 0, 0), (0, 0, 0), (1, 1, 1), (2, 2, 2))
    assert math.isnan(pickle.loads(pickle.dumps(nan_c)).points[0].x)
    with pytest.raises(ValueError) as info:
        CubicBezier(__pickle_state__=state(q))
    assert str(info.value) == (
        "pickle decode failed: decoding error: invalid length 3, expected an array of length 4")
    with pytest.raises(ValueError) as info:
        QuadraticBezier(__pickle_state__=pickle.dumps({"points": [(0, 0, 0), (1, 1, 1)]}))
    assert str(info.value) == (
        "pickle decode failed: decoding error: invalid length 2, expected an array of length 3")
    with pytest.raises(ValueError) as info:
        QuadraticBezier(__pickle_state__=pickle.dumps([]))
    assert str(info.value) == (
        "pickle decode failed: decoding error: invalid length 0, "
        "expected struct Bezier with 1 element")
    with pytest.raises(ValueError) as info:
        QuadraticBezier(__pickle_state__=pickle.dumps({"points": [(0, 0, 0), (1, 1), (2, 2, 2)]}))
    assert str(info.value) == (
        "pickle decode failed: decoding error: invalid length 2, "
        "expected a sequence of 3 f32 values")
    # the state wins over the positional points
    r = QuadraticBezier((9, 9, 9), (9, 9, 9), (9, 9, 9), __pickle_state__=state(q))
    assert pts(r).tolist() == pts(q).tolist()
    with pytest.raises(AttributeError) as info:
        QuadraticBezier("abc", (0, 0, 0), (0, 0, 0), __pickle_state__=state(q))
    assert notes(info.value) == (["while processing 'p0'"] if HAS_NOTES else [])


@pytest.mark.parametrize("cls", [QuadraticBezier, CubicBezier])
def test_bezier_nan_length_is_internal_failure(cls):
    args = [(NAN, 0, 0)] + [(1, 1, 1)] * (2 if cls is QuadraticBezier else 3)
    curve = cls(*args)
    assert math.isnan(curve.length())
    raises_internal(curve.t_at_distance, 1.0)
    raises_internal(curve.point_at_distance, 1.0)


# --- Spline ------------------------------------------------------------------


def catmull_rom(points, t):
    """Uniform Catmull-Rom through the points, end points doubled, float64."""
    p = np.asarray(points, float)
    n = len(p)
    u = min(max(t * (n - 1), 0.0), n - 1.0)
    i = min(int(u), n - 2)
    s = u - i
    A, B, C, D = (p[min(max(j, 0), n - 1)] for j in (i - 1, i, i + 1, i + 2))
    pos = 0.5 * (2 * B + (C - A) * s + (2 * A - 5 * B + 4 * C - D) * s ** 2
                 + (-A + 3 * B - 3 * C + D) * s ** 3)
    vel = 0.5 * ((C - A) + 2 * (2 * A - 5 * B + 4 * C - D) * s
                 + 3 * (-A + 3 * B - 3 * C + D) * s ** 2) * (n - 1)
    acc = 0.5 * (2 * (2 * A - 5 * B + 4 * C - D) + 6 * (-A + 3 * B - 3 * C + D) * s) * (n - 1) ** 2
    return pos, vel, acc


SPLINE_PTS = np.random.default_rng(3).uniform(-2, 2, size=(6, 3)).astype(np.float32).astype(float)


def test_spline_empty_and_single_point():
    for empty in (Spline(), Spline(None), Spline([])):
        assert repr(empty) == "Spline(points=0)"
        assert v(empty.point(0.3)).tolist() == [0, 0, 0]
        assert v(empty.velocity(0.3)).tolist() == [0, 0, 0]
        assert empty.length() == 0.0
        assert empty.t_at_distance(1) == 0.0
        n = empty.nearest((1, 2, 3))
        assert (n.t, v(n.point).tolist(), n.dist_sq) == (0.0, [0, 0, 0], INF)
        assert empty.distance((1, 2, 3)) == INF and empty.distance_sq((0, 0, 0)) == INF
        a, b = empty.endpoints()
        assert v(a).tolist() == v(b).tolist() == [0, 0, 0]
        assert empty.subcurve(0.2, 0.4).points == []
        assert empty.points == [] and empty.control_points() == []
        dom = empty.domain()
        assert (dom.min, dom.max) == (0.0, 1.0)
    one = Spline([(1, 2, 3)])
    assert repr(one) == "Spline(points=1)"
    for t in (-1, 0, 0.4, 1, 9):
        assert v(one.point(t)).tolist() == [1, 2, 3]
        assert v(one.velocity(t)).tolist() == [0, 0, 0]
        assert v(one.acceleration(t)).tolist() == [0, 0, 0]
    assert one.length() == 0.0
    n = one.nearest((1, 2, 5))
    assert (n.t, v(n.point).tolist(), n.dist_sq) == (0.0, [1, 2, 3], 4.0)
    assert pts(one.subcurve(0.2, 0.3)).tolist() == [[1, 2, 3]]


@pytest.mark.parametrize("make", [
    lambda: Spline([(0, 0, 0), (1, 0, 0), (2, 1, 0)]),
    lambda: Polyline([(0, 0, 0), (1, 0, 0), (2, 1, 0)]),
    lambda: CubicBezier((0, 0, 0), (1, 0, 0), (2, 1, 0), (3, 3, 3)),
])
def test_nan_parameter_flows_through(make):
    curve = make()
    assert np.all(np.isnan(v(curve.point(NAN))))
    curve.velocity(NAN)  # no exception for a NaN parameter


def test_empty_curve_box_and_coincident_spline():
    box = Spline().aabb()
    # min starts at +inf and max at -inf, so an empty list leaves them there
    assert np.all(np.isnan(v(box.center)))
    assert box.half_extents == [-INF, -INF, -INF]
    twin = Spline([(1, 1, 1), (1, 1, 1)])
    assert twin.length() == 0.0 and twin.t_at_distance(3) == 0.0
    assert v(twin.tangent(0.5)).tolist() == [0, 0, 0] and twin.curvature(0.5) == 0.0


def test_spline_documented_values():
    s = Spline([(0, 0, 0), (1, 0, 0), (2, 0, 0)])
    assert v(s.point(0.5)).tolist() == [1, 0, 0]
    assert v(s.point(0.25)).tolist() == [0.4375, 0, 0]
    assert v(s.velocity(0.5)).tolist() == [2, 0, 0]
    assert v(s.point(-1)).tolist() == [0, 0, 0]
    assert v(s.point(3)).tolist() == [2, 0, 0]
    assert v(s.point_clamped(0.3)).tolist() == v(s.point(0.3)).tolist()
    sub = s.subcurve(0.25, 0.75)
    assert pts(sub).tolist() == [v(s.point(0.25)).tolist(), [1, 0, 0], v(s.point(0.75)).tolist()]
    assert pts(s.subcurve(0.5, 0.5)).tolist() == [[1, 0, 0], [1, 0, 0]]
    assert pts(s.subcurve(0, 1)).tolist() == pts(s).tolist()
    assert pts(s.subcurve(1.5, -2)).tolist() == pts(s).tolist()
    left, right = s.split_at(0.5)
    assert pts(left).tolist() == [[0, 0, 0], [1, 0, 0]]
    assert pts(right).tolist() == [[1, 0, 0], [2, 0, 0]]
    assert pts(s.truncate_start(0.5)).tolist() == pts(right).tolist()
    assert pts(s.truncate_end(0.5)).tolist() == pts(left).tolist()
    assert repr(s) == "Spline(points=3)"
    box = s.aabb()
    assert v(box.center).tolist() == [1, 0, 0] and box.half_extents == [1, 0, 0]


def test_spline_evaluation_against_catmull_rom():
    s = Spline([tuple(p) for p in SPLINE_PTS])
    for t in np.linspace(-0.2, 1.2, 29):
        t = f32(t)
        pos, vel, acc = catmull_rom(SPLINE_PTS, t)
        assert np.allclose(v(s.point(t)), pos, atol=2e-5)
        assert np.allclose(v(s.velocity(t)), vel, atol=2e-4)
        assert np.allclose(v(s.acceleration(t)), acc, atol=5e-3)
    # passes through every point at j / (n - 1)
    for j, p in enumerate(SPLINE_PTS):
        assert np.allclose(v(s.point(j / 5)), p, atol=1e-5)
    r = s.reversed()
    assert pts(r).tolist() == SPLINE_PTS[::-1].tolist()
    for t in (0.1, 0.5, 0.83):
        assert np.allclose(v(r.point(t)), v(s.point(1 - t)), atol=2e-5)


@pytest.mark.parametrize("count", [2, 4, 10])
def test_spline_arc_length_against_quadrature(count):
    p = np.random.default_rng(count).uniform(-2, 2, size=(count, 3)).astype(np.float32).astype(float)
    s = Spline([tuple(x) for x in p])
    speed = lambda t: float(np.linalg.norm(catmull_rom(p, t)[1]))
    knots = [j / (count - 1) for j in range(1, count - 1)]
    total = integrate.quad(speed, 0, 1, points=knots or None, limit=400)[0]
    assert s.length() == pytest.approx(total, rel=2e-5)
    for t in (0.3, 0.71):
        part = integrate.quad(speed, 0, t, points=[k for k in knots if k < t] or None, limit=400)[0]
        assert s.arc_length_to(t) == pytest.approx(part, rel=3e-5)
        assert s.t_at_distance(s.arc_length_to(t)) == pytest.approx(t, abs=1e-4)
    assert s.t_at_distance(-2) == 0.0
    assert s.t_at_distance(total + 1) == 1.0
    assert s.arc_length_to(5) == s.length()


def test_spline_nearest_against_sampling():
    s = Spline([tuple(p) for p in SPLINE_PTS])
    dense = np.array([catmull_rom(SPLINE_PTS, t)[0] for t in np.linspace(0, 1, 5001)])
    for q in np.random.default_rng(5).uniform(-2.5, 2.5, size=(6, 3)):
        best = np.min(np.sum((dense - q) ** 2, axis=1))
        n = s.nearest(tuple(q))
        assert n.dist_sq == pytest.approx(best, rel=1e-4, abs=1e-5)
        assert np.allclose(v(n.point), v(s.point(n.t)), atol=0)
    on = v(s.point(0.61))
    assert s.distance(tuple(on)) < 1e-3


def test_spline_protocol_and_state():
    assert Spline.__text_signature__ == "(points=None, *, __pickle_state__=None)"
    s = Spline([(1, 2, 3), (4, 5, 6)])
    assert state(s) == points_state([(1, 2, 3), (4, 5, 6)])
    assert state(Spline()) == bytes.fromhex("80037d28") + _key("points") + b"]u."
    back = pickle.loads(pickle.dumps(s))
    assert type(back) is Spline and pts(back).tolist() == [[1, 2, 3], [4, 5, 6]]
    assert not s.abs_diff_eq(Spline([(1, 2, 3)]), INF)
    assert s.abs_diff_eq(SimpleNamespace(points=[(1, 2, 3), (4, 5, 6.5)]), 0.5)
    assert Spline().abs_diff_eq(Spline(), -1)
    with pytest.raises(TypeError):
        Spline("abc")
    with pytest.raises(ValueError) as info:
        Spline(__pickle_state__=pickle.dumps({"points": 3}))
    assert str(info.value) == (
        "pickle decode failed: decoding error: invalid type: integer `3`, expected a sequence")
    with pytest.raises(ValueError) as info:
        Spline(__pickle_state__=pickle.dumps({"pts": []}))
    assert str(info.value) == "pickle decode failed: decoding error: missing field `points`"
    raises_internal(Spline([(NAN, 0, 0), (1, 0, 0)]).t_at_distance, 0.5)


# --- Polyline ----------------------------------------------------------------

L_SHAPE = [(0, 0, 0), (1, 0, 0), (1, 3, 0)]


def test_polyline_empty_and_single_vertex():
    e = Polyline()
    assert repr(e) == "Polyline(points=0)"
    assert v(e.point(0.4)).tolist() == [0, 0, 0]
    length = e.length()
    assert length == 0.0 and math.copysign(1, length) == -1
    a = e.arc_length_to(0.5)
    assert a == 0.0 and math.copysign(1, a) == 1
    assert e.t_at_distance(1) == 0.0
    assert e.segments() == []
    n = e.nearest((1, 2, 3))
    assert (n.t, v(n.point).tolist(), n.dist_sq) == (0.0, [0, 0, 0], INF)
    assert e.distance((1, 1, 1)) == INF
    one = Polyline([(1, 2, 3)])
    assert math.copysign(1, one.length()) == -1
    assert v(one.point(0.7)).tolist() == [1, 2, 3]
    assert v(one.tangent(0.7)).tolist() == [0, 0, 0]
    n = one.nearest((1, 2, 7))
    assert (n.t, v(n.point).tolist(), n.dist_sq) == (0.0, [1, 2, 3], 16.0)
    assert one.segments() == []


def test_polyline_documented_values():
    p = Polyline(L_SHAPE)
    assert v(p.point(0.5)).tolist() == [1, 0, 0]
    assert v(p.point(0.75)).tolist() == [1, 1.5, 0]
    assert v(p.point(-3)).tolist() == [0, 0, 0] and v(p.point(4)).tolist() == [1, 3, 0]
    assert p.length() == 4.0
    assert p.arc_length_to(0.75) == 2.5
    assert p.arc_length_to(1.5) == 4.0
    assert p.t_at_distance(1) == 0.5
    assert p.t_at_distance(2.5) == 0.75
    assert p.t_at_distance(-1) == 0.0 and p.t_at_distance(10) == 1.0
    assert v(p.point_at_distance(2.5)).tolist() == [1, 1.5, 0]
    assert v(p.velocity(0.25)).tolist() == [2, 0, 0]
    assert v(p.velocity(0.5)).tolist() == [0, 6, 0]  # the segment that starts there
    assert v(p.velocity(7)).tolist() == [0, 6, 0]
    assert v(p.tangent(0.9)).tolist() == [0, 1, 0]
    for t in (0.2, 0.5, 0.9):
        assert p.curvature(t) == 0.0
        assert v(p.acceleration(t)).tolist() == [0, 0, 0]
        assert v(p.normal(t)).tolist() == [0, 0, 0]
        assert v(p.binormal(t)).tolist() == [0, 0, 0]
    n = p.nearest(Vec3(2, 1, 0))
    assert n.t == f32(2 / 3)
    assert v(n.point).tolist() == [1, 1, 0] and n.dist_sq == 1.0
    assert p.distance((2, 1, 0)) == 1.0
    segs = p.segments()
    assert [type(s) for s in segs] == [LineSegment, LineSegment]
    assert [(v(s.p1).tolist(), v(s.p2).tolist()) for s in segs] == [
        ([0, 0, 0], [1, 0, 0]), ([1, 0, 0], [1, 3, 0])]
    assert pts(p.subcurve(0.25, 0.75)).tolist() == [[0.5, 0, 0], [1, 0, 0], [1, 1.5, 0]]
    assert pts(p.subcurve(0.75, 0.25)).tolist() == [[0.5, 0, 0], [1, 0, 0], [1, 1.5, 0]]
    assert repr(p) == "Polyline(points=3)"
    with pytest.raises(TypeError) as info:
        p.acceleration("x")
    assert notes(info.value) == (["while processing 't'"] if HAS_NOTES else [])


def test_polyline_zero_length_segment_and_ties():
    p = Polyline([(0, 0, 0), (1, 0, 0), (1, 0, 0), (2, 0, 0)])
    assert v(p.tangent(0.5)).tolist() == [0, 0, 0]  # on the repeated vertex segment
    assert p.t_at_distance(1) == f32(1 / 3)
    assert p.t_at_distance(1.5) == f32(2.5 / 3)
    n = p.nearest((1.5, 1, 0))
    assert v(n.point).tolist() == [1.5, 0, 0] and n.dist_sq == 1.0
    # three segments all exactly 1 away: the first one wins
    u = Polyline([(0, 0, 0), (0, 1, 0), (2, 1, 0), (2, 0, 0)])
    n = u.nearest((1, 0, 0))
    assert (n.t, v(n.point).tolist(), n.dist_sq) == (0.0, [0, 0, 0], 1.0)
    allnan = Polyline([(NAN, 0, 0), (NAN, 1, 0)])
    n = allnan.nearest((0, 0, 0))
    assert n.t == 0.0 and n.dist_sq == INF and math.isnan(n.point.x)
    raises_internal(allnan.t_at_distance, 0.5)
    raises_internal(Polyline([(0, 0, 0), (NAN, 0, 0), (1, 0, 0)]).point_at_distance, 0.5)


def segment_nearest(points, q):
    """Exact float64 projection on every segment; ties keep the first."""
    best = (INF, None, None)
    n = len(points)
    for k in range(n - 1):
        a, b = points[k], points[k + 1]
        d = b - a
        r = 0.0 if d.dot(d) == 0 else min(max(d.dot(q - a) / d.dot(d), 0.0), 1.0)
        c = a + r * d
        e = np.sum((q - c) ** 2)
        if e < best[0] - 1e-9:
            best = (e, (r + k) / (n - 1), c)
    return best


def test_polyline_nearest_against_segment_projection():
    rng = np.random.default_rng(21)
    for _ in range(5):
        verts = rng.uniform(-3, 3, size=(7, 3)).astype(np.float32).astype(float)
        p = Polyline([tuple(x) for x in verts])
        for q in rng.uniform(-4, 4, size=(10, 3)):
            q = q.astype(np.float32).astype(float)
            e, t, c = segment_nearest(verts, q)
            n = p.nearest(tuple(q))
            assert n.dist_sq == pytest.approx(e, rel=1e-5, abs=1e-6)
            assert n.t == pytest.approx(t, abs=1e-5)
            assert np.allclose(v(n.point), c, atol=1e-5)


def test_polyline_lengths_round_trip_and_split():
    rng = np.random.default_rng(8)
    verts = rng.uniform(-3, 3, size=(9, 3)).astype(np.float32).astype(float)
    p = Polyline([tuple(x) for x in verts])
    seg = np.linalg.norm(np.diff(verts, axis=0), axis=1)
    assert p.length() == pytest.approx(seg.sum(), rel=1e-6)
    for t in (0.05, 0.3, 0.5, 0.99):
        u = t * 8
        i = int(u)
        expected = seg[:i].sum() + seg[i] * (u - i)
        assert p.arc_length_to(t) == pytest.approx(expected, rel=1e-5)
        assert p.t_at_distance(p.arc_length_to(t)) == pytest.approx(t, abs=1e-5)
        left, right = p.split_at(t)
        assert pts(left)[-1].tolist() == pts(right)[0].tolist() == v(p.point(t)).tolist()
        assert left.length() + right.length() == pytest.approx(p.length(), rel=1e-5)
    rev = p.reversed()
    assert pts(rev).tolist() == verts[::-1].tolist()
    assert rev.length() == pytest.approx(p.length(), rel=1e-6)
    box = p.aabb()
    assert np.allclose(v(box.center), (verts.min(0) + verts.max(0)) / 2, atol=1e-6)


@pytest.mark.parametrize("count", [999, 1000, 1001, 2000])
def test_polyline_state_batches_of_a_thousand(count):
    verts = [(float(i), 0.5, -float(i)) for i in range(count)]
    p = Polyline(verts)
    raw = state(p)
    triples = [_triple(x) for x in verts]
    body = b"]("
    for i, t in enumerate(triples):
        body += t
        if (i + 1) % 1000 == 0:
            body += b"e("
    body += b"e"
    assert raw == _state(_record([("points", body)]))
    if count == 1000:
        assert raw.endswith(triples[-1] + b"e(e" + b"u.")
    if count == 1001:
        assert raw.endswith(triples[-1] + b"e" + b"u.")
        assert (triples[999] + b"e(" + triples[1000]) in raw
    assert pickle.loads(raw) == {"points": [tuple(map(float, x)) for x in verts]}
    back = Polyline(__pickle_state__=raw)
    assert back.abs_diff_eq(p, 0) and len(back.points) == count


def test_polyline_protocol():
    assert Polyline.__text_signature__ == "(points=None, *, __pickle_state__=None)"
    assert Polyline.segments.__text_signature__ == "($self)"
    p = Polyline(np.array([[0, 0, 0], [1, 2, 3]], dtype=float))
    assert pts(p).tolist() == [[0, 0, 0], [1, 2, 3]]
    assert list(p.__dict__) == ["points"]
    assert not p.abs_diff_eq(Polyline([(0, 0, 0)]), INF)
    assert p.abs_diff_eq(Polyline([(0, 0, 0), (1, 2, 3.25)]), 0.25)
    assert not p.abs_diff_eq(Polyline([(0, 0, 0), (1, 2, NAN)]), INF)
    q = Polyline([[0.1, 0, 0]])
    assert q.points[0].x == 0.10000000149011612
    with pytest.raises(AttributeError) as info:
        Polyline([(1, 2)])  # the length error of the sequence form is discarded
    assert notes(info.value) == (["while processing 'points'"] if HAS_NOTES else [])
    with pytest.raises(TypeError) as info:
        Polyline(points="abc")
    assert notes(info.value) == (["while processing 'points'"] if HAS_NOTES else [])
    with pytest.raises(ValueError) as info:
        Polyline(__pickle_state__=pickle.dumps(("x",)))
    assert str(info.value) == (
        'pickle decode failed: decoding error: invalid type: string "x", expected a sequence')


# --- thresholds at single-precision epsilon ------------------------------------


def test_epsilon_thresholds_of_the_shared_numerics():
    # a start velocity of 2e-8 is below epsilon: curvature 0, yet the tangent
    # is still the normalised velocity
    q = QuadraticBezier((0, 0, 0), (1e-8, 0, 0), (1, 1, 0))
    assert q.curvature(0) == 0.0
    assert np.allclose(v(q.tangent(0)), [1, 0, 0], atol=1e-6)
    # a curve shorter than epsilon maps every distance to 0
    tiny = QuadraticBezier((0, 0, 0), (5e-9, 0, 0), (1e-8, 0, 0))
    assert tiny.t_at_distance(1.0) == 0.0
    # a polyline segment whose squared length is below epsilon projects to its start
    short = Polyline([(0, 0, 0), (2e-4, 0, 0)])
    n = short.nearest((1, 0, 0))
    assert (n.t, v(n.point).tolist(), n.dist_sq) == (0.0, [0, 0, 0], 1.0)
    # a segment length below epsilon gives local parameter 0
    assert Polyline([(0, 0, 0), (1e-8, 0, 0)]).t_at_distance(1.0) == 0.0
    assert Polyline([(0, 0, 0), (1e-3, 0, 0)]).t_at_distance(1.0) == 1.0


@pytest.mark.parametrize("cls", [Spline, Polyline])
def test_subcurve_keeps_only_vertices_strictly_inside(cls):
    c = cls([(0, 0, 0), (1, 0, 0), (2, 0, 0)])
    just_below = 0.5 - 2 ** -25  # within epsilon of the middle vertex's parameter
    assert len(c.subcurve(just_below, 0.75).points) == 2
    assert len(c.subcurve(0.25, 0.5 + 2 ** -24).points) == 2
    assert len(c.subcurve(0.5 - 2 ** -22, 0.75).points) == 3


@pytest.mark.parametrize("proto", range(5))
def test_curve_states_written_by_python_pickler(proto):
    data = {b"points": [[1, 2, 3], (4.5, 5, 6)], "extra": {1: 2}}
    for cls in (Spline, Polyline):
        c = cls(__pickle_state__=pickle.dumps(data, protocol=proto))
        assert pts(c).tolist() == [[1, 2, 3], [4.5, 5, 6]]
    q = QuadraticBezier(__pickle_state__=pickle.dumps(([(0, 0, 0), [1, 1, 1], (2, 2, 2)],),
                                                      protocol=proto))
    assert pts(q).tolist() == [[0, 0, 0], [1, 1, 1], [2, 2, 2]]


@pytest.mark.parametrize(
    "raw, tail",
    [
        (b"\x80\x03}(X\x06\x00\x00\x00points]X\x06\x00\x00\x00points]u.",
         "decoding error: duplicate field `points`"),
        (pickle.dumps({1: 2}), "decoding error: invalid type: integer `1`, expected field identifier"),
        (pickle.dumps({"points": [(1, 2, "z")]}),
         'decoding error: invalid type: string "z", expected f32'),
        (pickle.dumps({"points": None}), "decoding error: invalid type: unit value, expected a sequence"),
        (pickle.dumps(Vec3(1, 2, 3)), "unsupported global: tarnwick.Vec3"),
    ],
)
def test_curve_state_decoding_errors(raw, tail):
    with pytest.raises(ValueError) as info:
        Polyline(__pickle_state__=raw)
    assert str(info.value).startswith("pickle decode failed: ")
    assert str(info.value).endswith(tail)


def test_rotated_quat_uses_the_unnormalised_matrix():
    # (0, 0, 1, 1) is not a unit quaternion: the matrix formula maps x to (-1, 2, 0)
    for c in (Polyline([(1, 0, 0)]), Spline([(1, 0, 0)]),
              QuadraticBezier((1, 0, 0), (1, 0, 0), (1, 0, 0))):
        assert pts(c.rotated_quat(Quat(0, 0, 1, 1)))[0].tolist() == [-1, 2, 0]
