import math
import pickle

import pytest

from tarnwick import Vec2, Vec3, Vec4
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
