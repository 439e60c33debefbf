import dataclasses
import math
import pickle
import struct

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from tarnwick import Affine3, Mat3, Mat4, Quat, Vec3, Vec4
from tests.helpers import bits, same_bits
from tests.helpers import siphash13_words

NAN = float("nan")
INF = float("inf")
REQUIRED = "Affine3 requires translation and rotation arguments"

# Columns x, y, z of a sheared, scaled, rotated linear part with a positive determinant, and a translation.
COLS = [(1.5, 0.25, -0.5), (-0.3, 2.0, 0.4), (0.2, -0.6, 0.9), (3.0, -4.0, 5.5)]


def flat(cols):
    return [float(c) for col in cols for c in col]


def hom(a):
    """The 4x4 homogeneous matrix of an Affine3, built from its NumPy form."""
    m = np.eye(4)
    m[:3, :] = a.to_numpy()
    return m


def affine_of(m4):
    return Affine3.from_numpy(m4[:3, :])


class DuckAffine:
    """Offers the attributes through which an Affine3 argument is read."""

    def __init__(self, a):
        self.matrix3, self.translation = a.matrix3, a.translation


@pytest.fixture
def a():
    return Affine3.from_cols(*COLS)


def random_affines(count, seed=7):
    rng = np.random.default_rng(seed)
    out = []
    for _ in range(count):
        m = np.eye(4)
        m[:3, :3] = Rotation.random(random_state=rng).as_matrix() @ np.diag(rng.uniform(0.5, 3, 3))
        m[:3, :3] += rng.uniform(-0.3, 0.3, (3, 3))  # shear
        m[:3, 3] = rng.uniform(-10, 10, 3)
        out.append(m)
    return out


# ---- construction, properties, constants ----------------------------------------------------------------


def test_constructor_builds_from_parts_unchanged(a):
    m = Mat3.from_cols(Vec3(*COLS[0]), Vec3(*COLS[1]), Vec3(*COLS[2]))
    b = Affine3(Vec3(*COLS[3]), m)
    assert b == a and b.matrix3 == m and type(b.matrix3) is Mat3
    assert type(b.translation) is Vec3 and b.translation == Vec3(*COLS[3])
    assert Affine3(translation=(1, 2, 3), rotation=Mat3.IDENTITY).translation == Vec3(1, 2, 3)
    assert Affine3.__text_signature__ == "(translation=None, rotation=None, *, __pickle_state__=None)"


@pytest.mark.parametrize(
    "kwargs",
    [
        lambda: {},
        lambda: {"translation": Vec3(1, 2, 3)},
        lambda: {"rotation": Mat3.IDENTITY},
        lambda: {"translation": None, "rotation": Mat3.IDENTITY},
    ],
)
def test_constructor_requires_both_parts(kwargs):
    with pytest.raises(ValueError, match=f"^{REQUIRED}$"):
        Affine3(**kwargs())


def test_constructor_converts_before_looking_at_the_state(a, add_note_supported):
    state = a.__getnewargs_ex__()[1]["__pickle_state__"]
    assert Affine3(Vec3(9, 9, 9), Mat3.ZERO, __pickle_state__=state) == a
    assert Affine3(__pickle_state__=bytearray(state)) == a
    with pytest.raises(AttributeError) as e:
        Affine3(translation="abc", __pickle_state__=state)
    if add_note_supported:
        assert e.value.__notes__ == ["while processing 'translation'"]
    with pytest.raises(AttributeError, match="to_cols_array"):
        Affine3(Vec3(1, 2, 3), [[1, 0, 0], [0, 1, 0], [0, 0, 1]])  # nested lists are no matrix
    with pytest.raises(TypeError, match="takes from 0 to 2 positional arguments but 3 were given"):
        Affine3(Vec3(1, 2, 3), Mat3.IDENTITY, state)


def test_constants_fields_and_immutability(a):
    assert Affine3.IDENTITY.to_cols_array() == flat([(1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0, 0)])
    assert Affine3.ZERO.to_cols_array() == [0.0] * 12
    assert all(bits(x) == bits(NAN) for x in Affine3.NAN.to_cols_array())
    d = a.__dict__
    assert list(d) == ["matrix3", "translation"] and d["translation"] == Vec3(*COLS[3])
    assert [f.name for f in dataclasses.fields(Affine3)] == ["matrix3", "translation"]
    with pytest.raises(AttributeError):
        a.translation = Vec3(0, 0, 0)
    with pytest.raises(TypeError):
        type("Sub", (Affine3,), {})


# ---- static constructors --------------------------------------------------------------------------------


def test_just_takes_a_vector_then_a_matrix(add_note_supported):
    assert Affine3.just(Vec3(1, 2, 3)) == Affine3.from_translation(Vec3(1, 2, 3))
    assert Affine3.just((1, 2, 3)) == Affine3.from_translation(Vec3(1, 2, 3))
    scaled = Affine3.just(Mat3.IDENTITY * 2)
    assert scaled.translation == Vec3(0, 0, 0) and scaled.matrix3 == Mat3.IDENTITY * 2
    for bad in ("a", 5, [1, 2], None):
        with pytest.raises(TypeError, match="^expected Vec3 or Mat3") as e:
            Affine3.just(bad)
        if add_note_supported:
            assert e.value.__notes__ == ["while processing 'component'"]


QN = tuple(np.array([0.1, -0.5, 0.3, 0.8]) / np.linalg.norm([0.1, -0.5, 0.3, 0.8]))  # unit, x y z w


def m4(linear, t=(0, 0, 0)):
    m = np.eye(4)
    m[:3, :3], m[:3, 3] = linear, t
    return m


@pytest.mark.parametrize(
    "make, expected",
    [
        (lambda: Affine3.from_cols(*COLS), m4(np.array(COLS[:3]).T, COLS[3])),
        (lambda: Affine3.from_cols_array(flat(COLS)), m4(np.array(COLS[:3]).T, COLS[3])),
        (lambda: Affine3.from_cols_array_2d(COLS), m4(np.array(COLS[:3]).T, COLS[3])),
        (lambda: Affine3.from_scale(Vec3(2, -3, 0.5)), m4(np.diag([2, -3, 0.5]))),
        (lambda: Affine3.from_translation(Vec3(1, 2, 3)), m4(np.eye(3), (1, 2, 3))),
        (lambda: Affine3.from_mat3(Mat3.from_cols(*COLS[:3])), m4(np.array(COLS[:3]).T)),
        (lambda: Affine3.from_mat3_translation(Mat3.from_cols(*COLS[:3]), Vec3(*COLS[3])),
         m4(np.array(COLS[:3]).T, COLS[3])),
        (lambda: Affine3.from_quat(Quat(*QN)), m4(Rotation.from_quat(QN).as_matrix())),
        (lambda: Affine3.from_quat(QN), m4(Rotation.from_quat(QN).as_matrix())),
        (lambda: Affine3.from_axis_angle(Vec3(1, 2, 2) / 3, 0.7), m4(Rotation.from_rotvec(np.array([1, 2, 2]) / 3 * 0.7).as_matrix())),
        (lambda: Affine3.from_rotation_x(0.4), m4(Rotation.from_euler("x", 0.4).as_matrix())),
        (lambda: Affine3.from_rotation_y(-1.1), m4(Rotation.from_euler("y", -1.1).as_matrix())),
        (lambda: Affine3.from_rotation_z(2.5), m4(Rotation.from_euler("z", 2.5).as_matrix())),
        (lambda: Affine3.from_rotation_translation(Quat(*QN), Vec3(1, 2, 3)),
         m4(Rotation.from_quat(QN).as_matrix(), (1, 2, 3))),
        (lambda: Affine3.from_scale_rotation_translation(Vec3(2, 3, -1), Quat(*QN), Vec3(1, 2, 3)),
         m4(Rotation.from_quat(QN).as_matrix() @ np.diag([2, 3, -1]), (1, 2, 3))),
    ],
)
def test_static_constructors(make, expected):
    r = make()
    assert type(r) is Affine3
    np.testing.assert_allclose(hom(r), expected, rtol=0, atol=1e-14)


def test_from_quat_does_not_normalise():
    # A quaternion of length 2 gives the rotation formula's unnormalised values, which no unit quaternion does.
    r = Affine3.from_quat(Quat(0, 0, 0, 2))
    assert r.matrix3 == Mat3.IDENTITY and r.translation == Vec3(0, 0, 0)
    r = Affine3.from_quat(Quat(0, 0, 2, 0))
    assert r.to_cols_array()[:9] == flat([(-7, 0, 0), (0, -7, 0), (0, 0, 1)])


def test_from_mat4_ignores_the_bottom_row():
    m = Mat4(Vec4(1, 2, 3, 9), Vec4(4, 5, 6, 9), Vec4(7, 8, 9, 9), Vec4(10, 11, 12, 0))
    assert Affine3.from_mat4(m).to_cols_array() == [float(i) for i in range(1, 13)]


@pytest.mark.parametrize(
    "make, exc, message",
    [
        (lambda: Affine3.from_cols_array([0] * 11), ValueError, r"^expected a sequence of length 12 \(got 11\)"),
        (lambda: Affine3.from_cols_array(5), TypeError, "^'int' object is not an instance of 'Sequence'"),
        (lambda: Affine3.from_cols_array([0] * 11 + ["x"]), TypeError, "must be real number, not str"),
        (lambda: Affine3.from_cols_array_2d(flat(COLS)), ValueError, r"^expected a sequence of length 4 \(got 12\)"),
        (lambda: Affine3.from_cols_array_2d(COLS[:3] + [(1, 2)]), ValueError, r"^expected a sequence of length 3 \(got 2\)"),
        (lambda: Affine3.from_cols_array_2d(COLS[:3] + [5]), TypeError, "^'int' object is not an instance of 'Sequence'"),
        (lambda: Affine3.from_mat4([0.0] * 16), AttributeError, "to_cols_array"),
    ],
)
def test_static_constructor_errors(make, exc, message):
    with pytest.raises(exc, match=message):
        make()


# ---- composition, inverse, application ------------------------------------------------------------------


def test_composition_and_inverse_match_homogeneous_matrices():
    mats = random_affines(6)
    for ma, mb in zip(mats, mats[1:]):
        a, b = affine_of(ma), affine_of(mb)
        np.testing.assert_allclose(hom(a * b), ma @ mb, rtol=1e-14, atol=1e-13)
        np.testing.assert_allclose(hom(a.inverse()), np.linalg.inv(ma), rtol=1e-12, atol=1e-13)
        assert (a.inverse() * a).abs_diff_eq(Affine3.IDENTITY, 1e-13)
        p = np.array([0.3, -2.0, 7.5])
        np.testing.assert_allclose(a.transform_point3(Vec3(*p)), (ma @ np.append(p, 1))[:3], atol=1e-13)
        np.testing.assert_allclose(a.transform_vector3(Vec3(*p)), ma[:3, :3] @ p, atol=1e-13)


def test_composition_applies_the_right_operand_first():
    t, p = Vec3(1, -2, 3), Vec3(0.5, 4, -8)
    moved = Affine3.from_translation(t) * Affine3.from_scale(Vec3(2, 2, 2))
    assert moved.transform_point3(p) == p * 2 + t
    assert (Affine3.from_scale(Vec3(2, 2, 2)) * Affine3.from_translation(t)).transform_point3(p) == (p + t) * 2
    assert Affine3.from_translation(t).transform_vector3(p) == p


def test_singular_inverse_is_non_finite_and_silent():
    inv = Affine3.ZERO.inverse()
    assert not inv.is_finite()
    flat_scale = Affine3.from_scale(Vec3(1, 0, 1)).inverse()
    assert not flat_scale.is_finite()


def test_multiplication_is_composition_only(a):
    assert a * DuckAffine(a) == a * a  # the right operand may offer the attributes instead
    assert a.__mul__(Vec3(1, 2, 3)) is NotImplemented
    assert a.__rmul__(a) == a * a and a.__rmul__(DuckAffine(a)) is NotImplemented
    for other in (Vec3(1, 2, 3), 2, 2.0, "x", None, Mat3.IDENTITY, Quat.IDENTITY):
        with pytest.raises(TypeError):
            a * other
        with pytest.raises(TypeError):
            other * a
    for expr in ("a + a", "a - a", "a / 2", "-a", "+a", "abs(a)", "a @ a", "a ** 2", "a < a"):
        with pytest.raises(TypeError):
            eval(expr, {"a": a})


def test_identity_times_vector_is_the_interpreters_error():
    with pytest.raises(TypeError):
        Affine3.IDENTITY * Vec3(1, 2, 3)
    assert Affine3.IDENTITY.transform_point3(Vec3(1, 2, 3)) == Vec3(1, 2, 3)


# ---- comparison, hash, text ------------------------------------------------------------------------------


def test_equality(a):
    assert a == Affine3.from_cols_array(flat(COLS)) and not (a != Affine3.from_cols_array(flat(COLS)))
    assert a == DuckAffine(a)
    assert a != Affine3.IDENTITY
    assert not (a == "abc") and a != "abc" and a != Vec3(1, 2, 3)
    assert Affine3.from_translation(Vec3(0.0, 0, 0)) == Affine3.from_translation(Vec3(-0.0, 0, 0))
    assert Affine3.NAN != Affine3.NAN


def test_hash_is_siphash_of_the_twelve_doubles(a):
    assert hash(a) == siphash13_words(flat(COLS))
    assert hash(Affine3.NAN) == siphash13_words([NAN] * 12)
    assert hash(a) == hash(Affine3.from_cols_array(flat(COLS)))
    assert hash(Affine3.from_translation(Vec3(0.0, 0, 0))) != hash(Affine3.from_translation(Vec3(-0.0, 0, 0)))
    assert len({Affine3.IDENTITY, Affine3.from_cols_array(Affine3.IDENTITY.to_cols_array())}) == 1


def debug_text(m, t):
    cols = ", ".join(f"{name}: DVec3({c})" for name, c in zip(("x_axis", "y_axis", "z_axis"), m))
    return f"Affine3(matrix3=DMat3 {{ {cols} }}, translation=DVec3({t}))"


@pytest.mark.parametrize(
    "cols, text",
    [
        ([(1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0, 0)],
         debug_text(["1.0, 0.0, 0.0", "0.0, 1.0, 0.0", "0.0, 0.0, 1.0"], "0.0, 0.0, 0.0")),
        ([(0.1, -0.0, 123.456), (1e-5, 1.5e16, 1e100), (NAN, INF, -INF), (0.0001, 1e15, -2.5e-7)],
         debug_text(["0.1, -0.0, 123.456", "1e-5, 1.5e16, 1e100", "NaN, inf, -inf"], "0.0001, 1000000000000000.0, -2.5e-7")),
    ],
)
def test_repr_is_the_debug_form(cols, text):
    a = Affine3.from_cols_array(flat(cols))
    assert repr(a) == text and str(a) == text


# ---- decomposition and view transforms --------------------------------------------------------------------


@pytest.mark.parametrize("scale", [(2, 3, 4), (-2, 3, 4), (0.5, 0.25, 7)])
def test_to_scale_rotation_translation(scale):
    rot = Rotation.from_euler("zyx", [0.3, -1.1, 2.0])
    a = Affine3.from_numpy(np.column_stack([rot.as_matrix() @ np.diag(scale), [1, -2, 3]]))
    s, q, t = a.to_scale_rotation_translation()
    assert (type(s), type(q), type(t)) == (Vec3, Quat, Vec3)
    assert s.abs_diff_eq(Vec3(*scale), 1e-14) and t == Vec3(1, -2, 3)
    expected = rot.as_quat()  # a mirroring is carried by scale.x, so the rotation comes back whole
    got = np.array([q.x, q.y, q.z, q.w])
    assert min(np.abs(got - expected).max(), np.abs(got + expected).max()) < 1e-14


def test_to_scale_rotation_translation_of_zero_scale_is_non_finite():
    s, q, t = Affine3.ZERO.to_scale_rotation_translation()
    assert s == Vec3(0, 0, 0) and t == Vec3(0, 0, 0)
    assert all(math.isnan(c) for c in (q.x, q.y, q.z, q.w))


EYE = Vec3(1, 2, 3)


@pytest.mark.parametrize("method, forward_z", [(Affine3.look_to_rh, -1.0), (Affine3.look_to_lh, 1.0)])
def test_look_to_maps_the_eye_to_the_origin_and_dir_onto_the_z_axis(method, forward_z):
    direction, up = Vec3(1, -2, 0.5), Vec3(0, 1, 0)
    v = method(EYE, direction, up)
    assert v.transform_point3(EYE).abs_diff_eq(Vec3(0, 0, 0), 1e-14)
    assert v.transform_vector3(direction.normalize()).abs_diff_eq(Vec3(0, 0, forward_z), 1e-15)
    r = hom(v)[:3, :3]
    np.testing.assert_allclose(r @ r.T, np.eye(3), atol=1e-15)
    assert (v.transform_vector3(up).y > 0) and abs(np.linalg.det(r) - 1) < 1e-15


def test_look_transforms_normalise_their_direction():
    assert Affine3.look_to_rh(EYE, Vec3(0, 0, -5), Vec3.Y) == Affine3.look_to_rh(EYE, Vec3(0, 0, -1), Vec3.Y)
    assert Affine3.look_to_lh(EYE, Vec3(0, 0, 5), Vec3.Y) == Affine3.look_to_lh(EYE, Vec3(0, 0, 1), Vec3.Y)
    # The matrix form keeps the length of dir; the affine one does not.
    unnormalised = Mat4.look_to_rh(EYE, Vec3(0, 0, -5), Vec3.Y)
    assert unnormalised.to_cols_array()[10] == 5.0
    center = Vec3(4, -1, 9)
    assert Affine3.look_at_rh(EYE, center, Vec3.Y) == Affine3.look_to_rh(EYE, center - EYE, Vec3.Y)
    assert Affine3.look_at_lh(EYE, center, Vec3.Y) == Affine3.look_to_lh(EYE, center - EYE, Vec3.Y)


def test_degenerate_look_directions_give_nan():
    assert Affine3.look_to_rh(EYE, Vec3(0, 0, 0), Vec3.Y).is_nan()
    assert Affine3.look_to_rh(EYE, Vec3(0, 3, 0), Vec3.Y).is_nan()


def model_look_to_rh(eye, d, up):
    """The view transform as written: dir times 1 / length, then the side, up and forward rows."""
    cross = lambda a, b: [a[1] * b[2] - b[1] * a[2], a[2] * b[0] - b[2] * a[0], a[0] * b[1] - b[0] * a[1]]
    dot = lambda a, b: a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
    f = [e * (1 / math.sqrt(dot(d, d))) for e in d]
    s = cross(f, up)
    s = [e * (1 / math.sqrt(dot(s, s))) for e in s]
    u = cross(s, f)
    return [s[0], u[0], -f[0], s[1], u[1], -f[1], s[2], u[2], -f[2], -dot(eye, s), -dot(eye, u), dot(eye, f)]


def test_look_transforms_are_bit_exact():
    rng = np.random.default_rng(9)
    for _ in range(100):
        eye, d, up = ([float(e) for e in v] for v in rng.normal(size=(3, 3)) * 3)
        center = [e + x for e, x in zip(eye, d)]
        back = [-e for e in d]
        assert same_bits(Affine3.look_to_rh(eye, d, up).to_cols_array(), model_look_to_rh(eye, d, up))
        assert same_bits(Affine3.look_to_lh(eye, d, up).to_cols_array(), model_look_to_rh(eye, back, up))
        d = [c - e for c, e in zip(center, eye)]
        assert same_bits(Affine3.look_at_rh(eye, center, up).to_cols_array(), model_look_to_rh(eye, d, up))
        back = [-e for e in d]
        assert same_bits(Affine3.look_at_lh(eye, center, up).to_cols_array(), model_look_to_rh(eye, back, up))


# ---- predicates and approximate comparison ------------------------------------------------------------------


def test_predicates_and_abs_diff_eq(a):
    assert a.is_finite() and not a.is_nan()
    with_inf = Affine3.from_cols_array(flat(COLS[:3]) + [INF, 0, 0])
    assert not with_inf.is_finite() and not with_inf.is_nan()
    assert Affine3.from_cols_array([0] * 8 + [NAN, 0, 0, 0]).is_nan()
    nudged = Affine3.from_cols_array(flat(COLS[:3]) + [3.5, -4, 5.5])
    assert a.abs_diff_eq(nudged, 0.5) and not a.abs_diff_eq(nudged, 0.4999)
    assert a.abs_diff_eq(DuckAffine(nudged), 0.5)
    assert not a.abs_diff_eq(Affine3.NAN, INF) and not a.abs_diff_eq(a, -1)


# ---- pickle state ----------------------------------------------------------------------------------------------


def test_state_is_a_tuple_of_twelve_doubles(a):
    args, kwargs = a.__getnewargs_ex__()
    assert args == () and list(kwargs) == ["__pickle_state__"]
    state = kwargs["__pickle_state__"]
    expected = b"\x80\x03(" + b"".join(b"G" + struct.pack(">d", x) for x in flat(COLS)) + b"t."
    assert len(state) == 113 and state == expected
    assert pickle.loads(state) == tuple(flat(COLS))


def test_pickle_round_trip_keeps_bits():
    for cols in (COLS, [(NAN, -0.0, INF), (-INF, 1e-300, 0.1), (0, 0, 0), (5, NAN, -0.0)]):
        a = Affine3.from_cols_array(flat(cols))
        for proto in range(2, pickle.HIGHEST_PROTOCOL + 1):
            b = pickle.loads(pickle.dumps(a, proto))
            assert type(b) is Affine3 and same_bits(b.to_cols_array(), a.to_cols_array())


def test_states_written_by_python_are_read():
    ints = list(range(12))
    assert Affine3(__pickle_state__=pickle.dumps(ints, 0)).to_cols_array() == [float(i) for i in ints]
    assert Affine3(__pickle_state__=pickle.dumps(tuple(ints) + (99,), 4)).translation == Vec3(9, 10, 11)
    with pytest.raises(ValueError, match="^pickle decode failed: .*invalid length 11, expected a sequence of 12 f64values"):
        Affine3(__pickle_state__=pickle.dumps(tuple(range(11)), 3))
    with pytest.raises(ValueError, match="^pickle decode failed: "):
        Affine3(__pickle_state__=b"")
    state = Affine3.IDENTITY.__getnewargs_ex__()[1]["__pickle_state__"]
    with pytest.raises(ValueError, match="^pickle decode failed: "):
        Affine3(__pickle_state__=state + b".")


# ---- list, NumPy, dict and JSON forms -------------------------------------------------------------------------


def test_list_forms(a):
    assert a.to_cols_array() == flat(COLS)
    assert a.to_cols_array_2d() == [[float(c) for c in col] for col in COLS]
    assert Affine3.from_cols_array_2d(a.to_cols_array_2d()) == a
    assert a.to_dict() == flat(COLS)


def test_numpy_forms(a):
    arr = Affine3.from_translation(Vec3(1, 2, 3)).to_numpy()
    assert arr.shape == (3, 4) and arr.dtype == np.float64 and arr.flags.c_contiguous
    assert list(arr[:, 3]) == [1, 2, 3] and (arr[:, :3] == np.eye(3)).all()
    assert (a.to_numpy()[0] == [COLS[0][0], COLS[1][0], COLS[2][0], COLS[3][0]]).all()
    assert (np.asarray(a) == a.to_numpy()).all() and np.asarray(a, dtype=np.float32).dtype == np.float32
    assert Affine3.from_numpy(a.to_numpy()) == a
    view = np.array(COLS).T  # a transposed, non-contiguous view
    assert not view.flags.c_contiguous and Affine3.from_numpy(view) == a
    assert Affine3.from_numpy([[1, 0, 0, 5], [0, 1, 0, 6], [0, 0, 1, 7]]) == Affine3.from_translation(Vec3(5, 6, 7))
    with pytest.raises(ValueError, match=r"^Affine3.from_numpy expected shape \(3, 4\)$"):
        Affine3.from_numpy(np.eye(4))
    with pytest.raises(ValueError):
        Affine3.from_numpy(np.zeros(12))


def test_dict_forms(a):
    assert Affine3.from_dict(a.to_dict()) == a
    assert Affine3.from_dict(tuple(range(12))).translation == Vec3(9, 10, 11)
    for bad, message in (([1.0] * 9, "expected sequence of length 12, got 9"),
                         ([1.0] * 13, "expected sequence of length 12, got 13")):
        with pytest.raises(ValueError, match=f"^{message}$"):
            Affine3.from_dict(bad)
        assert Affine3.try_from_dict(bad) is None
    for bad in ({}, "abcdefghijkl", [1.0] * 11 + ["x"]):
        with pytest.raises(ValueError):
            Affine3.from_dict(bad)
        assert Affine3.try_from_dict(bad) is None


def test_json_forms(a):
    t = Affine3.from_translation(Vec3(1e20, 0.5, -0.0))
    assert t.to_json() == "[1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0,1e20,0.5,-0.0]"
    assert Affine3.NAN.to_json() == "[" + ",".join(["null"] * 12) + "]"
    assert Affine3.from_json(a.to_json()) == a
    assert Affine3.from_json(" [0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3] \n").translation == Vec3(1, 2, 3)
    with pytest.raises(ValueError, match=r"^invalid length 2, expected a sequence of 12 f64values at line 1 column \d+$"):
        Affine3.from_json("[1,2]")
    for bad in ("oops", Affine3.NAN.to_json(), "[1,2]", a.to_json() + "x", "[" + "1," * 12 + "1]"):
        with pytest.raises(ValueError, match=r" at line \d+ column \d+$"):
            Affine3.from_json(bad)
        assert Affine3.try_from_json(bad) is None
    for call in (Affine3.from_json, Affine3.try_from_json):
        with pytest.raises(TypeError):
            call(5)


def test_text_signatures():
    assert Affine3.just.__text_signature__ == "(component)"
    assert Affine3.from_scale_rotation_translation.__text_signature__ == "(scale, rotation, translation)"
    assert Affine3.look_at_rh.__text_signature__ == "(eye, center, up)"
    assert Affine3.transform_point3.__text_signature__ == "($self, rhs)"
    assert Affine3.abs_diff_eq.__text_signature__ == "($self, rhs, max_abs_diff)"
    assert Affine3.from_cols.__text_signature__ == "(x_axis, y_axis, z_axis, w_axis)"
