import dataclasses
import math
import pickle
import struct

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from tarnwick import EulerRot, Mat3, Mat4, Quat, Vec2, Vec3, Vec4
from tests.helpers import bits, same_bits, Reflected
from tests.helpers import siphash13_words

NAN = float("nan")
INF = float("inf")
REQUIRED = "Mat3 requires x_axis, y_axis, z_axis arguments"

# Columns of a general (non-symmetric, well-conditioned) matrix and its storage-order elements.
A, B, C = Vec3(2, 0.5, -1), Vec3(0.25, 3, 0.75), Vec3(-1.5, 1, 4)
M = Mat3.from_cols(A, B, C)
FLAT = [2.0, 0.5, -1.0, 0.25, 3.0, 0.75, -1.5, 1.0, 4.0]


def elements(m):
    return m.to_cols_array()


def math_layout(m):
    """The matrix as NumPy sees it mathematically (row r, column c), built from the columns."""
    return np.array([list(m.x_axis), list(m.y_axis), list(m.z_axis)]).T


class ColsArray:
    """A foreign matrix type: accepted wherever a Mat3 is through its to_cols_array()."""

    def __init__(self, values):
        self.values = values

    def to_cols_array(self):
        return self.values


# ---- construction, protocol and text ----------------------------------------------------------------------


def test_construction_properties_and_constants():
    m = Mat3((2, 0.5, -1), [0.25, 3, 0.75], Vec3(-1.5, 1, 4))
    assert m == M and elements(m) == FLAT
    assert type(m.x_axis) is Vec3 and (m.x_axis, m.y_axis, m.z_axis) == (A, B, C)
    assert Mat3(x_axis=A, y_axis=B, z_axis=C) == M
    assert elements(Mat3.IDENTITY) == [1, 0, 0, 0, 1, 0, 0, 0, 1]
    assert elements(Mat3.ZERO) == [0.0] * 9 and all(bits(x) == bits(0.0) for x in elements(Mat3.ZERO))
    assert all(bits(x) == bits(NAN) for x in elements(Mat3.NAN))
    assert Mat3.IDENTITY is Mat3.IDENTITY
    with pytest.raises(AttributeError):
        M.x_axis = A


@pytest.mark.parametrize(
    "call",
    [lambda: Mat3(), lambda: Mat3(Vec3.X, Vec3.Y), lambda: Mat3(Vec3.X, None, Vec3.Z),
     lambda: Mat3(x_axis=Vec3.X, y_axis=Vec3.Y, z_axis=None)],
)
def test_missing_columns(call):
    with pytest.raises(ValueError, match=f"^{REQUIRED}$"):
        call()


def test_binding_errors(add_note_supported):
    with pytest.raises(TypeError) as e:
        Mat3.from_cols()
    assert str(e.value) == (
        "Mat3.from_cols() missing 3 required positional arguments: 'x_axis', 'y_axis', and 'z_axis'")
    with pytest.raises(TypeError, match=r"^Mat3.from_cols\(\) missing 2 required positional arguments: "
                                        r"'y_axis' and 'z_axis'$"):
        Mat3.from_cols(A)
    with pytest.raises(TypeError, match=r"^Mat3.__new__\(\) takes from 0 to 3 positional arguments but 4 were given$"):
        Mat3(A, B, C, b"")
    with pytest.raises(TypeError, match=r"^Mat3.col\(\) got an unexpected keyword argument 'i'$"):
        M.col(i=0)
    with pytest.raises(AttributeError) as e:
        Mat3(A, "ab", C)
    if add_note_supported:
        assert e.value.__notes__ == ["while processing 'y_axis'"]
    with pytest.raises(AttributeError, match="to_cols_array") as e:
        M.mul_mat3([[1, 0, 0], [0, 1, 0], [0, 0, 1]])  # nested lists are not matrices
    if add_note_supported:
        assert e.value.__notes__ == ["while processing 'rhs'"]


@pytest.mark.parametrize(
    "obj, signature",
    [
        (Mat3, "(x_axis=None, y_axis=None, z_axis=None, *, __pickle_state__=None)"),
        (Mat3.from_cols, "(x_axis, y_axis, z_axis)"),
        (Mat3.from_euler, "(order, a, b, c)"),
        (Mat3.from_mat4_minor, "(m, i, j)"),
        (Mat3.from_scale_angle_translation, "(scale, angle, translation)"),
        (Mat3.look_to_rh, "(dir, up)"),
        (Mat3.col, "($self, index)"),
        (Mat3.div_scalar, "($self, rhs)"),
        (Mat3.mul_diagonal_scale, "($self, scale)"),
        (Mat3.abs_diff_eq, "($self, rhs, max_abs_diff)"),
        (Mat3.__array__, "($self, dtype=None, copy=None)"),
        (Mat3.from_json, "(json)"),
        (Vec3.angle, "($self, ref_axis=None)"),
        (Vec3.from_spherical, "(rotation, radius)"),
    ],
)
def test_text_signatures(obj, signature):
    assert obj.__text_signature__ == signature


@pytest.mark.parametrize(
    "m, text",
    [
        (Mat3.IDENTITY, "Mat3([1, 0, 0], [0, 1, 0], [0, 0, 1])"),
        (M, "Mat3([2, 0.5, -1], [0.25, 3, 0.75], [-1.5, 1, 4])"),
        (Mat3.from_cols((-0.0, NAN, INF), (-INF, 0.1, 1e20), (1e-7, 0, 0)),
         "Mat3([-0, NaN, inf], [-inf, 0.1, 100000000000000000000], [0.0000001, 0, 0])"),
    ],
)
def test_text_forms(m, text):
    assert repr(m) == text and str(m) == text


def test_equality_and_hash():
    assert M == Mat3.from_cols_array(FLAT) and not (M != Mat3.from_cols_array(FLAT))
    assert M == ColsArray(FLAT) and M != ColsArray([0] * 9)
    assert not (M == "abc") and M != "abc" and M != [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    assert Mat3.ZERO == -Mat3.ZERO and hash(Mat3.ZERO) != hash(-Mat3.ZERO)
    assert Mat3.NAN != Mat3.NAN
    with pytest.raises(TypeError):
        M < M
    assert hash(M) == siphash13_words(FLAT)
    assert hash(Mat3.NAN) == siphash13_words([NAN] * 9)


def test_pickle_state_and_round_trip():
    state = Mat3.IDENTITY.__getnewargs_ex__()[1]["__pickle_state__"]
    assert len(state) == 86
    assert state == b"\x80\x03(" + b"".join(b"G" + struct.pack(">d", x) for x in elements(Mat3.IDENTITY)) + b"t."
    assert pickle.loads(state) == tuple(elements(Mat3.IDENTITY))
    odd = Mat3.from_cols((-0.0, NAN, INF), (-INF, 0.1, 1e-300), (1, 2, 3))
    for proto in range(2, pickle.HIGHEST_PROTOCOL + 1):
        back = pickle.loads(pickle.dumps(odd, proto))
        assert type(back) is Mat3 and same_bits(elements(back), elements(odd))
    # A state written by Python's own pickler (a list of ints) is read as well; the columns are ignored.
    assert Mat3(A, B, C, __pickle_state__=pickle.dumps(list(range(9)), 2)) == Mat3.from_cols_array(range(9))
    with pytest.raises(ValueError, match="^pickle decode failed: "):
        Mat3(__pickle_state__=b"")
    with pytest.raises(ValueError, match="invalid length 3, expected a sequence of 9 f64values"):
        Mat3(__pickle_state__=pickle.dumps((1.0, 2.0, 3.0)))
    with pytest.raises(AttributeError):  # a bad column is reported even with a valid state
        Mat3(5, __pickle_state__=state)


def test_dict_property_and_dataclass_fields():
    d = M.__dict__
    assert list(d) == ["x_axis", "y_axis", "z_axis"] and d["y_axis"] == B
    d["x_axis"] = None
    assert M.x_axis == A
    assert [f.name for f in dataclasses.fields(Mat3)] == ["x_axis", "y_axis", "z_axis"]


def test_abs_diff_eq():
    other = Mat3.from_cols(A, B, C + Vec3(0, 0, 0.5))
    assert M.abs_diff_eq(other, 0.5) and not M.abs_diff_eq(other, 0.4999)
    assert M.abs_diff_eq(ColsArray(FLAT), 0)
    assert not M.abs_diff_eq(Mat3.from_cols(A, B, (NAN, 1, 4)), INF)


# ---- operators ---------------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "expr, expected",
    [
        (lambda: M * Mat3.from_rotation_z(0.3), lambda: math_layout(M) @ math_layout(Mat3.from_rotation_z(0.3))),
        (lambda: M * ColsArray(elements(Mat3.IDENTITY)), lambda: math_layout(M)),
        (lambda: M + M, lambda: 2 * math_layout(M)),
        (lambda: M - Mat3.IDENTITY, lambda: math_layout(M) - np.eye(3)),
        (lambda: M * 2, lambda: 2 * math_layout(M)),
        (lambda: 2 * M, lambda: 2 * math_layout(M)),
        (lambda: M / 4, lambda: math_layout(M) / 4),
        (lambda: M.mul_mat3(M), lambda: math_layout(M) @ math_layout(M)),
        (lambda: M.add_mat3(M), lambda: 2 * math_layout(M)),
        (lambda: M.sub_mat3(M), lambda: np.zeros((3, 3))),
        (lambda: M.mul_scalar(3), lambda: 3 * math_layout(M)),
        (lambda: M.div_scalar(2), lambda: math_layout(M) / 2),
        (lambda: M.mul_diagonal_scale(Vec3(1, 2, 3)), lambda: math_layout(M) @ np.diag([1, 2, 3])),
        (lambda: M.transpose(), lambda: math_layout(M).T),
        (lambda: M.abs(), lambda: np.abs(math_layout(M))),
        (lambda: M.recip(), lambda: 1 / math_layout(M)),
    ],
)
def test_matrix_results(expr, expected):
    r = expr()
    assert type(r) is Mat3
    np.testing.assert_allclose(r.to_numpy(), expected(), rtol=1e-15, atol=1e-15)


def test_matrix_vector_products():
    v = np.array([1.0, -2.0, 0.5])
    for rhs in (Vec3(*v), tuple(v), v, Vec4(*v, 99)):  # a Vec4 passes through its x, y, z attributes
        r = M * rhs
        assert type(r) is Vec3
        np.testing.assert_allclose(list(r), math_layout(M) @ v, rtol=1e-15)
    assert M.mul_vec3(Vec3(*v)) == M * Vec3(*v)
    np.testing.assert_allclose(list(M.mul_transpose_vec3(Vec3(*v))), math_layout(M).T @ v, rtol=1e-15)
    assert -Mat3.IDENTITY * Vec3(1, 2, 3) == Vec3(-1, -2, -3)
    assert same_bits(elements(-Mat3.from_cols((0.0, -0.0, 1), (0, 0, 0), (0, 0, 0))), [-0.0, 0.0, -1] + [-0.0] * 6)



def test_operator_dispatch():
    # +, - and / answer NotImplemented, so the other operand's reflected method runs ...
    assert (M + Reflected(), M - Reflected(), M / Reflected()) == ("radd", "rsub", "rtruediv")
    # ... while * raises at once.
    with pytest.raises(TypeError, match=r"^unsupported operand type for \*$"):
        M * Reflected()
    for bad in ("x", None, Mat4.IDENTITY, [[1, 0, 0], [0, 1, 0], [0, 0, 1]], Vec2(1, 2)):
        with pytest.raises(TypeError, match=r"^unsupported operand type for \*$"):
            M * bad
    for bad in ("x", None, Vec3(1, 2, 3)):  # only a scalar may stand left of a matrix
        with pytest.raises(TypeError, match=r"^unsupported operand type for \*$"):
            bad * M
    for expr in ("M + 1", "1 + M", "M - 'a'", "M / 'a'", "2 / M", "M / M", "M + Mat4.IDENTITY", "+M",
                 "M // 2", "M % 2", "M @ M", "abs(M)", "M ** 2"):
        with pytest.raises(TypeError) as e:
            eval(expr, {"M": M, "Mat4": Mat4})
        assert "unsupported operand type for" not in str(e.value)  # the interpreter's own refusal


# ---- access and lists ----------------------------------------------------------------------------------------


def test_columns_rows_and_lists():
    assert (M.col(0), M.col(1), M.col(2)) == (A, B, C)
    assert M.row(1) == Vec3(A.y, B.y, C.y) and M.diagonal() == Vec3(A.x, B.y, C.z)
    for name in ("col", "row"):
        with pytest.raises(IndexError, match=f"^{'column' if name == 'col' else 'row'} index out of range$"):
            getattr(M, name)(3)
        with pytest.raises(OverflowError):
            getattr(M, name)(-1)
        with pytest.raises(TypeError):
            getattr(M, name)(1.0)
    assert M.to_cols_array() == FLAT
    assert M.to_cols_array_2d() == [FLAT[0:3], FLAT[3:6], FLAT[6:9]]
    assert Mat3.from_cols_array(FLAT) == M and Mat3.from_cols_array(np.array(FLAT)) == M
    assert Mat3.from_cols_array_2d(M.to_cols_array_2d()) == M
    assert Mat3.from_cols_array_2d((A, B, C)) == M
    for call, message in (
        (lambda: Mat3.from_cols_array(FLAT[:8]), "expected a sequence of length 9 (got 8)"),
        (lambda: Mat3.from_cols_array_2d([FLAT[0:3], FLAT[3:6]]), "expected a sequence of length 3 (got 2)"),
        (lambda: Mat3.from_cols_array_2d([FLAT[0:3], FLAT[3:6], FLAT[5:9]]), "expected a sequence of length 3 (got 4)"),
    ):
        with pytest.raises(ValueError) as e:
            call()
        assert str(e.value) == message


# ---- determinant and inverse ---------------------------------------------------------------------------------


def test_determinant_and_inverse_against_numpy():
    rng = np.random.default_rng(7)
    for _ in range(20):
        a = rng.normal(size=(3, 3)) + 3 * np.eye(3)
        m = Mat3.from_numpy(a)
        assert m.determinant() == pytest.approx(np.linalg.det(a), rel=1e-12)
        np.testing.assert_allclose(m.inverse().to_numpy(), np.linalg.inv(a), rtol=1e-12, atol=1e-14)
        assert m.try_inverse() == m.inverse() and m.inverse_or_zero() == m.inverse()
        np.testing.assert_allclose((m * m.inverse()).to_numpy(), np.eye(3), atol=1e-14)


@pytest.mark.parametrize(
    "singular",
    [Mat3.ZERO, Mat3.from_cols((1, 2, 3), (2, 4, 6), (0, 1, 0)), Mat3.from_cols((1, 0, 0), (0, 1, 0), (1, 1, 0))],
)
def test_singular_matrices(singular):
    assert singular.determinant() == 0 and np.linalg.matrix_rank(singular.to_numpy()) < 3
    assert singular.try_inverse() is None
    assert singular.inverse_or_zero() == Mat3.ZERO
    assert not singular.inverse().is_finite()


def test_nan_determinant_counts_as_invertible():
    m = Mat3.from_cols((NAN, 0, 0), (0, 1, 0), (0, 0, 1))
    assert math.isnan(m.determinant())
    assert m.try_inverse() is not None and m.try_inverse().is_nan() and m.inverse_or_zero().is_nan()


def test_predicates():
    assert M.is_finite() and not M.is_nan()
    assert not Mat3.from_cols(A, B, (INF, 0, 0)).is_finite() and not Mat3.from_cols(A, B, (INF, 0, 0)).is_nan()
    assert Mat3.NAN.is_nan() and not Mat3.NAN.is_finite()


# ---- rotations and Euler angles ------------------------------------------------------------------------------

EULER_CASES = [
    (EulerRot.ZYX, "ZYX"), (EulerRot.XYZ, "XYZ"), (EulerRot.YZX, "YZX"), (EulerRot.ZXZ, "ZXZ"),
    (EulerRot.XYX, "XYX"), (EulerRot.ZYXEx, "zyx"), (EulerRot.XZYEx, "xzy"), (EulerRot.YXYEx, "yxy"),
    (EulerRot.ZXZEx, "zxz"),
]


@pytest.mark.parametrize("order, seq", EULER_CASES)
def test_from_euler_matches_scipy_and_round_trips(order, seq):
    angles = (0.3, 1.2, -0.4) if seq.upper()[0] != seq.upper()[2] else (0.3, 1.0, -2.2)
    m = Mat3.from_euler(order, *angles)
    np.testing.assert_allclose(m.to_numpy(), Rotation.from_euler(seq, angles).as_matrix(), atol=1e-15)
    back = m.to_euler(order)
    assert type(back) is tuple and len(back) == 3
    np.testing.assert_allclose(Mat3.from_euler(order, *back).to_numpy(), m.to_numpy(), atol=1e-15)
    assert Mat4.from_euler(order, *angles) == Mat4.from_mat3(m)
    assert Mat3.from_quat(Quat.from_euler(order, *angles)).abs_diff_eq(m, 1e-15)


def test_to_euler_recovers_angles_and_handles_gimbal_lock():
    assert Mat3.from_euler(EulerRot.ZYX, 0.3, 1.2, -0.4).to_euler(EulerRot.ZYX) == pytest.approx((0.3, 1.2, -0.4))
    a, b, c = Mat3.from_euler(EulerRot.ZYX, 0.3, math.pi / 2, -0.4).to_euler(EulerRot.ZYX)
    assert c == 0 and b == pytest.approx(math.pi / 2) and a == pytest.approx(0.7)  # only a - c is defined
    a, b, c = Mat3.from_euler(EulerRot.ZYXEx, 0.3, math.pi / 2, -0.4).to_euler(EulerRot.ZYXEx)
    assert a == 0  # extrinsic orders carry the combined angle in c
    # ZXZ keeps the middle angle in [-pi, 0]: the same rotation comes back as (a - pi, -b, c - pi).
    a, b, c = Mat3.from_euler(EulerRot.ZXZ, 0.3, 1.0, 0.2).to_euler(EulerRot.ZXZ)
    assert (a, b, c) == pytest.approx((0.3 - math.pi, -1.0, 0.2 - math.pi))


@pytest.mark.parametrize("angle", [0.0, 0.7, -2.5, math.pi])
def test_axis_rotations_match_scipy(angle):
    for name, axis in (("x", (1, 0, 0)), ("y", (0, 1, 0)), ("z", (0, 0, 1))):
        expected = Rotation.from_rotvec(np.array(axis) * angle).as_matrix()
        np.testing.assert_allclose(getattr(Mat3, f"from_rotation_{name}")(angle).to_numpy(), expected, atol=1e-15)
    axis = np.array([1.0, -2.0, 0.5]) / np.linalg.norm([1.0, -2.0, 0.5])
    expected = Rotation.from_rotvec(axis * angle).as_matrix()
    np.testing.assert_allclose(Mat3.from_axis_angle(Vec3(*axis), angle).to_numpy(), expected, atol=1e-15)
    np.testing.assert_allclose(Mat3.from_scaled_axis(Vec3(*(axis * angle))).to_numpy(), expected, atol=1e-15)


def test_quaternion_conversion():
    q = Rotation.from_euler("xyz", [0.4, -1.1, 2.0])
    m = Mat3.from_quat(Quat(*q.as_quat()))
    np.testing.assert_allclose(m.to_numpy(), q.as_matrix(), atol=1e-15)
    assert Mat3.from_quat(Quat(0, 0, 0, 2)) == Mat3.from_cols((1, 0, 0), (0, 1, 0), (0, 0, 1))  # no normalising
    assert Mat3.from_quat((0.0, 0.0, 0.0, 1.0)) == Mat3.IDENTITY
    assert same_bits(elements(Mat3.from_scaled_axis(Vec3.ZERO)), elements(Mat3.IDENTITY))


def test_look_to():
    d, up = Vec3(1, 2, -0.5).normalize(), Vec3(0, 0, 1)
    m = Mat3.look_to_rh(d, up)
    np.testing.assert_allclose(m.to_numpy() @ m.to_numpy().T, np.eye(3), atol=1e-15)
    assert m.determinant() == pytest.approx(1, abs=1e-15)
    assert (m * d).abs_diff_eq(Vec3(0, 0, -1), 1e-15)  # right-handed views look down -z
    assert (Mat3.look_to_lh(d, up) * d).abs_diff_eq(Vec3(0, 0, 1), 1e-15)
    # Only the side vector is normalised: the forward row is -dir as given.
    long = Mat3.look_to_rh(d * 3, up * 2)
    assert long.row(2) == -(d * 3) and long.row(0).abs_diff_eq(m.row(0), 1e-15)
    assert Mat3.look_to_rh(Vec3(0, 0, 2), up).is_nan()


# The closed forms evaluated in their written order, so any reordering that moves the last bit shows up. Each row
# of the order table is (axis index i, odd, repeated, intrinsic).
EULER_PARAMS = {
    "ZYX": (2, 0, 0, 1), "ZXY": (2, 1, 0, 1), "YXZ": (1, 0, 0, 1), "YZX": (1, 1, 0, 1), "XYZ": (0, 1, 0, 1),
    "XZY": (0, 0, 0, 1), "ZYZ": (2, 0, 1, 1), "ZXZ": (2, 1, 1, 1), "YXY": (1, 0, 1, 1), "YZY": (1, 1, 1, 1),
    "XYX": (0, 1, 1, 1), "XZX": (0, 0, 1, 1), "ZYXEx": (0, 1, 0, 0), "ZXYEx": (1, 0, 0, 0), "YXZEx": (2, 1, 0, 0),
    "YZXEx": (0, 0, 0, 0), "XYZEx": (2, 0, 0, 0), "XZYEx": (1, 1, 0, 0), "ZYZEx": (2, 0, 1, 0), "ZXZEx": (2, 1, 1, 0),
    "YXYEx": (1, 0, 1, 0), "YZYEx": (1, 1, 1, 0), "XYXEx": (0, 1, 1, 0), "XZXEx": (0, 0, 1, 0),
}


def model_from_quat(x, y, z, w):
    x2, y2, z2 = x + x, y + y, z + z
    xx, xy, xz, yy, yz, zz = x * x2, x * y2, x * z2, y * y2, y * z2, z * z2
    wx, wy, wz = w * x2, w * y2, w * z2
    return [1 - (yy + zz), xy + wz, xz - wy, xy - wz, 1 - (xx + zz), yz + wx, xz + wy, yz - wx, 1 - (xx + yy)]


def model_from_axis_angle(x, y, z, angle):
    s, c = math.sin(angle), math.cos(angle)
    o = 1 - c
    return [x * x * o + c, x * y * o + z * s, x * z * o - y * s, x * y * o - z * s, y * y * o + c,
            y * z * o + x * s, x * z * o + y * s, y * z * o - x * s, z * z * o + c]


def model_from_euler(name, a, b, c):
    i, odd, repeated, intrinsic = EULER_PARAMS[name]
    g, t = (a, c) if intrinsic else (c, a)
    if odd:
        g, t, b = -g, -t, -b
    j, k = ((i + 2) % 3, (i + 1) % 3) if odd else ((i + 1) % 3, (i + 2) % 3)
    sg, cg, sb, cb, st, ct = math.sin(g), math.cos(g), math.sin(b), math.cos(b), math.sin(t), math.cos(t)
    C, D, E, F = sg * ct, cg * st, sg * st, cg * ct
    m = [[0.0] * 3 for _ in range(3)]  # m[column][row]
    if repeated:
        m[i][i], m[i][k], m[i][j] = cb, sg * sb, cg * sb
        m[k][i], m[k][k], m[k][j] = st * sb, F - cb * E, -cb * D - C
        m[j][i], m[j][k], m[j][j] = -ct * sb, C * cb + D, cb * F - E
    else:
        m[i][i], m[i][k], m[i][j] = ct * cb, sb * C - D, sb * F + E
        m[k][i], m[k][k], m[k][j] = st * cb, E * sb + F, D * sb - C
        m[j][i], m[j][k], m[j][j] = -sb, sg * cb, cg * cb
    return [e for col in m for e in col]


def cross(a, b):
    return [a[1] * b[2] - b[1] * a[2], a[2] * b[0] - b[2] * a[0], a[0] * b[1] - b[0] * a[1]]


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def model_inverse(x, y, z):
    t0, t1, t2 = cross(y, z), cross(z, x), cross(x, y)
    r = 1 / dot(z, t2)
    return [t[row] * r for row in range(3) for t in (t0, t1, t2)]  # transpose of the columns t0·r, t1·r, t2·r


def model_look_to_rh(f, up):
    side = cross(f, up)
    side = [e * (1 / math.sqrt(dot(side, side))) for e in side]
    u = cross(side, f)
    return [side[0], u[0], -f[0], side[1], u[1], -f[1], side[2], u[2], -f[2]]


def test_closed_forms_are_bit_exact():
    rng = np.random.default_rng(5)
    for _ in range(100):
        q = [float(e) for e in rng.normal(size=4)]  # not unit length: nothing is normalised
        assert same_bits(elements(Mat3.from_quat(Quat(*q))), model_from_quat(*q))
        x, y, z, angle = (float(e) for e in rng.normal(size=4) * 2)
        assert same_bits(elements(Mat3.from_axis_angle(Vec3(x, y, z), angle)), model_from_axis_angle(x, y, z, angle))
        a, b, c = (float(e) for e in rng.uniform(-4, 4, size=3))
        for name in EULER_PARAMS:
            m = Mat3.from_euler(getattr(EulerRot, name), a, b, c)
            assert same_bits(elements(m), model_from_euler(name, a, b, c))
        cols = [[float(e) for e in col] for col in rng.normal(size=(3, 3))]
        m = Mat3.from_cols(*cols)
        assert same_bits([m.determinant()], [dot(cols[2], cross(cols[0], cols[1]))])
        assert same_bits(elements(m.inverse()), model_inverse(*cols))
        assert same_bits(elements(Mat3.look_to_rh(cols[0], cols[1])), model_look_to_rh(cols[0], cols[1]))
        assert same_bits(elements(Mat3.look_to_lh(cols[0], cols[1])), model_look_to_rh([-e for e in cols[0]], cols[1]))


# ---- 2-D transforms and blocks of a Mat4 ------------------------------------------------------------------------


def test_two_dimensional_transforms():
    p = Vec2(3, -1)
    assert Mat3.from_translation(Vec2(5, 6)).transform_point2(p) == Vec2(8, 5)
    assert Mat3.from_translation(Vec2(5, 6)).transform_vector2(p) == p
    assert Mat3.from_scale(Vec2(2, 3)).transform_point2(p) == Vec2(6, -3)
    r = Mat3.from_angle(math.pi / 2).transform_point2(Vec2(1, 0))
    assert r.x == pytest.approx(0, abs=1e-16) and r.y == 1
    m = Mat3.from_scale_angle_translation(Vec2(2, 3), 0.6, Vec2(-1, 4))
    expected = Mat3.from_translation(Vec2(-1, 4)) * Mat3.from_angle(0.6) * Mat3.from_scale(Vec2(2, 3))
    assert m.abs_diff_eq(expected, 1e-15)
    homogeneous = math_layout(m) @ np.array([3.0, -1.0, 1.0])
    np.testing.assert_allclose(list(m.transform_point2(p)), homogeneous[:2], rtol=1e-15)


def test_blocks_of_a_mat4():
    a = np.arange(16.0).reshape(4, 4) ** 1.5
    m4 = Mat4.from_numpy(a)
    np.testing.assert_array_equal(Mat3.from_mat4(m4).to_numpy(), a[:3, :3])
    for i in range(4):
        for j in range(4):
            minor = np.delete(np.delete(a, j, axis=0), i, axis=1)  # drop column i and row j
            np.testing.assert_array_equal(Mat3.from_mat4_minor(m4, i, j).to_numpy(), minor)
    for i, j in ((4, 0), (0, 4)):
        with pytest.raises(BaseException) as e:
            Mat3.from_mat4_minor(Mat4.IDENTITY, i, j)
        assert type(e.value).__name__ == "InternalFailure" and str(e.value) == "index out of bounds"


# ---- array, dict and JSON forms ------------------------------------------------------------------------------


def test_numpy_forms():
    a = M.to_numpy()
    assert a.shape == (3, 3) and a.dtype == np.float64 and a.flags.c_contiguous
    np.testing.assert_array_equal(a[0], [A.x, B.x, C.x])  # mathematical layout: the transpose of storage
    np.testing.assert_array_equal(np.asarray(M), a)
    assert np.asarray(M, dtype=np.float32).dtype == np.float32
    assert Mat3.from_numpy(a) == M
    big = np.zeros((6, 6))
    big[::2, ::2] = a
    assert Mat3.from_numpy(big[::2, ::2]) == M and Mat3.from_numpy(a.T.T) == M
    assert Mat3.from_numpy(np.asfortranarray(a)) == M
    assert Mat3.from_numpy([[1, 0, 0], [0, 1, 0], [0, 0, 1]]) == Mat3.IDENTITY
    with pytest.raises(ValueError, match=r"^Mat3.from_numpy expected shape \(3, 3\)$"):
        Mat3.from_numpy(np.eye(4))
    with pytest.raises(ValueError):
        Mat3.from_numpy(np.zeros(9))


def test_dict_and_json_forms():
    assert Mat3.IDENTITY.to_dict() == [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]
    assert Mat3.from_dict(M.to_dict()) == M and Mat3.from_dict(tuple(range(9))) == Mat3.from_cols_array(range(9))
    with pytest.raises(ValueError, match="^expected sequence of length 9, got 3$"):
        Mat3.from_dict([1, 2, 3])
    assert Mat3.try_from_dict({}) is None and Mat3.try_from_dict([1] * 10) is None
    assert Mat3.IDENTITY.to_json() == "[1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0]"
    assert Mat3.from_cols((NAN, 1e20, -0.0), (0.5, 1e-7, 0), (0, 0, 0)).to_json() == (
        "[null,1e20,-0.0,0.5,1e-7,0.0,0.0,0.0,0.0]")
    assert Mat3.from_json(M.to_json()) == M and Mat3.from_json(" [1,0,0, 0,1,0, 0,0,1] ") == Mat3.IDENTITY
    with pytest.raises(ValueError, match="^invalid length 2, expected a sequence of 9 f64values at line 1 column"):
        Mat3.from_json("[1,2]")
    assert Mat3.try_from_json("oops") is None and Mat3.try_from_json("[1,2]") is None
    with pytest.raises(TypeError):
        Mat3.try_from_json(5)


# ---- Vec3 methods that make or read a Mat3 ------------------------------------------------------------------------

HALF_TURN_SIN = 1.2246467991473532e-16  # 2 * 6.123233995736766e-17, the w of the half-turn quaternion doubled


@pytest.mark.parametrize(
    "v, ref, cols",
    [
        # Opposite to X: abs(r.x) >= 0.9, so the axis is X x Y = Z.
        (Vec3(-1, 0, 0), None, [(-1, HALF_TURN_SIN, 0), (-HALF_TURN_SIN, -1, 0), (0, 0, 1)]),
        (Vec3(-3, 0, 0), Vec3(0.5, 0, 0), [(-1, HALF_TURN_SIN, 0), (-HALF_TURN_SIN, -1, 0), (0, 0, 1)]),
        # Opposite to Y: abs(r.x) < 0.9, so the axis is Y x X = -Z.
        (Vec3(0, -2, 0), Vec3(0, 1, 0), [(-1, -HALF_TURN_SIN, 0), (HALF_TURN_SIN, -1, 0), (0, 0, 1)]),
        (Vec3(2, 0, 0), None, [(1, 0, 0), (0, 1, 0), (0, 0, 1)]),
        (Vec3(0, 0, 5), Vec3(0, 0, 0.1), [(1, 0, 0), (0, 1, 0), (0, 0, 1)]),
    ],
)
def test_vec3_angle_special_cases(v, ref, cols):
    m = v.angle(ref)
    assert type(m) is Mat3 and elements(m) == [float(x) for col in cols for x in col]


@pytest.mark.parametrize(
    "v, ref",
    [(Vec3(1, 2, 3), None), (Vec3(0, 1, 0), None), (Vec3(-1, 0.5, 0.2), Vec3(0, 0, 2)), (Vec3(1, 1e-3, 0), Vec3.X)],
)
def test_vec3_angle_turns_ref_onto_direction(v, ref):
    m = v.angle(ref)
    r = ref if ref is not None else Vec3.X
    assert (m * r.normalize()).abs_diff_eq(v.normalize(), 1e-15)
    np.testing.assert_allclose(m.to_numpy() @ m.to_numpy().T, np.eye(3), atol=1e-15)
    assert m.determinant() == pytest.approx(1, abs=1e-15)
    # The shortest arc: its rotation angle is the angle between the two directions.
    turn = Rotation.from_matrix(m.to_numpy()).magnitude()
    assert turn == pytest.approx(v.angle_between(r), abs=1e-12)


def test_vec3_angle_errors():
    for v in (Vec3(0, 0, 0), Vec3(1e-11, 0, 0)):
        with pytest.raises(ValueError, match=r"^Rotation undefined for zero translation vector\.$"):
            v.angle()
    for ref in (Vec3(0, 0, 0), (0, 5e-11, 0)):
        with pytest.raises(ValueError, match="^ref_axis must be non-zero$"):
            Vec3(1, 0, 0).angle(ref)
    assert Vec3(0, 1, 0).angle(ref_axis=None) == Vec3(0, 1, 0).angle()


def test_vec3_from_spherical():
    r = Vec3.from_spherical(Mat3.from_rotation_z(0.5), 2.0)
    assert type(r) is Vec3 and r == Vec3(math.cos(0.5) * 2, math.sin(0.5) * 2, 0)
    assert Vec3.from_spherical(rotation=M, radius=-1) == -A
    # The whole product is formed, so a non-finite entry outside the first column still reaches the result.
    assert math.isnan(Vec3.from_spherical(Mat3.from_cols(A, (INF, 0, 0), C), 1).x)
    assert Vec3.from_spherical(ColsArray(FLAT), 1) == A
