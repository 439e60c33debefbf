import functools
import math
import operator
import pickle
import random

import pytest

from tarnwick import Mat3, Vec2, Vec3, Vec4
from tests.helpers import bits, same_bits, siphash13_words

NAN = float("nan")
INF = float("inf")


def test_construction_properties_and_constants():
    assert tuple(Vec3()) == (0.0, 0.0, 0.0)
    v = Vec3(1, 2.5, -3)
    assert (v.x, v.y, v.z) == (1.0, 2.5, -3.0) and type(v.x) is float
    assert Vec3.X == Vec3(1, 0, 0) and Vec3.NEG_Z == Vec3(0, 0, -1)
    assert bits(Vec3.NEG_X.y) == bits(0.0)  # unit constants carry +0, not -0
    assert Vec3.ONE == Vec3.splat(1) and Vec3.NEG_ONE == Vec3(-1, -1, -1)
    assert Vec3.INFINITY == Vec3.splat(INF) and Vec3.NEG_INFINITY == Vec3.splat(-INF)
    assert all(bits(c) == bits(float("nan")) for c in Vec3.NAN)
    assert Vec3.ZERO is Vec3.ZERO


@pytest.mark.parametrize(
    "v, r, s",
    [
        (Vec3(1, 2.5, -0.0), "Vec3(1, 2.5, -0)", "[1, 2.5, -0]"),
        (Vec3.NAN, "Vec3(NaN, NaN, NaN)", "[NaN, NaN, NaN]"),
        (Vec3(INF, -INF, 0.1), "Vec3(inf, -inf, 0.1)", "[inf, -inf, 0.1]"),
        (Vec3(1e20, 1e-7, -123.456), "Vec3(100000000000000000000, 0.0000001, -123.456)", None),
    ],
)
def test_text_forms(v, r, s):
    assert repr(v) == r
    if s:
        assert str(v) == s


def test_sequence_protocol():
    v = Vec3(1, 2, 3)
    assert len(v) == 3 and v[-1] == 3.0 and v[0] == 1.0 and list(v) == [1.0, 2.0, 3.0]
    x, y, z = v
    assert (x, y, z) == (1, 2, 3)
    for bad in (3, -4):
        with pytest.raises(IndexError, match="index out of range"):
            v[bad]
    with pytest.raises(OverflowError):  # the index is read as a C long
        v[2**70]
    with pytest.raises(TypeError):
        v[1.0]
    with pytest.raises(TypeError):
        v["x"]


def test_equality_and_ordering():
    assert Vec3(1, 2, 3) == (1, 2, 3)
    assert Vec3(1, 2, 3) != [1, 2, 4]
    assert not (Vec3(1, 2, 3) == "abc") and Vec3(1, 2, 3) != "abc"
    assert Vec3(0.0, 0, 0) == Vec3(-0.0, 0, 0)
    assert Vec3(NAN, 0, 0) != Vec3(NAN, 0, 0)
    with pytest.raises(TypeError):
        Vec3(1, 2, 3) < Vec3(2, 3, 4)


def test_hash_is_siphash_of_bit_patterns():
    # Compared with an independent model of SipHash-1-3 (zero key) over the little-endian words.
    assert hash(Vec3(1, 2, 3)) == hash(Vec3(1.0, 2.0, 3.0))
    assert hash(Vec3(0, 0, 0)) != hash(Vec3(-0.0, 0, 0))
    assert hash(Vec3(1, 2, 3)) == siphash13_words([1.0, 2.0, 3.0])
    assert hash(Vec3.NAN) == siphash13_words([NAN] * 3)
    assert hash(Vec2(5, -1)) == siphash13_words([5.0, -1.0])
    assert hash(Vec4(1, 2, 3, 4)) == siphash13_words([1.0, 2.0, 3.0, 4.0])


@pytest.mark.parametrize(
    "expr, expected",
    [
        (lambda: Vec3(1, 2, 3) + Vec3(1, 1, 1), (2, 3, 4)),
        (lambda: Vec3(1, 2, 3) + 1, (2, 3, 4)),
        (lambda: Vec3(1, 2, 3) + (1, 2, 3), (2, 4, 6)),
        (lambda: (1, 2, 3) + Vec3(1, 2, 3), (2, 4, 6)),
        (lambda: 2 - Vec3(1, 1, 1), (1, 1, 1)),
        (lambda: 1 / Vec3(2, 4, 0), (0.5, 0.25, INF)),
        (lambda: Vec3(1, 2, 3) * 2.0, (2, 4, 6)),
        (lambda: 2.0 * Vec3(1, 2, 3), (2, 4, 6)),
        (lambda: Vec3(1, 2, 3) / Vec3(2, 2, 2), (0.5, 1, 1.5)),
        (lambda: Vec3(-7, 7, 7) % 4, (-3, 3, 3)),
        (lambda: Vec3(-7, 7, 7) % Vec3(4, -4, 5), (-3, 3, 2)),
        (lambda: -Vec3(0.0, 1, -2), (-0.0, -1, 2)),
        (lambda: +Vec3(0.0, 1, -2), (0.0, 1, -2)),
        (lambda: Vec3(1, 2, 3) + Vec4(1, 1, 1, 9), (2, 3, 4)),
    ],
)
def test_operators(expr, expected):
    r = expr()
    assert type(r) is Vec3 and same_bits(r, expected)


@pytest.mark.parametrize("op", ["+", "-", "*", "/"])
def test_operator_type_errors(op):
    from tarnwick import Shape

    for other in ("a", None, [1, 2], Shape):
        with pytest.raises(TypeError, match=f"^unsupported operand type for \\{op}$"):
            eval(f"Vec3(1, 2, 3) {op} other")
        with pytest.raises(TypeError, match=f"^unsupported operand type for \\{op}$"):
            eval(f"other {op} Vec3(1, 2, 3)")


def test_remainder_is_forward_only_and_unsupported_ops():
    with pytest.raises(TypeError, match="unsupported operand type for %"):
        Vec3(1, 2, 3) % "a"
    with pytest.raises(TypeError) as e:
        5 % Vec3(1, 1, 1)
    assert "unsupported operand type(s)" in str(e.value)
    for expr in ("v // 2", "v ** 2", "abs(v)", "v @ v"):
        with pytest.raises(TypeError):
            eval(expr, {"v": Vec3(1, 2, 3)})
    v = Vec3(1, 2, 3)
    v += 1
    assert v == Vec3(2, 3, 4)


def test_division_by_zero_does_not_raise():
    r = Vec3(1, -1, 0) / 0
    assert r[0] == INF and r[1] == -INF and math.isnan(r[2])


def test_products_and_lengths():
    a, b = Vec3(1, 2, 3), Vec3(4, -5, 6)
    assert a.dot(b) == 12
    assert a.cross(b) == Vec3(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4)
    assert Vec3(3, 4, 0).length() == 5 and Vec3(3, 4, 0).length_squared() == 25
    assert Vec3(0, 0, 0).length_recip() == INF
    assert a.distance(a + Vec3(0, 3, 4)) == 5 and a.distance_squared(a + Vec3(0, 3, 4)) == 25
    assert (a.element_sum(), a.element_product()) == (6, 6)
    assert Vec3(1, 1, 0.5).min_position() == 2 and Vec3(1, 1, 1).min_position() == 0
    assert Vec3(1, 3, 3).max_position() == 1 and Vec3(1, NAN, 2).max_position() == 2
    assert Vec3(NAN, 1, 2).min_position() == 0  # a NaN in front is never displaced
    assert Vec3(2, 1, 3).min_element() == 1 and Vec3(2, 1, 3).max_element() == 3


def test_min_max_nan_rule():
    # the receiver's NaN yields the other value; a NaN on the right propagates
    assert Vec3(NAN, 1, 1).min(Vec3(0, 0, NAN)).x == 0
    assert math.isnan(Vec3(NAN, 1, 1).min(Vec3(0, 0, NAN)).z)
    assert Vec3(NAN, 5, 0).max(Vec3(1, 1, 1)) == Vec3(1, 5, 1)
    assert Vec3(5, -5, 0.5).clamp(Vec3(0, 0, 0), Vec3(1, 1, 1)) == Vec3(1, 0, 0.5)
    assert Vec3(5, -5, 0.5).saturate() == Vec3(1, 0, 0.5)


def test_normalising_family():
    z = Vec3(0, 0, 0)
    assert z.try_normalize() is None
    assert z.normalize_or_zero() == z
    assert z.normalize_or(Vec3.Y) == Vec3.Y
    n, length = z.normalize_and_length()
    assert n == Vec3(1, 0, 0) and length == 0.0
    assert all(math.isnan(c) for c in z.normalize())
    assert Vec3.INFINITY.try_normalize() is None
    n, length = Vec3(0, 3, 4).normalize_and_length()
    assert length == 5 and n == Vec3(0, 3 * (1 / 5), 4 * (1 / 5))
    assert Vec3(0, 0, 1.00009).is_normalized() and not Vec3(0, 0, 1.001).is_normalized()
    assert not Vec3.NAN.is_normalized()
    assert Vec3(0, 0, 10).clamp_length(1, 2) == Vec3(0, 0, 2)
    assert Vec3(0, 0, 0.5).clamp_length(1, 2) == Vec3(0, 0, 1)
    assert Vec3(0, 0, 1.5).clamp_length(1, 2) == Vec3(0, 0, 1.5)
    assert Vec3(0, 3, 4).clamp_length_max(1) == Vec3(0, 3 / 5, 4 / 5)
    assert Vec3(0, 0.3, 0.4).clamp_length_min(1) == Vec3(0, 0.3 / 0.5, 0.4 / 0.5)


def test_projection_reflection_refraction():
    v, n = Vec3(1, -1, 0), Vec3(0, 1, 0)
    assert v.project_onto(Vec3(0, 2, 0)) == Vec3(0, -1, 0)
    assert v.reject_from(Vec3(0, 2, 0)) == Vec3(1, 0, 0)
    assert v.project_onto_normalized(n) == Vec3(0, -1, 0)
    assert v.reject_from_normalized(n) == Vec3(1, 0, 0)
    assert v.reflect(n) == Vec3(1, 1, 0)
    assert Vec3(1, -1, 0).normalize().refract(n, 1.0) == Vec3(1, -1, 0).normalize()
    assert Vec3(1, -0.1, 0).normalize().refract(n, 1.5) == Vec3(0, 0, 0)  # total internal reflection


def test_interpolation_and_motion():
    a, b = Vec3(0, 0, 0), Vec3(10, 0, 0)
    assert a.lerp(b, 0.25) == Vec3(2.5, 0, 0) and a.midpoint(b) == Vec3(5, 0, 0)
    assert a.move_towards(b, 3) == Vec3(3, 0, 0)
    assert a.move_towards(b, 20) == b
    near = Vec3(0.00001, 0.00002, 0)
    assert a.move_towards(near, 0.0) == near  # closer than 1e-4 snaps to the target exactly
    s = Vec3(1, 0, 0).slerp(Vec3(0, 2, 0), 0.5)
    assert s.abs_diff_eq(Vec3(1.5 * math.sqrt(0.5), 1.5 * math.sqrt(0.5), 0), 1e-12)
    opposite = Vec3(1, 0, 0).slerp(Vec3(-1, 0, 0), 0.5)
    assert abs(opposite.length() - 1) < 1e-12 and abs(opposite.x) < 1e-12
    assert Vec3(1, 0, 0).slerp(Vec3(2, 0, 0), 0.5) == Vec3(1.5, 0, 0)


def test_rotations_and_angles():
    assert Vec3(1, 0, 0).angle_between(Vec3(0, 1, 0)) == math.pi / 2
    assert math.isnan(Vec3(0, 0, 0).angle_between(Vec3(1, 0, 0)))
    assert Vec3(0, 1, 0).rotate_x(math.pi / 2).abs_diff_eq(Vec3(0, 0, 1), 1e-15)
    assert Vec3(0, 0, 1).rotate_y(math.pi / 2).abs_diff_eq(Vec3(1, 0, 0), 1e-15)
    assert Vec3(1, 0, 0).rotate_z(math.pi / 2).abs_diff_eq(Vec3(0, 1, 0), 1e-15)
    assert Vec3(1, 0, 0).rotate_axis(Vec3(0, 0, 1), math.pi / 2).abs_diff_eq(Vec3(0, 1, 0), 1e-15)
    r = Vec3(1, 0, 0).rotate_towards(Vec3(0, 1, 0), 0.1)
    assert abs(r.angle_between(Vec3(1, 0, 0)) - 0.1) < 1e-12
    assert Vec3(1, 0, 0).rotate_towards(Vec3(0, 1, 0), 10).abs_diff_eq(Vec3(0, 1, 0), 1e-15)


def test_rotate_towards_undefined_angle_is_an_internal_failure():
    with pytest.raises(BaseException) as e:
        Vec3(0, 0, 0).rotate_towards(Vec3(1, 0, 0), 0.1)
    assert type(e.value).__name__ == "InternalFailure"
    assert not isinstance(e.value, Exception)
    assert "NaN" in str(e.value)


def test_orthogonal_helpers():
    for v in (Vec3(1, 2, 3), Vec3(-3, 0.5, 0), Vec3(0, 0, 1)):
        o = v.any_orthogonal_vector()
        assert o.dot(v) == 0
    assert Vec3(5, 1, 0).any_orthogonal_vector() == Vec3(-0.0, 0, 5)
    u = Vec3(1, 2, 3).normalize()
    a, b = u.any_orthonormal_pair()
    assert abs(a.dot(u)) < 1e-15 and abs(b.dot(u)) < 1e-15 and abs(a.dot(b)) < 1e-15
    assert b == u.any_orthonormal_vector()


def test_componentwise_functions():
    v = Vec3(-1.5, 2.5, -0.0)
    assert v.abs() == Vec3(1.5, 2.5, 0) and bits(v.abs().z) == bits(0.0)
    assert same_bits(Vec3(0.0, -0.0, -3).signum(), (1.0, -1.0, -1.0))
    assert math.isnan(Vec3(NAN, 0, 0).signum().x)
    assert same_bits(Vec3(1, 2, 3).copysign(Vec3(-0.0, 1, -1)), (-1, 2, -3))
    assert v.floor() == Vec3(-2, 2, 0) and v.ceil() == Vec3(-1, 3, 0) and v.trunc() == Vec3(-1, 2, 0)
    assert v.round() == Vec3(-2, 3, 0)  # halves away from zero
    assert v.fract() == Vec3(-0.5, 0.5, 0) and v.fract_gl() == Vec3(0.5, 0.5, 0)
    assert Vec3(0, 1, 2).exp() == Vec3(1, math.exp(1), math.exp(2))
    assert Vec3(0, 1, 3).exp2() == Vec3(1, 2, 8) and Vec3(1, 2, 8).log2() == Vec3(0, 1, 3)
    assert Vec3(1, math.e, 1).ln().x == 0 and Vec3(4, 9, 16).sqrt() == Vec3(2, 3, 4)
    s, c = Vec3(0, 1, 2).sin_cos()
    assert s == Vec3(0, 1, 2).sin() and c == Vec3(0, 1, 2).cos()
    assert Vec3(2, 4, 0).recip() == Vec3(0.5, 0.25, INF)
    assert Vec3(2, 3, 4).powf(2) == Vec3(4, 9, 16)
    big = 2.0**53
    assert Vec3(big, 0, 0).mul_add(Vec3(1, 0, 0), Vec3(1, 0, 0)).x == big  # single rounding
    assert Vec3(0.1, 0, 0).mul_add(Vec3(10, 0, 0), Vec3(-1, 0, 0)).x == 5.551115123125783e-17  # fused: not 0.0
    assert Vec3(1, 2, NAN).step(Vec3(0.5, 2, 1)) == Vec3(0, 1, 1)
    assert Vec3(-7, 7, -7).div_euclid(Vec3(2, 2, -2)) == Vec3(-4, 3, 4)
    assert Vec3(-7, 7, -7).rem_euclid(Vec3(2, 2, -2)) == Vec3(1, 1, 1)
    assert Vec3(1, 2, 3).is_finite() and not Vec3(INF, 0, 0).is_finite()
    assert Vec3(0, NAN, 0).is_nan() and not Vec3().is_nan()


def test_helpers_with_other_dimensions():
    v = Vec3(1, 2, 3)
    assert v.with_x(9) == Vec3(9, 2, 3) and v.with_z(0) == Vec3(1, 2, 0)
    assert type(v.extend(4)) is Vec4 and v.extend(4) == Vec4(1, 2, 3, 4)
    assert type(v.truncate()) is Vec2 and v.truncate() == Vec2(1, 2)
    assert v.to_homogeneous() == Vec4(1, 2, 3, 1)
    assert Vec3.from_homogeneous(Vec4(2, 4, 6, 2)) == Vec3(1, 2, 3)
    inf = Vec3.from_homogeneous(Vec4(1, 0, -1, 0))
    assert inf.x == INF and math.isnan(inf.y) and inf.z == -INF


def test_abs_diff_eq():
    assert Vec3(1, 2, 3).abs_diff_eq(Vec3(1.5, 2, 3), 0.5)
    assert not Vec3(1, 2, 3).abs_diff_eq(Vec3(1.5, 2, 3), 0.4999)
    assert not Vec3(1, 2, 3).abs_diff_eq(Vec3(NAN, 2, 3), INF)
    assert not Vec3(1, 2, 3).abs_diff_eq(Vec3(1, 2, 3), -1)
    assert Vec3(1, 2, 3).abs_diff_eq((1, 2, 3), 0)


def test_pickle_round_trip_and_state():
    for v in (Vec3(1, 2, 3), Vec3(-0.0, INF, -INF), Vec3(NAN, 0.1, 1e-300)):
        for proto in range(2, pickle.HIGHEST_PROTOCOL + 1):  # keyword construction needs protocol 2
            w = pickle.loads(pickle.dumps(v, proto))
            assert type(w) is Vec3 and same_bits(w, v)
    args, kwargs = Vec3(1, 2, 3).__getnewargs_ex__()
    assert args == () and list(kwargs) == ["__pickle_state__"]
    assert kwargs["__pickle_state__"] == bytes.fromhex(
        "800328473ff000000000000047400000000000000047400800000000000074 2e".replace(" ", ""))
    assert pickle.loads(kwargs["__pickle_state__"]) == (1.0, 2.0, 3.0)


# ---- bit-exact comparison with straightforward models of the formulas ------------------------------------
# Each model evaluates in the documented order with Python floats (IEEE doubles), so any reordering of a
# sum or product, or a division where a multiplication by the reciprocal is meant, shows in the last bit.


class Undefined(Exception):
    """The model's signal that the call must raise the internal-failure exception."""


def _div(a, b):
    if b == 0:
        return NAN if a != a or a == 0 else math.copysign(INF, a) * math.copysign(1.0, b)
    return a / b


def _mn(a, b):
    return a if a < b else b


def _mx(a, b):
    return a if a > b else b


def _sig(v):
    return v if v != v else math.copysign(1.0, v)


def _clamp1(t):
    return t if t != t else _mn(_mx(t, -1.0), 1.0)


def _dot(a, b):
    s = a[0] * b[0]
    for x, y in zip(a[1:], b[1:]):
        s += x * y
    return s


def _len(a):
    return math.sqrt(_dot(a, a))


def _mul(a, s):
    return tuple(x * s for x in a)


def _add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def _sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _usable(r):
    return math.isfinite(r) and r > 0


def _normalize(a):
    return _mul(a, _div(1.0, _len(a)))


def _or_unit(a, fallback):
    r = _div(1.0, _len(a))
    return _mul(a, r) if _usable(r) else fallback


def _unit_times(a, l2, s):
    return tuple(_div(x, math.sqrt(l2)) * s for x in a)


def _clamp_length(a, lo, hi):
    l2 = _dot(a, a)
    return _unit_times(a, l2, lo) if lo * lo > l2 else _unit_times(a, l2, hi) if l2 > hi * hi else a


def _quat_rotate(axis, angle, v):
    b, w = _mul(axis, math.sin(angle / 2)), math.cos(angle / 2)
    return _add(_add(_mul(v, w * w - _dot(b, b)), _mul(b, 2.0 * _dot(v, b))), _mul(_cross(b, v), 2.0 * w))


def _angle_between(a, b):
    return math.acos(_clamp1(_div(_dot(a, b), math.sqrt(_dot(a, a) * _dot(b, b)))))


def _any_orthogonal(v):
    return (-v[2], 0.0, v[0]) if abs(v[0]) > abs(v[1]) else (0.0, v[2], -v[1])


def _orthonormal_pair(v):
    x, y, z = v
    s = _sig(z)
    a = _div(-1.0, s + z)
    b = x * y * a
    return (1.0 + s * x * x * a, s * b, -s * x), (b, s + y * y * a, -y)


def _refract(a, n, eta):
    d = _dot(n, a)
    k = 1.0 - eta * eta * (1.0 - d * d)
    return tuple(0.0 for _ in a) if k < 0 else _sub(_mul(a, eta), _mul(n, eta * d + math.sqrt(k)))


def _move_towards(a, b, d):
    delta = _sub(b, a)
    n = _len(delta)
    return b if n <= d or n <= 1e-4 else _add(a, _mul(tuple(_div(x, n) for x in delta), d))


def _slerp(a, b, s):
    la, lb = _len(a), _len(b)
    t = _div(_dot(a, b), la * lb)
    lr = (lb - la) * s + la
    if abs(t) < 0.9999997:
        th = math.acos(_clamp1(t))
        both = _add(_mul(_mul(a, _div(lr, la)), math.sin((1.0 - s) * th)), _mul(_mul(b, _div(lr, lb)), math.sin(th * s)))
        return _mul(both, _div(1.0, math.sin(th)))
    if t < 0:
        return _mul(_quat_rotate(_normalize(_any_orthogonal(a)), math.pi * s, a), _div(lr, la))
    return _add(_mul(a, 1.0 - s), _mul(b, s))


def _applied_angle(max_angle, a):
    if a != a:
        raise Undefined
    m = max_angle
    if a - math.pi > m:
        m = a - math.pi
    return a if a < m else m


def _rotate_towards(a, b, max_angle):
    m = _applied_angle(max_angle, _angle_between(a, b))
    return _quat_rotate(_or_unit(_cross(a, b), _normalize(_any_orthogonal(a))), m, a)


def _trunc(x):
    return math.copysign(float(math.trunc(x)), x) if math.isfinite(x) else x


def _div_euclid(x, y):
    q = _trunc(_div(x, y))
    if math.fmod(x, y) < 0:
        return q - 1.0 if y > 0 else q + 1.0
    return q


def _rem_euclid(x, y):
    m = math.fmod(x, y)
    return m + abs(y) if m < 0 else m


def _each(f):
    return lambda *vs: tuple(f(*cs) for cs in zip(*vs))


def _fold_right(f):
    def fold(a):
        s = a[-1]
        for x in reversed(a[:-1]):
            s = f(x, s)
        return s
    return fold


def _position(better):
    def pos(a):
        p = 0
        for i in range(1, len(a)):
            if better(a[i], a[p]):
                p = i
        return p
    return pos


def _quat_matrix(x, y, z, w):
    x2, y2, z2 = x + x, y + y, z + z
    xx, xy, xz, yy, yz, zz = x * x2, x * y2, x * z2, y * y2, y * z2, z * z2
    wx, wy, wz = w * x2, w * y2, w * z2
    return (1.0 - (yy + zz), xy + wz, xz - wy), (xy - wz, 1.0 - (xx + zz), yz + wx), (xz + wy, yz - wx, 1.0 - (xx + yy))


def _angle(v, ref):
    lv, lr = _len(v), _len(ref)
    if lv < 1e-10 or lr < 1e-10:
        raise ValueError  # the two refusals are checked on their own
    d, r = tuple(_div(x, lv) for x in v), tuple(_div(x, lr) for x in ref)
    c, cosine = _cross(r, d), _dot(d, r)
    s = _len(c)
    if s < 1e-10:
        if cosine > 0:
            return (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)
        p = _normalize(_cross(r, (1.0, 0.0, 0.0) if abs(r[0]) < 0.9 else (0.0, 1.0, 0.0)))
        return _quat_matrix(*p, 6.123233995736766e-17)
    theta = math.atan2(s, cosine)
    return _quat_matrix(*_mul(tuple(_div(x, s) for x in c), math.sin(theta / 2)), math.cos(theta / 2))


# (method, argument kinds after self: v = vector, f = float, model)
SHARED_MODELS = [
    ("length_recip", "", lambda a: _div(1.0, _len(a))),
    ("distance", "v", lambda a, b: _len(_sub(a, b))),
    ("element_sum", "", lambda a: functools.reduce(operator.add, a)),  # sum() compensates from 3.12 on
    ("element_product", "", lambda a: math.prod(a[1:], start=a[0])),
    ("min_element", "", _fold_right(_mn)),
    ("max_element", "", _fold_right(_mx)),
    ("min_position", "", _position(lambda x, y: x < y)),
    ("max_position", "", _position(lambda x, y: x > y)),
    ("normalize", "", _normalize),
    ("try_normalize", "", lambda a: _or_unit(a, None)),
    ("normalize_or", "v", _or_unit),
    ("normalize_and_length", "", lambda a: (_or_unit(a, None), _len(a)) if _or_unit(a, None) else
        ((1.0,) + (0.0,) * (len(a) - 1), 0.0)),
    ("is_normalized", "", lambda a: abs(_dot(a, a) - 1.0) <= 2e-4),
    ("clamp_length", "ff", _clamp_length),
    ("clamp_length_max", "f", lambda a, hi: _unit_times(a, _dot(a, a), hi) if _dot(a, a) > hi * hi else a),
    ("clamp_length_min", "f", lambda a, lo: _unit_times(a, _dot(a, a), lo) if _dot(a, a) < lo * lo else a),
    ("project_onto", "v", lambda a, b: _mul(b, _dot(a, b) * _div(1.0, _dot(b, b)))),
    ("reject_from", "v", lambda a, b: _sub(a, _mul(b, _dot(a, b) * _div(1.0, _dot(b, b))))),
    ("reject_from_normalized", "v", lambda a, b: _sub(a, _mul(b, _dot(a, b)))),
    ("reflect", "v", lambda a, n: _sub(a, _mul(n, 2.0 * _dot(a, n)))),
    ("refract", "vf", _refract),
    ("lerp", "vf", lambda a, b, s: _add(_mul(a, 1.0 - s), _mul(b, s))),
    ("midpoint", "v", lambda a, b: _mul(_add(a, b), 0.5)),
    ("move_towards", "vf", _move_towards),
    ("min", "v", _each(_mn)),
    ("max", "v", _each(_mx)),
    ("clamp", "vv", _each(lambda x, lo, hi: _mn(_mx(x, lo), hi))),
    ("saturate", "", _each(lambda x: _mn(_mx(x, 0.0), 1.0))),
    ("signum", "", _each(_sig)),
    ("fract", "", _each(lambda x: x - _trunc(x))),
    ("step", "v", _each(lambda x, e: 0.0 if e < x else 1.0)),
    ("div_euclid", "v", _each(_div_euclid)),
    ("rem_euclid", "v", _each(_rem_euclid)),
    ("abs_diff_eq", "vf", lambda a, b, e: all(e >= abs(x - y) for x, y in zip(a, b))),
]
VEC3_MODELS = [
    ("cross", "v", _cross),
    ("angle_between", "v", _angle_between),
    ("rotate_axis", "vf", lambda v, axis, angle: _quat_rotate(axis, angle, v)),
    ("any_orthonormal_vector", "", lambda v: _orthonormal_pair(v)[1]),
    ("any_orthonormal_pair", "", _orthonormal_pair),
    ("slerp", "vf", _slerp),
    ("rotate_towards", "vf", _rotate_towards),
    ("angle", "v", _angle),
]
SPECIALS = [0.0, -0.0, 1.0, -1.0, 0.5, 3.0, 1e-5, 1e300, -1e-300, INF, -INF, NAN]


def _same(got, expected):
    if isinstance(expected, tuple):
        if isinstance(got, Mat3):
            got = (got.x_axis, got.y_axis, got.z_axis)
        got = tuple(got) if isinstance(got, (Vec2, Vec3, Vec4)) else got
        return isinstance(got, tuple) and len(got) == len(expected) and all(map(_same, got, expected))
    if expected is None or isinstance(expected, (bool, int)):
        return got is expected or (type(got) is type(expected) and got == expected)
    return type(got) is float and (got != got and expected != expected or bits(got) == bits(expected))


def check_against_model(cls, method, kinds, model, seed):
    """Random inputs, a third of them special values; parallel and opposite pairs exercise the
    degenerate branches of the interpolating and rotating methods."""
    rng = random.Random(seed)
    n = len(cls())
    number = lambda: rng.choice(SPECIALS) if rng.random() < 0.35 else rng.uniform(-10, 10)  # noqa: E731
    checked = 0
    for i in range(1000):
        a = tuple(number() for _ in range(n))
        args = [tuple(number() for _ in range(n)) if k == "v" else number() for k in kinds]
        if kinds[:1] == "v" and i % 4 == 0:
            args[0] = _mul(a, rng.choice([1.0, -1.0, 2.5, -0.25]))
        try:
            expected = model(a, *args)
        except Undefined:
            with pytest.raises(BaseException) as e:
                getattr(cls(*a), method)(*(cls(*x) if isinstance(x, tuple) else x for x in args))
            assert type(e.value).__name__ == "InternalFailure"
            continue
        except (ValueError, OverflowError):  # the Python model refuses some infinite arguments
            continue
        got = getattr(cls(*a), method)(*(cls(*x) if isinstance(x, tuple) else x for x in args))
        assert _same(got, expected), (method, a, args, got, expected)
        checked += 1
    assert checked > 300


@pytest.mark.parametrize("method, kinds, model", SHARED_MODELS + VEC3_MODELS, ids=lambda p: p if isinstance(p, str) else "")
def test_vec3_formulas_match_models_bit_for_bit(method, kinds, model):
    check_against_model(Vec3, method, kinds, model, seed=method)


@pytest.mark.parametrize("cls", [Vec2, Vec4])
def test_shared_formulas_match_models_in_other_dimensions(cls):
    for method, kinds, model in SHARED_MODELS:
        check_against_model(cls, method, kinds, model, seed=method)
