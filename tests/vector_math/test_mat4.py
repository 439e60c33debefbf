import dataclasses
import math
import pickle
import struct

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from tarnwick import EulerRot, Mat3, Mat4, Quat, Vec3, Vec4
from tests.helpers import same_bits, Reflected
from tests.helpers import siphash13_words

NAN = float("nan")
INF = float("inf")
REQUIRED = "Mat4 requires x_axis, y_axis, z_axis, w_axis arguments"

# A general, well-conditioned matrix given by its mathematical layout (rows).
ROWS = np.array([[2.0, 0.5, -1.0, 3.0], [0.25, 3.0, 0.75, -2.0], [-1.5, 1.0, 4.0, 0.5], [0.1, -0.2, 0.3, 1.5]])
M = Mat4.from_numpy(ROWS)
FLAT = [float(x) for x in ROWS.T.ravel()]  # storage order: column by column


def elements(m):
    return m.to_cols_array()


def project(m, p):
    """Homogeneous projection computed in NumPy, as the oracle for project_point3."""
    r = m.to_numpy() @ np.array([*p, 1.0])
    return r[:3] / r[3]


# ---- construction, protocol and text ----------------------------------------------------------------------------


def test_construction_properties_and_constants():
    cols = [Vec4(*ROWS[:, c]) for c in range(4)]
    m = Mat4(*cols)
    assert m == M and elements(m) == FLAT
    assert type(m.w_axis) is Vec4 and (m.x_axis, m.y_axis, m.z_axis, m.w_axis) == tuple(cols)
    assert Mat4(tuple(cols[0]), list(cols[1]), cols[2], w_axis=np.array(list(cols[3]))) == M
    assert Mat4.from_cols(*cols) == M
    assert np.array_equal(Mat4.IDENTITY.to_numpy(), np.eye(4)) and elements(Mat4.ZERO) == [0.0] * 16
    assert all(math.isnan(x) for x in elements(Mat4.NAN))
    for call in (lambda: Mat4(), lambda: Mat4(*cols[:3]), lambda: Mat4(cols[0], cols[1], cols[2], None)):
        with pytest.raises(ValueError, match=f"^{REQUIRED}$"):
            call()
    with pytest.raises(TypeError) as e:
        Mat4.from_cols()
    assert str(e.value) == ("Mat4.from_cols() missing 4 required positional arguments: "
                            "'x_axis', 'y_axis', 'z_axis', and 'w_axis'")


@pytest.mark.parametrize(
    "obj, signature",
    [
        (Mat4, "(x_axis=None, y_axis=None, z_axis=None, w_axis=None, *, __pickle_state__=None)"),
        (Mat4.perspective_rh_gl, "(fov_y_radians, aspect_ratio, z_near, z_far)"),
        (Mat4.perspective_infinite_reverse_rh, "(fov_y_radians, aspect_ratio, z_near)"),
        (Mat4.orthographic_lh, "(left, right, bottom, top, near, far)"),
        (Mat4.frustum_rh, "(left, right, bottom, top, z_near, z_far)"),
        (Mat4.look_at_lh, "(eye, center, up)"),
        (Mat4.look_to_rh, "(eye, dir, up)"),
        (Mat4.from_mat3_translation, "(mat3, translation)"),
        (Mat4.from_scale_rotation_translation, "(scale, rotation, translation)"),
        (Mat4.to_scale_rotation_translation, "($self)"),
        (Mat4.mul_transpose_vec4, "($self, rhs)"),
        (Mat4.row, "($self, index)"),
    ],
)
def test_text_signatures(obj, signature):
    assert obj.__text_signature__ == signature


def test_text_hash_and_equality():
    assert repr(Mat4.IDENTITY) == "Mat4([1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1])"
    assert str(Mat4.from_translation(Vec3(0.1, -0.0, NAN))) == (
        "Mat4([1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0.1, -0, NaN, 1])")
    assert hash(M) == siphash13_words(FLAT) and hash(Mat4.IDENTITY) != hash(Mat4.ZERO)
    assert M == Mat4.from_cols_array(FLAT) and M != Mat4.IDENTITY and not (M == "abc")
    assert Mat4.NAN != Mat4.NAN
    with pytest.raises(TypeError):
        M <= M


def test_pickle_state_and_round_trip():
    state = M.__getnewargs_ex__()[1]["__pickle_state__"]
    assert len(state) == 149
    assert state == b"\x80\x03(" + b"".join(b"G" + struct.pack(">d", x) for x in FLAT) + b"t."
    odd = Mat4.from_cols((-0.0, NAN, INF, -INF), (1, 2, 3, 4), (5, 6, 7, 8), (0.1, 0, 0, 1e-300))
    for proto in range(2, pickle.HIGHEST_PROTOCOL + 1):
        back = pickle.loads(pickle.dumps(odd, proto))
        assert type(back) is Mat4 and same_bits(elements(back), elements(odd))
    with pytest.raises(ValueError, match="invalid length 9, expected a sequence of 16 f64values"):
        Mat4(__pickle_state__=pickle.dumps(tuple(range(9))))
    assert list(M.__dict__) == ["x_axis", "y_axis", "z_axis", "w_axis"]
    assert [f.name for f in dataclasses.fields(Mat4)] == ["x_axis", "y_axis", "z_axis", "w_axis"]


def test_forms():
    assert M.to_numpy().shape == (4, 4) and np.array_equal(M.to_numpy(), ROWS)
    assert np.array_equal(np.asarray(M), ROWS)
    assert Mat4.from_numpy(ROWS.T.copy().T) == M and Mat4.from_numpy(ROWS.tolist()) == M
    with pytest.raises(ValueError, match=r"^Mat4.from_numpy expected shape \(4, 4\)$"):
        Mat4.from_numpy(np.eye(3))
    assert M.to_cols_array() == FLAT and M.to_cols_array_2d() == [FLAT[i:i + 4] for i in range(0, 16, 4)]
    assert Mat4.from_cols_array_2d(M.to_cols_array_2d()) == M
    assert not any(hasattr(Mat4, name) for name in ("to_dict", "from_dict", "to_json", "from_json"))
    assert M.abs_diff_eq(M + Mat4.from_diagonal(Vec4(0, 0, 0, 0.25)), 0.25)
    assert not M.abs_diff_eq(M + Mat4.from_diagonal(Vec4(0, 0, 0, 0.25)), 0.2)


# ---- operators and element-wise methods ---------------------------------------------------------------------------


def test_operators():
    other = Mat4.from_rotation_y(0.4) * Mat4.from_translation(Vec3(1, 2, 3))
    np.testing.assert_allclose((M * other).to_numpy(), ROWS @ other.to_numpy(), rtol=1e-15)
    assert M.mul_mat4(other) == M * other and M.add_mat4(other) == M + other and M.sub_mat4(other) == M - other
    np.testing.assert_allclose((M + other).to_numpy(), ROWS + other.to_numpy(), rtol=1e-15)
    v = Vec4(1, -2, 0.5, 2)
    r = M * v
    assert type(r) is Vec4 and r == M.mul_vec4(v)
    np.testing.assert_allclose(list(r), ROWS @ np.array(list(v)), rtol=1e-15)
    np.testing.assert_allclose(list(M.mul_transpose_vec4(v)), ROWS.T @ np.array(list(v)), rtol=1e-15)
    assert M * (1, -2, 0.5, 2) == r
    assert (2 * M).to_numpy().tolist() == (2 * ROWS).tolist() == (M * 2).to_numpy().tolist()
    assert (M / 4) == M.div_scalar(4) and M.mul_scalar(3) == M * 3
    assert np.array_equal((-M).to_numpy(), -ROWS)
    assert M + Reflected() == "radd"
    for bad in ("x", None, Mat3.IDENTITY, Vec3(1, 2, 3), Reflected()):  # a Vec3 has no w
        with pytest.raises(TypeError, match=r"^unsupported operand type for \*$"):
            M * bad
    with pytest.raises(TypeError, match=r"^unsupported operand type for \*$"):
        "x" * M
    for expr in ("M + 1", "M - Mat3.IDENTITY", "M / M", "1 / M", "+M"):
        with pytest.raises(TypeError) as e:
            eval(expr, {"M": M, "Mat3": Mat3})
        assert "unsupported operand type for" not in str(e.value)


def test_element_wise_methods():
    assert M.diagonal() == Vec4(*np.diag(ROWS)) and M.transpose() == Mat4.from_numpy(ROWS.T)
    assert M.mul_diagonal_scale(Vec4(1, 2, 3, 4)) == Mat4.from_numpy(ROWS * [1.0, 2.0, 3.0, 4.0])
    assert M.abs() == Mat4.from_numpy(np.abs(ROWS)) and M.recip() == Mat4.from_numpy(1 / ROWS)
    assert M.is_finite() and not M.is_nan() and Mat4.NAN.is_nan()
    assert not Mat4.from_translation(Vec3(INF, 0, 0)).is_finite()
    assert (M.col(3), M.row(3)) == (Vec4(*ROWS[:, 3]), Vec4(*ROWS[3]))
    with pytest.raises(IndexError, match="^column index out of range$"):
        M.col(4)
    with pytest.raises(IndexError, match="^row index out of range$"):
        Mat4.IDENTITY.row(4)


# ---- determinant and inverse ---------------------------------------------------------------------------------------


def test_determinant_and_inverse_against_numpy():
    rng = np.random.default_rng(11)
    for _ in range(20):
        a = rng.normal(size=(4, 4)) + 4 * np.eye(4)
        m = Mat4.from_numpy(a)
        assert m.determinant() == pytest.approx(np.linalg.det(a), rel=1e-12)
        np.testing.assert_allclose(m.inverse().to_numpy(), np.linalg.inv(a), rtol=1e-12, atol=1e-14)
        assert m.try_inverse() == m.inverse() == m.inverse_or_zero()


@pytest.mark.parametrize(
    "singular",
    [Mat4.ZERO, Mat4.from_scale(Vec3(1, 0, 2)), Mat4.from_numpy(np.outer([1.0, 2, 3, 4], [0.5, -1, 2, 1]))],
)
def test_singular_matrices(singular):
    assert singular.determinant() == 0 and np.linalg.matrix_rank(singular.to_numpy()) < 4
    assert singular.try_inverse() is None and singular.inverse_or_zero() == Mat4.ZERO
    assert not singular.inverse().is_finite()


# ---- rotations, transforms and decomposition ---------------------------------------------------------------------


def test_rotation_constructors_fill_the_upper_left_block():
    q = Quat(*Rotation.from_euler("zyx", [0.2, -0.7, 1.1]).as_quat())
    axis = Vec3(1, -2, 0.5).normalize()
    for m4, m3 in (
        (Mat4.from_quat(q), Mat3.from_quat(q)),
        (Mat4.from_axis_angle(axis, 0.8), Mat3.from_axis_angle(axis, 0.8)),
        (Mat4.from_rotation_x(0.3), Mat3.from_rotation_x(0.3)),
        (Mat4.from_rotation_y(0.3), Mat3.from_rotation_y(0.3)),
        (Mat4.from_rotation_z(0.3), Mat3.from_rotation_z(0.3)),
        (Mat4.from_euler(EulerRot.YXZEx, 0.1, 0.2, 0.3), Mat3.from_euler(EulerRot.YXZEx, 0.1, 0.2, 0.3)),
        (Mat4.from_mat3(Mat3.from_cols_array(range(9))), Mat3.from_cols_array(range(9))),
    ):
        expected = np.eye(4)
        expected[:3, :3] = m3.to_numpy()
        assert np.array_equal(m4.to_numpy(), expected)
    m = Mat4.from_euler(EulerRot.XZY, 0.5, -0.3, 2.0)
    assert m.to_euler(EulerRot.XZY) == pytest.approx((0.5, -0.3, 2.0))
    assert Mat4.from_translation(Vec3(7, 8, 9)).to_euler(EulerRot.XZY) == (0.0, -0.0, 0.0)


def test_translation_scale_and_transforms():
    t = Mat4.from_translation(Vec3(1, 2, 3))
    assert t.transform_point3(Vec3(0, 0, 0)) == Vec3(1, 2, 3)
    assert t.transform_vector3(Vec3(4, 5, 6)) == Vec3(4, 5, 6)
    assert Mat4.from_scale(Vec3(2, 3, 4)) == Mat4.from_diagonal(Vec4(2, 3, 4, 1))
    m3 = Mat3.from_rotation_z(0.5)
    assert Mat4.from_mat3_translation(m3, Vec3(1, 2, 3)) == t * Mat4.from_mat3(m3)
    q = Quat.from_axis_angle(Vec3(0, 1, 0), 0.7)
    expected = Mat4.from_mat3_translation(Mat3.from_quat(q), Vec3(1, 2, 3))
    assert Mat4.from_rotation_translation(q, Vec3(1, 2, 3)) == expected
    p = Vec3(0.5, -1, 2)
    np.testing.assert_allclose(list(M.transform_point3(p)), (ROWS @ [*p, 1])[:3], rtol=1e-15)
    np.testing.assert_allclose(list(M.transform_vector3(p)), (ROWS @ [*p, 0])[:3], rtol=1e-15)
    np.testing.assert_allclose(list(M.project_point3(p)), project(M, p), rtol=1e-15)


@pytest.mark.parametrize("scale", [Vec3(2, 3, 4), Vec3(-2, 3, 4), Vec3(0.5, -1, 1)])
def test_scale_rotation_translation_round_trip(scale):
    q = Quat(*Rotation.from_rotvec([0.3, -0.9, 0.4]).as_quat())
    t = Vec3(-1, 5, 0.25)
    m = Mat4.from_scale_rotation_translation(scale, q, t)
    np.testing.assert_allclose(m.to_numpy()[:3, :3], Mat3.from_quat(q).to_numpy() @ np.diag(list(scale)), atol=1e-15)
    s, r, tr = m.to_scale_rotation_translation()
    assert type(s) is Vec3 and type(r) is Quat and tr == t
    # A mirror is always reported on x; the rotation then absorbs the rest of the sign flips.
    expected_scale = Vec3(math.copysign(abs(scale.x), np.linalg.det(m.to_numpy())), abs(scale.y), abs(scale.z))
    assert s.abs_diff_eq(expected_scale, 1e-14)
    assert Mat4.from_scale_rotation_translation(s, r, tr).abs_diff_eq(m, 1e-14)
    if scale.x > 0 and scale.y > 0:
        assert r.abs_diff_eq(q, 1e-14) or r.abs_diff_eq(-q, 1e-14)


# ---- view and projection matrices -------------------------------------------------------------------------------


def test_view_matrices():
    eye, center, up = Vec3(1, 2, 3), Vec3(4, -2, 3), Vec3(0, 0, 1)
    dist = (center - eye).length()
    rh = Mat4.look_at_rh(eye, center, up)
    assert rh.transform_point3(eye).abs_diff_eq(Vec3.ZERO, 1e-15)
    assert rh.transform_point3(center).abs_diff_eq(Vec3(0, 0, -dist), 1e-14)  # right-handed: looking down -z
    assert Mat4.look_at_lh(eye, center, up).transform_point3(center).abs_diff_eq(Vec3(0, 0, dist), 1e-14)
    assert rh.transform_vector3(up).y > 0  # up stays up
    np.testing.assert_allclose(rh.to_numpy()[:3, :3] @ rh.to_numpy()[:3, :3].T, np.eye(3), atol=1e-15)
    d = (center - eye).normalize()
    assert Mat4.look_to_rh(eye, d, up).abs_diff_eq(rh, 1e-15)
    assert Mat4.look_to_lh(eye, d, up) == Mat4.look_to_rh(eye, -d, up)
    assert Mat4.look_to_rh(eye, Vec3(0, 0, 3), up).is_nan()


FOV, ASPECT, NEAR, FAR = 1.0, 1.5, 0.1, 100.0
TOP = NEAR * math.tan(FOV / 2)


@pytest.mark.parametrize(
    "m, near_z, far_z, depth_range",
    [
        (Mat4.perspective_rh_gl(FOV, ASPECT, NEAR, FAR), -NEAR, -FAR, (-1, 1)),
        (Mat4.perspective_rh(FOV, ASPECT, NEAR, FAR), -NEAR, -FAR, (0, 1)),
        (Mat4.perspective_lh(FOV, ASPECT, NEAR, FAR), NEAR, FAR, (0, 1)),
        (Mat4.perspective_infinite_rh(FOV, ASPECT, NEAR), -NEAR, -1e12, (0, 1)),
        (Mat4.perspective_infinite_lh(FOV, ASPECT, NEAR), NEAR, 1e12, (0, 1)),
        (Mat4.perspective_infinite_reverse_rh(FOV, ASPECT, NEAR), -NEAR, -1e12, (1, 0)),
        (Mat4.perspective_infinite_reverse_lh(FOV, ASPECT, NEAR), NEAR, 1e12, (1, 0)),
        (Mat4.frustum_rh_gl(-ASPECT * TOP, ASPECT * TOP, -TOP, TOP, NEAR, FAR), -NEAR, -FAR, (-1, 1)),
        (Mat4.frustum_rh(-ASPECT * TOP, ASPECT * TOP, -TOP, TOP, NEAR, FAR), -NEAR, -FAR, (0, 1)),
        (Mat4.frustum_lh(-ASPECT * TOP, ASPECT * TOP, -TOP, TOP, NEAR, FAR), NEAR, FAR, (0, 1)),
    ],
)
def test_perspective_projections_map_the_view_frustum(m, near_z, far_z, depth_range):
    assert m.w_axis.w == 0 and abs(m.z_axis.w) == 1
    corner = Vec3(ASPECT * TOP, TOP, near_z)  # top right of the near plane
    np.testing.assert_allclose(list(m.project_point3(corner)), [1, 1, depth_range[0]], atol=1e-12)
    np.testing.assert_allclose(list(m.project_point3(-corner.with_z(-near_z))), [-1, -1, depth_range[0]], atol=1e-12)
    assert m.project_point3(Vec3(0, 0, far_z)).z == pytest.approx(depth_range[1], abs=1e-9)


@pytest.mark.parametrize("build, handed", [(Mat4.frustum_lh, 1), (Mat4.frustum_rh, -1), (Mat4.frustum_rh_gl, -1)])
def test_off_centre_frustums_map_their_near_corners(build, handed):
    left, right, bottom, top, near, far = 1, 3, 2, 5, 1, 10
    m = build(left, right, bottom, top, near, far)
    for (x, y), expected in (((left, bottom), (-1, -1)), ((right, top), (1, 1))):
        p = m.project_point3(Vec3(x, y, handed * near))
        assert (p.x, p.y) == pytest.approx(expected, abs=1e-12)


@pytest.mark.parametrize(
    "m, z_near, z_far, depth_range",
    [
        (Mat4.orthographic_rh_gl(-2, 4, -1, 3, 0.5, 10), -0.5, -10, (-1, 1)),
        (Mat4.orthographic_rh(-2, 4, -1, 3, 0.5, 10), -0.5, -10, (0, 1)),
        (Mat4.orthographic_lh(-2, 4, -1, 3, 0.5, 10), 0.5, 10, (0, 1)),
    ],
)
def test_orthographic_projections_map_the_box(m, z_near, z_far, depth_range):
    assert m.w_axis.w == 1 and m.z_axis.w == 0
    assert m.transform_point3(Vec3(-2, -1, z_near)) == Vec3(-1, -1, depth_range[0])
    assert m.transform_point3(Vec3(4, 3, z_far)).abs_diff_eq(Vec3(1, 1, depth_range[1]), 1e-15)


def test_perspective_examples():
    m = Mat4.perspective_rh_gl(1.0, 1.5, 0.1, 100.0)
    assert (m.z_axis.w, m.w_axis.w) == (-1, 0)
    f = 1 / math.tan(0.5)
    np.testing.assert_allclose(m.to_numpy(), [[f / 1.5, 0, 0, 0], [0, f, 0, 0],
                                              [0, 0, 100.1 / -99.9, 2 * 100 * 0.1 / -99.9], [0, 0, -1, 0]],
                               rtol=1e-15)
    p = Vec3(0.3, -0.2, -5)
    np.testing.assert_allclose(list(m.project_point3(p)), project(m, p), rtol=1e-15)
    # The sin/cos family and the tan family spell the half-angle cotangent differently; at this angle the two
    # spellings differ in the last bit.
    fov = math.pi / 3
    by_sin_cos, by_tan = math.cos(fov / 2) / math.sin(fov / 2), 1 / math.tan(fov / 2)
    assert by_sin_cos != by_tan
    for name in ("perspective_lh", "perspective_rh"):
        assert getattr(Mat4, name)(fov, 1.0, 1.0, 2.0).y_axis.y == by_sin_cos
    for name in ("perspective_infinite_lh", "perspective_infinite_reverse_lh"):
        assert getattr(Mat4, name)(fov, 1.0, 1.0).y_axis.y == by_sin_cos
    assert Mat4.perspective_rh_gl(fov, 1.0, 1.0, 2.0).y_axis.y == by_tan
    for name in ("perspective_infinite_rh", "perspective_infinite_reverse_rh"):
        assert getattr(Mat4, name)(fov, 1.0, 1.0).y_axis.y == by_tan
    assert not Mat4.orthographic_rh(1, 1, 0, 1, 0, 1).is_finite()  # degenerate extents are not reported


def cross(a, b):
    return [a[1] * b[2] - b[1] * a[2], a[2] * b[0] - b[2] * a[0], a[0] * b[1] - b[0] * a[1]]


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def model_look_to_rh(eye, f, up):
    s = cross(f, up)
    s = [e * (1 / math.sqrt(dot(s, s))) for e in s]
    u = cross(s, f)
    return [s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0,
            -dot(eye, s), -dot(eye, u), dot(eye, f), 1]


def model_projection(m00, m11, m22, m23, m32, m20=0.0, m21=0.0):
    return [m00, 0, 0, 0, 0, m11, 0, 0, m20, m21, m22, m23, 0, 0, m32, 0]


def model_orthographic(l, r, b, t, m22, m32):
    rw, rh = 1 / (r - l), 1 / (t - b)
    return [2 * rw, 0, 0, 0, 0, 2 * rh, 0, 0, 0, 0, m22, 0, -(l + r) * rw, -(b + t) * rh, m32, 1]


def model_frustum(l, r, b, t, n, m22, m23, m32):
    rw, rh = 1 / (r - l), 1 / (t - b)
    sign = -1 if m23 > 0 else 1  # the centring terms follow the sign of w
    return model_projection(2 * n * rw, 2 * n * rh, m22, m23, m32, m20=sign * (l + r) * rw, m21=sign * (b + t) * rh)


def test_projection_and_view_formulas_are_bit_exact():
    rng = np.random.default_rng(3)
    for _ in range(100):
        fov, aspect, n, f = (float(e) for e in rng.uniform(0.05, 3.0, size=4) * [1, 1, 1, 50])
        h = math.cos(fov / 2) / math.sin(fov / 2)  # the sin/cos family
        t = 1 / math.tan(fov / 2)  # the tan family
        r_lh, r_rh, k = f / (f - n), f / (n - f), 1 / (n - f)
        for m, expected in (
            (Mat4.perspective_lh(fov, aspect, n, f), model_projection(h / aspect, h, r_lh, 1.0, -r_lh * n)),
            (Mat4.perspective_rh(fov, aspect, n, f), model_projection(h / aspect, h, r_rh, -1.0, r_rh * n)),
            (Mat4.perspective_rh_gl(fov, aspect, n, f),
             model_projection(t / aspect, t, (n + f) * k, -1.0, 2 * n * f * k)),
            (Mat4.perspective_infinite_lh(fov, aspect, n), model_projection(h / aspect, h, 1.0, 1.0, -n)),
            (Mat4.perspective_infinite_rh(fov, aspect, n), model_projection(t / aspect, t, -1.0, -1.0, -n)),
            (Mat4.perspective_infinite_reverse_lh(fov, aspect, n), model_projection(h / aspect, h, 0.0, 1.0, n)),
            (Mat4.perspective_infinite_reverse_rh(fov, aspect, n), model_projection(t / aspect, t, 0.0, -1.0, n)),
        ):
            assert same_bits(elements(m), expected)
        l, r, b, tp = (float(e) for e in rng.normal(size=4) * 3)
        rd, rd_rh = 1 / (f - n), 1 / (n - f)
        for m, expected in (
            (Mat4.orthographic_lh(l, r, b, tp, n, f), model_orthographic(l, r, b, tp, rd, -rd * n)),
            (Mat4.orthographic_rh(l, r, b, tp, n, f), model_orthographic(l, r, b, tp, rd_rh, n * rd_rh)),
            (Mat4.orthographic_rh_gl(l, r, b, tp, n, f),
             [2 / (r - l), 0, 0, 0, 0, 2 / (tp - b), 0, 0, 0, 0, -2 / (f - n), 0,
              -(l + r) / (r - l), -(b + tp) / (tp - b), -(n + f) / (f - n), 1]),
            (Mat4.frustum_lh(l, r, b, tp, n, f), model_frustum(l, r, b, tp, n, f * rd, 1.0, -n * f * rd)),
            (Mat4.frustum_rh(l, r, b, tp, n, f), model_frustum(l, r, b, tp, n, -f * rd, -1.0, -n * f * rd)),
            (Mat4.frustum_rh_gl(l, r, b, tp, n, f),
             model_frustum(l, r, b, tp, n, -(n + f) * rd, -1.0, -n * (2 * f) * rd)),
        ):
            assert same_bits(elements(m), expected)
        eye, d, up = ([float(e) for e in v] for v in rng.normal(size=(3, 3)))
        center = [e + x for e, x in zip(eye, d)]
        assert same_bits(elements(Mat4.look_to_rh(eye, d, up)), model_look_to_rh(eye, d, up))
        assert same_bits(elements(Mat4.look_to_lh(eye, d, up)), model_look_to_rh(eye, [-e for e in d], up))
        d = [c - e for c, e in zip(center, eye)]  # dir is (center - eye) times 1 / length, or -1 / length
        dist = math.sqrt(dot(d, d))
        forward, backward = [e * (1 / dist) for e in d], [e * (-1 / dist) for e in d]
        assert same_bits(elements(Mat4.look_at_rh(eye, center, up)), model_look_to_rh(eye, forward, up))
        assert same_bits(elements(Mat4.look_at_lh(eye, center, up)), model_look_to_rh(eye, backward, up))
