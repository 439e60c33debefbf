import dataclasses
import math
import pickle
import struct

import numpy as np
import pytest
from scipy.spatial.transform import Rotation, Slerp

from tarnwick import EulerRot, Quat, Vec2, Vec3, Vec4
from tests.helpers import bits, same_bits, Reflected

NAN = float("nan")
INF = float("inf")

ORDERS = [
    "ZYX", "ZXY", "YXZ", "YZX", "XYZ", "XZY", "ZYZ", "ZXZ", "YXY", "YZY", "XYX", "XZX",
    "ZYXEx", "ZXYEx", "YXZEx", "YZXEx", "XYZEx", "XZYEx", "ZYZEx", "ZXZEx", "YXYEx", "YZYEx", "XYXEx", "XZXEx",
]
# Repeated-axis orders whose middle axis follows the first cyclically put b in [-pi, 0].
NEGATIVE_MIDDLE = {"ZXZ", "YZY", "XYX", "ZXZEx", "YZYEx", "XYXEx"}


def comps(q):
    return (q.x, q.y, q.z, q.w)


def scipy_seq(name):
    """Intrinsic orders are upper-case sequences, the Ex orders lower-case (extrinsic) ones."""
    return name[:3].lower() if name.endswith("Ex") else name


def same_rotation(q, r, tol=1e-14):
    """q and r (x, y, z, w) describe the same rotation: equal up to the sign of the quaternion."""
    a, b = np.asarray(comps(q) if isinstance(q, Quat) else q), np.asarray(r)
    return min(np.abs(a - b).max(), np.abs(a + b).max()) <= tol


def random_quats(n, seed):
    return [Quat.from_array(r.as_quat()) for r in Rotation.random(n, random_state=seed)]


class Cols:
    """A matrix-like object: only its to_cols_array() is read."""

    def __init__(self, cols):
        self.cols = [float(v) for v in cols]

    def to_cols_array(self):
        return self.cols


def mat3_like(rows):
    return Cols(np.asarray(rows, dtype=float).T.ravel())


class Xyzw:
    def __init__(self, x, y, z, w):
        self.x, self.y, self.z, self.w = x, y, z, w


# ---- construction, constants, text ---------------------------------------------------------------------------


def test_construction_and_constants():
    assert same_bits(comps(Quat()), (0.0, 0.0, 0.0, 1.0))
    assert comps(Quat(0, 0, 0, 2)) == (0, 0, 0, 2)  # stored unnormalised
    assert comps(Quat(1, w=3)) == (1, 0, 0, 3) and type(Quat(1).x) is float
    assert comps(Quat.from_xyzw(1, 2, 3, 4)) == (1, 2, 3, 4)
    assert Quat.IDENTITY is Quat.IDENTITY and same_bits(comps(Quat.IDENTITY), (0.0, 0.0, 0.0, 1.0))
    assert all(bits(c) == struct.pack("<Q", 0x7FF8000000000000) for c in comps(Quat.NAN))
    assert Quat.__text_signature__ == "(x=0.0, y=0.0, z=0.0, w=1.0, *, __pickle_state__=None)"
    with pytest.raises(TypeError, match="takes from 0 to 4 positional arguments but 5 were given"):
        Quat(0, 0, 0, 1, b"")
    with pytest.raises(TypeError, match="must be real number"):
        Quat("a")


@pytest.mark.parametrize(
    "q, r, s",
    [
        (Quat.IDENTITY, "Quat(0, 0, 0, 1)", "[0, 0, 0, 1]"),
        (Quat(0.1, -0.0, 2.5, -3), "Quat(0.1, -0, 2.5, -3)", "[0.1, -0, 2.5, -3]"),
        (Quat.NAN, "Quat(NaN, NaN, NaN, NaN)", "[NaN, NaN, NaN, NaN]"),
        (Quat(INF, -INF, 1e20, 1e-7), "Quat(inf, -inf, 100000000000000000000, 0.0000001)", None),
    ],
)
def test_text_forms(q, r, s):
    assert repr(q) == r
    if s:
        assert str(q) == s


def test_class_shape():
    q = Quat(1, 2, 3, 4)
    with pytest.raises(TypeError):
        len(q)
    with pytest.raises(TypeError):
        q[0]
    with pytest.raises(TypeError):
        list(q)
    with pytest.raises(AttributeError):
        q.x = 5
    with pytest.raises(TypeError):
        type("Sub", (Quat,), {})
    assert q.__dict__ == {"x": 1.0, "y": 2.0, "z": 3.0, "w": 4.0} and q.__dict__ is not q.__dict__
    assert [f.name for f in dataclasses.fields(Quat)] == ["x", "y", "z", "w"]
    assert Quat.__module__ == "tarnwick"
    assert Quat.from_euler.__text_signature__ == "(order, a, b, c)"
    assert Quat.from_rotation_arc.__text_signature__ == "(from, to)"
    assert Quat.lerp.__text_signature__ == "($self, end, s)"
    assert Quat.rotate_towards.__text_signature__ == "($self, rhs, max_angle)"
    assert Quat.__array__.__text_signature__ == "($self, dtype=None, copy=None)"


# ---- comparison and hashing ----------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "other, equal",
    [
        (Quat(1, 2, 3, 4), True),
        ((1, 2, 3, 4), True),
        ([1, 2, 3, 4.5], False),
        (Vec4(1, 2, 3, 4), True),  # a sequence of four
        (Xyzw(1, 2, 3, 4), True),  # read through its attributes
        ((1, 2, 3), False),
        ("abcd", False),
        (None, False),
    ],
)
def test_equality(other, equal):
    q = Quat(1, 2, 3, 4)
    assert (q == other) is equal and (q != other) is (not equal)


def test_equality_edge_values_ordering_and_hash():
    assert Quat(0.0, 0, 0, 1) == Quat(-0.0, 0, 0, 1)
    assert hash(Quat(0.0, 0, 0, 1)) != hash(Quat(-0.0, 0, 0, 1))  # hashes bit patterns
    assert Quat.NAN != Quat.NAN
    # The same SipHash scheme over the same 32 bytes as a Vec4.
    for c in ((1, 2, 3, 4), (NAN, -0.0, INF, 1e-300)):
        assert hash(Quat(*c)) == hash(Vec4(*c))
    assert hash(Quat(1, 2, 3, 4)) == hash(Quat.from_xyzw(1.0, 2.0, 3.0, 4.0))
    with pytest.raises(TypeError):
        Quat() < Quat()


# ---- operators -------------------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "expr, expected_type, expected",
    [
        (lambda q: q + Quat(1, 1, 1, 1), Quat, (2, 3, 4, 5)),
        (lambda q: q + (1, 1, 1, 1), Quat, (2, 3, 4, 5)),
        (lambda q: q - Xyzw(1, 1, 1, 1), Quat, (0, 1, 2, 3)),
        (lambda q: q / 2, Quat, (0.5, 1, 1.5, 2)),
        (lambda q: q * 2, Quat, (2, 4, 6, 8)),
        (lambda q: 2 * q, Quat, (2, 4, 6, 8)),
        (lambda q: 0.5 * q, Quat, (0.5, 1, 1.5, 2)),
        (lambda q: -q, Quat, (-1, -2, -3, -4)),
        (lambda q: -Quat(0.0, 1, -0.0, 0), Quat, (-0.0, -1, 0.0, -0.0)),
        (lambda q: Quat(1, 0, 0, 0) * Quat(0, 1, 0, 0), Quat, (0, 0, 1, 0)),  # i j = k
        (lambda q: Quat(0, 1, 0, 0) * Quat(1, 0, 0, 0), Quat, (0, 0, -1, 0)),  # j i = -k
        (lambda q: Quat(1, 0, 0, 0) * (0, 1, 0, 0), Quat, (0, 0, 1, 0)),  # a sequence of 4 is a Quat
        (lambda q: Quat(1, 0, 0, 0) * Vec4(0, 1, 0, 0), Quat, (0, 0, 1, 0)),
        (lambda q: Quat.from_rotation_z(math.pi / 2) * Vec3(1, 0, 0), Vec3, None),
        (lambda q: Quat.from_rotation_z(math.pi / 2) * [1, 0, 0], Vec3, None),  # a sequence of 3 is a Vec3
        (lambda q: q / 0, Quat, (INF, INF, INF, INF)),
    ],
)
def test_operators(expr, expected_type, expected):
    r = expr(Quat(1, 2, 3, 4))
    assert type(r) is expected_type
    if expected is not None:
        assert same_bits(comps(r), expected)
    else:
        assert r.abs_diff_eq(Vec3(0, 1, 0), 1e-15)



def test_additive_and_division_defer_to_the_other_operand():
    q = Quat()
    assert q + Reflected() == "radd" and q - Reflected() == "rsub" and q / Reflected() == "rtruediv"
    # `*` raises at once instead: the other operand's reflected method is never consulted.
    with pytest.raises(TypeError, match="^unsupported operand type for \\*$"):
        q * Reflected()


@pytest.mark.parametrize("expr", ["q + 1", "1 + q", "q - 1", "2 - q", "q / 'a'", "2 / q", "q / q",
                                  "+q", "q // 2", "q ** 2", "q % 2", "abs(q)", "q @ q", "q + (1, 2, 3)"])
def test_unsupported_operators_are_the_interpreters_errors(expr):
    with pytest.raises(TypeError) as e:
        eval(expr, {"q": Quat()})
    assert "unsupported operand type for" not in str(e.value)


@pytest.mark.parametrize("expr", ["q * 'a'", "'a' * q", "q * None", "None * q", "(0, 0, 0, 1) * q", "q * (1, 2)"])
def test_multiplication_type_errors(expr):
    with pytest.raises(TypeError, match="^unsupported operand type for \\*$"):
        eval(expr, {"q": Quat()})


def test_in_place_forms_make_new_objects():
    q = r = Quat(1, 2, 3, 4)
    r *= 2
    r += Quat(0, 0, 0, 1)
    assert comps(r) == (2, 4, 6, 9) and comps(q) == (1, 2, 3, 4)


def test_product_composes_rotations_right_to_left():
    a, b = random_quats(2, seed=3)
    v = Vec3(0.3, -1.2, 2.0)
    assert ((a * b) * v).abs_diff_eq(a * (b * v), 1e-14)
    assert a.mul_quat(b) == a * b and a.mul_vec3(v) == a * v
    expected = (Rotation.from_quat(comps(a)) * Rotation.from_quat(comps(b))).apply([0.3, -1.2, 2.0])
    assert (a * b * v).abs_diff_eq(Vec3(*expected), 1e-14)


# ---- Euler angles ------------------------------------------------------------------------------------------------


@pytest.mark.parametrize("name", ORDERS)
def test_from_euler_matches_scipy(name):
    order = getattr(EulerRot, name)
    rng = np.random.default_rng(11)
    for a, b, c in rng.uniform(-4, 4, size=(10, 3)):
        q = Quat.from_euler(order, a, b, c)
        assert same_rotation(q, Rotation.from_euler(scipy_seq(name), [a, b, c]).as_quat())


@pytest.mark.parametrize("name", ORDERS)
def test_from_euler_is_the_product_of_axis_rotations(name):
    # the closed form must reproduce the product itself, sign included
    axis = {"X": Quat.from_rotation_x, "Y": Quat.from_rotation_y, "Z": Quat.from_rotation_z}
    a, b, c = 0.7, -1.1, 2.3
    f1, f2, f3 = (axis[letter] for letter in name[:3])
    product = f1(a) * f2(b) * f3(c) if not name.endswith("Ex") else f3(c) * f2(b) * f1(a)
    assert Quat.from_euler(getattr(EulerRot, name), a, b, c).abs_diff_eq(product, 1e-15)


@pytest.mark.parametrize("name", ORDERS)
def test_to_euler_round_trip_and_ranges(name):
    order, seq = getattr(EulerRot, name), scipy_seq(name)
    for q in random_quats(25, seed=5):
        angles = q.to_euler(order)
        assert type(angles) is tuple and len(angles) == 3 and all(type(x) is float for x in angles)
        a, b, c = angles
        assert same_rotation(q, Rotation.from_euler(seq, angles).as_quat(), 1e-13)
        assert same_rotation(q, Quat.from_euler(order, *angles), 1e-13)
        assert -math.pi <= a <= math.pi and -math.pi <= c <= math.pi
        if name[0] != name[2]:
            assert -math.pi / 2 <= b <= math.pi / 2
            assert np.allclose(angles, Rotation.from_quat(comps(q)).as_euler(seq), rtol=0, atol=1e-12)
        elif name in NEGATIVE_MIDDLE:
            assert -math.pi <= b <= 0
        else:
            assert 0 <= b <= math.pi
            assert np.allclose(angles, Rotation.from_quat(comps(q)).as_euler(seq), rtol=0, atol=1e-12)


def is_odd(name):
    """The product's leftmost factor is the last letter for Ex orders; odd orders visit the axes cyclically."""
    first, second = (name[2], name[1]) if name.endswith("Ex") else (name[0], name[1])
    return first + second in ("XY", "YZ", "ZX")


@pytest.mark.parametrize("name", ORDERS)
def test_to_euler_gimbal_lock(name):
    order, seq = getattr(EulerRot, name), scipy_seq(name)
    middles = [math.pi / 2, -math.pi / 2] if name[0] != name[2] else [0.0, math.pi]
    for b in middles:
        q = Quat.from_euler(order, 0.3, b, 0.4)
        angles = q.to_euler(order)
        # one outer angle carries the whole turn about the aligned axes; the other is zero, negative for
        # odd orders
        locked = angles[0] if name.endswith("Ex") else angles[2]
        assert bits(locked) == bits(-0.0 if is_odd(name) else 0.0)
        assert same_rotation(q, Rotation.from_euler(seq, angles).as_quat(), 1e-13)


# (axis index of the leftmost factor, odd, repeated, intrinsic) per order, in member order.
EULER_PARAMS = dict(zip(ORDERS, [
    (2, 0, 0, 1), (2, 1, 0, 1), (1, 0, 0, 1), (1, 1, 0, 1), (0, 1, 0, 1), (0, 0, 0, 1),
    (2, 0, 1, 1), (2, 1, 1, 1), (1, 0, 1, 1), (1, 1, 1, 1), (0, 1, 1, 1), (0, 0, 1, 1),
    (0, 1, 0, 0), (1, 0, 0, 0), (2, 1, 0, 0), (0, 0, 0, 0), (2, 0, 0, 0), (1, 1, 0, 0),
    (2, 0, 1, 0), (2, 1, 1, 0), (1, 0, 1, 0), (1, 1, 1, 0), (0, 1, 1, 0), (0, 0, 1, 0),
]))


def model_from_euler(name, a, b, c):
    i, odd, rep, intr = EULER_PARAMS[name]
    e, u = (a, c) if intr else (c, a)
    h = -b if odd else b
    se, ce, sh, ch = math.sin(e / 2), math.cos(e / 2), math.sin(h / 2), math.cos(h / 2)
    su, cu = math.sin(u / 2), math.cos(u / 2)
    f, g, hh, ii = cu * se, ce * su, cu * ce, su * se
    if rep:
        m, l, k, j = (g + f) * ch, (hh + ii) * sh, (hh - ii) * ch, (g - f) * sh
    else:
        m, l, k, j = f * ch - g * sh, hh * sh + ii * ch, ii * sh + hh * ch, g * ch - f * sh
    v = [0.0] * 3
    v[i] = m
    if odd:
        v[(i + 1) % 3], v[(i + 2) % 3] = -l, j
    else:
        v[(i + 2) % 3], v[(i + 1) % 3] = l, j
    return (*v, k)


def model_to_euler(name, q):
    x, y, z, w = q
    x2, y2, z2 = x + x, y + y, z + z
    xx, xy, xz, yy, yz, zz = x * x2, x * y2, x * z2, y * y2, y * z2, z * z2
    wx, wy, wz = w * x2, w * y2, w * z2
    m = [[1 - (yy + zz), xy + wz, xz - wy], [xy - wz, 1 - (xx + zz), yz + wx], [xz + wy, yz - wx, 1 - (xx + yy)]]
    i, odd, rep, intr = EULER_PARAMS[name]
    j, k = ((i + 2) % 3, (i + 1) % 3) if odd else ((i + 1) % 3, (i + 2) % 3)
    s2 = m[i][j] * m[i][j] + m[i][k] * m[i][k] if rep else m[i][i] * m[i][i] + m[k][i] * m[k][i]
    s = math.sqrt(s2)
    if not s > 2.0**-48:  # gimbal lock, or NaN
        p, r = math.atan2(-m[k][j], m[k][k]), 0.0
    elif rep:
        p, r = math.atan2(m[i][k], m[i][j]), math.atan2(m[k][i], -m[j][i])
    else:
        p, r = math.atan2(m[j][k], m[j][j]), math.atan2(m[k][i], m[i][i])
    q_ = math.atan2(s, m[i][i]) if rep else math.atan2(-m[j][i], s)
    p, q_, r = (-p, -q_, -r) if odd else (p, q_, r)
    return (p, q_, r) if intr else (r, q_, p)


@pytest.mark.parametrize("name", ORDERS)
def test_euler_conversions_match_the_closed_forms_bit_for_bit(name):
    order = getattr(EulerRot, name)
    rng = np.random.default_rng(ORDERS.index(name))
    for a, b, c in rng.uniform(-7, 7, size=(40, 3)).tolist():
        assert same_bits(comps(Quat.from_euler(order, a, b, c)), model_from_euler(name, a, b, c))
    quats = [tuple(v) for v in rng.uniform(-1.5, 1.5, size=(40, 4)).tolist()]
    lock = math.pi / 2 if name[0] != name[2] else 0.0
    # 1e-10 from gimbal lock is far above the 2^-48 threshold, so both outer angles are still computed;
    # a NaN matrix takes the locked branch (its zero outer angle survives)
    quats += [model_from_euler(name, 0.3, lock + d, 0.4) for d in (1e-10, -1e-10, 0.0)]
    quats += [(NAN, 0.0, 0.0, 1.0), (0.0, 0.0, 0.0, NAN)]
    for q in quats:  # Python's math functions do not keep a NaN's sign, so NaNs match any NaN
        got, want = Quat(*q).to_euler(order), model_to_euler(name, q)
        assert same_bits([0.0 if v != v else v for v in got], [0.0 if v != v else v for v in want])
        assert [v != v for v in got] == [v != v for v in want]
    nan_angles = Quat.NAN.to_euler(order)
    zero = nan_angles[0] if name.endswith("Ex") else nan_angles[2]
    assert bits(zero) == bits(-0.0 if EULER_PARAMS[name][1] else 0.0)


def test_to_euler_of_a_scaled_quaternion_uses_the_unnormalised_matrix():
    # 2 * rotz(0.5): the matrix entries are those of the scaled quaternion, so a is not 0.5
    a, b, c = (Quat.from_rotation_z(0.5) * 2).to_euler(EulerRot.ZYX)
    assert (b, c) == (0, 0) and abs(a - math.atan2(4 * math.sin(0.5), 1 - 8 * math.sin(0.25) ** 2)) < 1e-15


# ---- static constructors ----------------------------------------------------------------------------------------


def test_axis_angle_constructors():
    q = Quat.from_axis_angle(Vec3(0, 0, 2), math.pi / 3)  # the axis is used unnormalised
    assert comps(q) == (0, 0, 2 * math.sin(math.pi / 6), math.cos(math.pi / 6))
    assert Quat.from_axis_angle([1, 0, 0], 1.0) == Quat.from_rotation_x(1.0)
    for ctor, axis in ((Quat.from_rotation_x, 0), (Quat.from_rotation_y, 1), (Quat.from_rotation_z, 2)):
        rotvec = [0.0, 0.0, 0.0]
        rotvec[axis] = 0.9
        assert same_rotation(ctor(0.9), Rotation.from_rotvec(rotvec).as_quat())
    assert same_bits(comps(Quat.from_scaled_axis(Vec3(0, 0, 0))), comps(Quat.IDENTITY))
    assert same_bits(comps(Quat.from_scaled_axis(Vec3(-0.0, 0, -0.0))), comps(Quat.IDENTITY))
    assert same_rotation(Quat.from_scaled_axis(Vec3(0.1, -0.4, 1.3)), Rotation.from_rotvec([0.1, -0.4, 1.3]).as_quat())
    assert Quat.from_scaled_axis(Vec3(NAN, 0, 0)).is_nan()


def test_rotation_axes_and_matrix_constructors():
    rotations = list(Rotation.random(20, random_state=9)) + [
        Rotation.identity(), Rotation.from_rotvec([math.pi, 0, 0]), Rotation.from_rotvec([0, math.pi, 0]),
        Rotation.from_rotvec([0, 0, math.pi]), Rotation.from_rotvec([0, 2.5, 2.5]),
    ]
    for r in rotations:
        m = r.as_matrix()  # rows
        cols = [Vec3(*m[:, k]) for k in range(3)]
        expected = r.as_quat()
        q = Quat.from_rotation_axes(*cols)
        assert same_rotation(q, expected)
        assert Quat.from_mat3(mat3_like(m)) == q
        # only the xyz parts of the first three columns of a 4x4 matrix are read
        m4 = np.full((4, 4), 7.0)
        m4[:3, :3] = m
        assert Quat.from_mat4(Cols(m4.T.ravel())) == q
        affine = type("A", (), {"matrix3": mat3_like(m), "translation": Vec3(1, 2, 3)})()
        assert Quat.from_affine3(affine) == q
    # no normalisation and no removal of scale
    scaled = Quat.from_rotation_axes(Vec3(4, 0, 0), Vec3(0, 4, 0), Vec3(0, 0, 4))
    assert comps(scaled)[:3] == (0, 0, 0) and scaled.w == pytest.approx(math.sqrt(13) / 2, abs=1e-15)
    with pytest.raises(AttributeError, match="to_cols_array"):
        Quat.from_mat3([[1, 0, 0], [0, 1, 0], [0, 0, 1]])


def test_rotation_arc():
    x = Vec3(1, 0, 0)
    assert same_bits(comps(Quat.from_rotation_arc(x, x)), comps(Quat.IDENTITY))
    half = Quat.from_rotation_arc(x, -x)
    assert same_bits(comps(half), (*x.any_orthonormal_vector(), 6.123233995736766e-17))
    assert half.w == 6.123233995736766e-17
    a, b = Vec3(1, 2, 3).normalize(), Vec3(-2, 0.5, 1).normalize()
    assert (Quat.from_rotation_arc(a, b) * a).abs_diff_eq(b, 1e-15)
    assert Quat.from_rotation_arc(a, b).is_normalized()
    assert same_bits(comps(Quat.from_rotation_arc_colinear(x, -x)), comps(Quat.IDENTITY))
    d = Vec3(-1, 1, 0).normalize()
    assert (Quat.from_rotation_arc_colinear(x, d) * x).abs_diff_eq(-d, 1e-15)  # the shorter arc, to -d
    assert Quat.from_rotation_arc_colinear(a, b) == Quat.from_rotation_arc(a, b)


def test_rotation_arc_2d(add_note_supported):
    assert same_bits(comps(Quat.from_rotation_arc_2d(Vec2(1, 0), Vec2(1, 0))), comps(Quat.IDENTITY))
    assert comps(Quat.from_rotation_arc_2d(Vec2(1, 0), Vec2(-1, 0))) == (0, 0, 1, 0)
    q = Quat.from_rotation_arc_2d(Vec2(0, 1), Vec2(1, 0))
    assert same_rotation(q, Rotation.from_rotvec([0, 0, -math.pi / 2]).as_quat(), 1e-15) and q.w > 0
    r = Quat.from_rotation_arc_2d(Vec2(0.6, 0.8), Xyzw(0.8, -0.6, 9, 9))  # any object with x and y
    assert (r * Vec3(0.6, 0.8, 0)).abs_diff_eq(Vec3(0.8, -0.6, 0), 1e-15)
    with pytest.raises(AttributeError) as e:
        Quat.from_rotation_arc_2d((1, 0), Vec2(0, 1))  # a Vec2 argument has no sequence form
    if add_note_supported:
        assert e.value.__notes__ == ["while processing 'from'"]


def test_look_constructors():
    d, up = Vec3(1, -2, 0.5).normalize(), Vec3(0, 1, 0)
    rh = Quat.look_to_rh(d, up)
    assert (rh * d).abs_diff_eq(Vec3(0, 0, -1), 1e-15)  # the view looks down -Z
    u = rh * up
    assert abs(u.x) < 1e-15 and u.y > 0
    assert (Quat.look_to_lh(d, up) * d).abs_diff_eq(Vec3(0, 0, 1), 1e-15)
    eye, center = Vec3(1, 2, 3), Vec3(4, -2, 5)
    assert Quat.look_at_rh(eye, center, up) == Quat.look_to_rh((center - eye).normalize(), up)
    assert Quat.look_at_lh(eye, center, up) == Quat.look_to_lh((center - eye).normalize(), up)
    assert Quat.look_to_rh(Vec3(0, 5, 0), up).is_nan()  # dir parallel to up


# ---- methods --------------------------------------------------------------------------------------------------------


def test_algebra():
    q = Quat(0.0, 1, 2, 3)
    assert same_bits(comps(q.conjugate()), (-0.0, -1, -2, 3)) and q.inverse() == q.conjugate()
    assert Quat(1, 2, 3, 4).dot((4, 3, 2, 1)) == 20
    p = Quat(1, 2, 2, 4)
    assert (p.length_squared(), p.length(), p.length_recip()) == (25, 5, 0.2)
    assert Quat(0, 0, 0, 2).normalize() == Quat.IDENTITY
    assert Quat(0, 0, 0, 0).normalize().is_nan()
    assert Quat(1, 2, 3, 4).xyz() == Vec3(1, 2, 3) and type(Quat().xyz()) is Vec3


def test_predicates_and_abs_diff_eq():
    assert Quat().is_finite() and not Quat(INF, 0, 0, 1).is_finite() and not Quat.NAN.is_finite()
    assert Quat(0, 0, NAN, 1).is_nan() and not Quat().is_nan()
    assert Quat(0, 0, 0, 1.00009).is_normalized() and not Quat(0, 0, 0, 1.0002).is_normalized()
    assert not Quat.NAN.is_normalized()
    assert Quat.from_rotation_x(1e-7).is_near_identity() and not Quat.from_rotation_x(1e-6).is_near_identity()
    assert Quat(0, 0, 0, -1).is_near_identity() and Quat(0, 0, 0, 2).is_near_identity()
    assert not Quat(0, 0, 0, NAN).is_near_identity()
    assert Quat(1, 2, 3, 4).abs_diff_eq(Quat(1, 2, 3, 4.5), 0.5)
    assert not Quat(1, 2, 3, 4).abs_diff_eq(Quat(1, 2, 3, 4.5), 0.4999)
    assert not Quat(1, 2, 3, 4).abs_diff_eq(Quat(1, 2, 3, NAN), INF)
    assert Quat(1, 2, 3, 4).abs_diff_eq((1, 2, 3, 4), 0) and not Quat().abs_diff_eq(Quat(), -1)


def test_axis_angle_decomposition():
    assert Quat.IDENTITY.to_axis_angle() == (Vec3(1, 0, 0), 0.0)
    assert Quat(1e-9, 0, 0, 1).to_axis_angle() == (Vec3(1, 0, 0), 0.0)
    n = Vec3(1, -2, 2).normalize()
    for angle in (0.5, 3.0, 4.0):  # beyond pi the angle keeps growing towards 2 pi, the axis is kept
        axis, got = Quat.from_axis_angle(n, angle).to_axis_angle()
        assert type(axis) is Vec3 and axis.abs_diff_eq(n, 1e-15) and abs(got - angle) < 1e-14
    assert Quat.from_axis_angle(n, 0.5).to_scaled_axis().abs_diff_eq(n * 0.5, 1e-15)
    assert Quat.IDENTITY.to_scaled_axis() == Vec3(0, 0, 0)


def test_lerp_and_slerp():
    a, b = Quat.from_rotation_z(0.2), Quat.from_rotation_z(1.4)
    assert a.lerp(b, 0.5).abs_diff_eq(Quat.from_rotation_z(0.8), 1e-15)  # normalised lerp
    assert a.lerp(-b, 0.5) == a.lerp(b, 0.5)  # the nearer of b and -b
    assert Quat.NAN.lerp(b, 0.5).is_nan()
    for p, q in (random_quats(2, seed=21), random_quats(2, seed=22)):
        key = Slerp([0, 1], Rotation.from_quat([comps(p), comps(q)]))
        for s in (0.0, 0.3, 0.5, 1.0):
            assert same_rotation(p.slerp(q, s), key([s]).as_quat()[0], 1e-13)
    # a negative dot interpolates towards -r, exactly as towards r
    neg = Quat.from_rotation_z(0.3)
    far = -Quat.from_rotation_z(1.3)
    assert neg.dot(far) < 0
    assert neg.slerp(far, 0.5) == neg.slerp(-far, 0.5)
    assert neg.slerp(far, 0.5).abs_diff_eq(Quat.from_rotation_z(0.8), 1e-15)
    assert a.slerp(a, 0.7).abs_diff_eq(a, 1e-15)  # nearly equal: the lerp branch, no division by sin 0


def test_angle_between_and_rotate_towards():
    a, b = Quat.from_rotation_z(0.3), Quat.from_rotation_z(1.0)
    assert abs(a.angle_between(b) - 0.7) < 1e-14 and a.angle_between(-b) == a.angle_between(b)
    assert Quat(0, 0, 0, 2).angle_between(Quat(0, 0, 0, 2)) == 0  # the cosine is capped at 1
    near = Quat.from_rotation_z(9e-5) * 1.5  # within 1e-4 rad: handed back unchanged, scale and all
    assert same_bits(comps(Quat.IDENTITY.rotate_towards(near, 0.0)), comps(near))
    assert Quat.IDENTITY.rotate_towards(b, 0.25).abs_diff_eq(Quat.from_rotation_z(0.25), 1e-15)
    assert Quat.IDENTITY.rotate_towards(b, -0.25).abs_diff_eq(Quat.from_rotation_z(-0.25), 1e-15)
    assert Quat.IDENTITY.rotate_towards(b, 5.0).abs_diff_eq(b, 1e-15)
    assert Quat.IDENTITY.rotate_towards(b, NAN).is_nan()


def test_argument_conversion_notes(add_note_supported):
    cases = [
        (lambda: Quat.from_axis_angle("abc", 1), AttributeError, "axis"),
        (lambda: Quat().dot(Vec3(1, 2, 3)), AttributeError, "rhs"),
        (lambda: Quat().slerp(Quat(), "s"), TypeError, "s"),
        (lambda: Quat.from_rotation_axes(Vec3(), Vec3(), 5), AttributeError, "z_axis"),
        (lambda: Quat().rotate_towards("abc", "x"), AttributeError, "rhs"),  # converted in signature order
    ]
    for call, exc, param in cases:
        with pytest.raises(exc) as e:
            call()
        if add_note_supported:
            assert e.value.__notes__ == [f"while processing '{param}'"]
    with pytest.raises(TypeError, match=r"Quat.dot\(\) missing 1 required positional argument: 'rhs'"):
        Quat().dot()


# ---- pickling -----------------------------------------------------------------------------------------------------


def state_of(*values):
    return b"\x80\x03(" + b"".join(b"G" + struct.pack(">d", v) for v in values) + b"t."


def test_pickle_state_bytes():
    args, kwargs = Quat(1, 2, 3, 4).__getnewargs_ex__()
    assert args == () and list(kwargs) == ["__pickle_state__"]
    state = kwargs["__pickle_state__"]
    assert len(state) == 41 and state == state_of(1.0, 2.0, 3.0, 4.0)
    assert pickle.loads(state) == (1.0, 2.0, 3.0, 4.0)


def test_pickle_round_trips():
    for q in (Quat(1, 2, 3, 4), Quat(-0.0, INF, -INF, NAN), Quat(0.1, 1e-300, 1e300, -5)):
        for proto in range(2, pickle.HIGHEST_PROTOCOL + 1):
            r = pickle.loads(pickle.dumps(q, proto))
            assert type(r) is Quat and same_bits(comps(r), comps(q))


def test_construction_from_state():
    s = state_of(1.0, 2.0, 3.0, 4.0)
    assert comps(Quat(9, 9, 9, 9, __pickle_state__=s)) == (1, 2, 3, 4)  # other arguments are ignored
    assert comps(Quat(__pickle_state__=bytearray(s))) == (1, 2, 3, 4)
    assert comps(Quat(__pickle_state__=list(s))) == (1, 2, 3, 4)
    assert comps(Quat(__pickle_state__=None)) == (0, 0, 0, 1)
    for proto in (0, 2, 4):  # states written by Python's own pickle, ints included
        assert comps(Quat(__pickle_state__=pickle.dumps((1.5, -0.0, INF, 2), proto)))[::2] == (1.5, INF)
    with pytest.raises(TypeError):
        Quat("x", __pickle_state__=s)  # conversion errors are raised even with a state
    with pytest.raises(TypeError):
        Quat(__pickle_state__="abc")


@pytest.mark.parametrize(
    "state, message",
    [
        (b"", None),
        (state_of(1.0, 2.0, 3.0), "decoding error: invalid length 3, expected a sequence of 4 f64 values"),
        (state_of(1.0, 2.0, 3.0, 4.0) + b"\x00", None),
        (pickle.dumps("abcd", 3), None),
    ],
)
def test_bad_states(state, message):
    with pytest.raises(ValueError) as e:
        Quat(__pickle_state__=state)
    assert str(e.value).startswith("pickle decode failed: ")
    if message:
        assert str(e.value) == "pickle decode failed: " + message


# ---- list, NumPy, dict and JSON forms ----------------------------------------------------------------------------


def test_list_and_numpy_forms():
    q = Quat(1, 2, 3, 4)
    assert q.to_array() == [1.0, 2.0, 3.0, 4.0] and type(q.to_array()[0]) is float
    assert Quat.from_array((1, 2, 3, 4)) == q and Quat.from_array(np.array([1, 2, 3, 4])) == q
    with pytest.raises(ValueError, match=r"expected a sequence of length 4 \(got 3\)"):
        Quat.from_array([1, 2, 3])
    with pytest.raises(TypeError, match="'int' object is not an instance of 'Sequence'"):
        Quat.from_array(5)
    with pytest.raises(TypeError, match="'Xyzw' object is not an instance of 'Sequence'"):
        Quat.from_array(Xyzw(1, 2, 3, 4))  # no attribute form here
    a = q.to_numpy()
    assert a.shape == (4,) and a.dtype == np.float64 and a.tolist() == [1, 2, 3, 4]
    assert np.asarray(q).tolist() == [1, 2, 3, 4] and np.asarray(q, dtype=np.float32).dtype == np.float32
    assert Quat.from_numpy(a) == q and Quat.from_numpy([1, 2, 3, 4]) == q
    assert Quat.from_numpy(np.arange(8.0)[::2]) == Quat(0, 2, 4, 6)  # strided view
    with pytest.raises(ValueError, match=r"^Quat.from_numpy expected shape \(4,\)$"):
        Quat.from_numpy(np.zeros(3))
    with pytest.raises(ValueError):
        Quat.from_numpy(np.zeros((1, 4)))


def test_dict_and_json_forms():
    q = Quat(1, 2.5, -0.0, 1e20)
    assert q.to_dict() == [1.0, 2.5, -0.0, 1e20] and type(q.to_dict()) is list
    assert Quat.from_dict([1, 2, 3, 4]) == Quat(1, 2, 3, 4) and Quat.from_dict((1, 2, 3, 4)) == Quat(1, 2, 3, 4)
    with pytest.raises(ValueError, match="^expected sequence of length 4, got 3$"):
        Quat.from_dict([1, 2, 3])
    with pytest.raises(ValueError, match="^expected sequence of length 4, got 5$"):
        Quat.from_dict((1, 2, 3, 4, 5))
    assert Quat.try_from_dict({}) is None and Quat.try_from_dict([1, 2]) is None
    assert Quat.try_from_dict([0, 0, 0, 1]) == Quat.IDENTITY
    assert Quat.IDENTITY.to_json() == "[0.0,0.0,0.0,1.0]"
    assert q.to_json() == "[1.0,2.5,-0.0,1e20]" and Quat.NAN.to_json() == "[null,null,null,null]"
    assert same_bits(comps(Quat.from_json(q.to_json())), comps(q))
    assert Quat.from_json(" [1, 2, 3, 4] ") == Quat(1, 2, 3, 4)
    short = r"^invalid length 3, expected a sequence of 4 f64 values at line 1 column \d+$"
    with pytest.raises(ValueError, match=short):
        Quat.from_json("[1,2,3]")
    for bad in ("[1,2,3,4,5]", "[null,0,0,1]", "oops", "[1,2,3,4] x"):
        with pytest.raises(ValueError, match=r" at line 1 column \d+$"):
            Quat.from_json(bad)
        assert Quat.try_from_json(bad) is None
    for call in (Quat.from_json, Quat.try_from_json):
        with pytest.raises(TypeError):
            call(5)
