"""Argument binding and conversion rules shared by every method."""
import sys

import numpy as np
import pytest

from tarnwick import Mat3, Mat4, Quat, Vec2, Vec3, Vec4


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: Vec3(1, 2, 3, 4), "Vec3.__new__() takes from 0 to 3 positional arguments but 4 were given"),
        (lambda: Vec3(1, 2, 3, b"x"), "Vec3.__new__() takes from 0 to 3 positional arguments but 4 were given"),
        (lambda: Vec3(q=1), "Vec3.__new__() got an unexpected keyword argument 'q'"),
        (lambda: Vec3(1, x=2), "Vec3.__new__() got multiple values for argument 'x'"),
        (lambda: Vec3().dot(), "Vec3.dot() missing 1 required positional argument: 'rhs'"),
        (lambda: Vec3().dot(1, 2), "Vec3.dot() takes 1 positional arguments but 2 were given"),
        (lambda: Vec3().length(1), "Vec3.length() takes 0 positional arguments but 1 was given"),
        (lambda: Vec3().clamp_length(), "Vec3.clamp_length() missing 2 required positional arguments: 'min' and 'max'"),
        (lambda: Vec3().clamp(max=1), "Vec3.clamp() missing 1 required positional argument: 'min'"),
        (lambda: Vec3().refract(eta=1, rhs=2), "Vec3.refract() got an unexpected keyword argument 'rhs'"),
        (lambda: Vec3.splat(), "Vec3.splat() missing 1 required positional argument: 'v'"),
        (lambda: Vec3.splat(1, 2), "Vec3.splat() takes 1 positional arguments but 2 were given"),
        (lambda: Mat3.from_cols(), "Mat3.from_cols() missing 3 required positional arguments: "
                                   "'x_axis', 'y_axis', and 'z_axis'"),
        (lambda: Mat4.from_cols(Vec4(), w_axis=Vec4()), "Mat4.from_cols() missing 2 required positional "
                                                          "arguments: 'y_axis' and 'z_axis'"),
        (lambda: Mat3(1, 2, 3, b""), "Mat3.__new__() takes from 0 to 3 positional arguments but 4 were given"),
        (lambda: Vec3().dot(rhs=1, __pickle_state__=b""),
         "Vec3.dot() got an unexpected keyword argument '__pickle_state__'"),
    ],
)
def test_binding_errors(call, message):
    with pytest.raises(TypeError) as e:
        call()
    assert str(e.value) == message


def test_keywords_and_positional_mix():
    assert Vec3(z=3, x=1) == Vec3(1, 0, 3)
    assert Vec3(1, 2).lerp(s=0.5, rhs=Vec3(3, 4, 0)) == Vec3(2, 3, 0)
    assert Vec3(1, 2, 3).with_y(y=9) == Vec3(1, 9, 3)


@pytest.mark.skipif(sys.version_info < (3, 11), reason="exception notes need add_note")
def test_conversion_error_keeps_type_message_and_gains_note():
    with pytest.raises(TypeError) as e:
        Vec3("a")
    assert "while processing 'x'" in e.value.__notes__
    with pytest.raises(AttributeError) as e:
        Vec3().dot([1, 2])
    assert "'list' object has no attribute 'x'" in str(e.value)
    assert e.value.__notes__ == ["while processing 'rhs'"]


@pytest.mark.skipif(sys.version_info < (3, 11), reason="exception notes need add_note")
@pytest.mark.parametrize(
    "call, exc, param",
    [
        (lambda: Vec3.splat("a"), TypeError, "v"),
        (lambda: Vec3.from_spherical(Mat3.IDENTITY, "r"), TypeError, "radius"),
        (lambda: Vec3(__pickle_state__="abc"), TypeError, "__pickle_state__"),
        (lambda: Mat3(x_axis=1), AttributeError, "x_axis"),
        (lambda: Vec3(1, 2, 3).with_y(10**400), OverflowError, "y"),
    ],
)
def test_every_conversion_failure_names_its_parameter(call, exc, param):
    with pytest.raises(exc) as e:
        call()
    assert e.value.__notes__ == [f"while processing '{param}'"]


class Cols:
    def __init__(self, cols):
        self.cols = cols

    def to_cols_array(self):
        return self.cols


@pytest.mark.parametrize(
    "arg, exc, message",
    [
        ([[1, 0, 0], [0, 1, 0], [0, 0, 1]], AttributeError, "'list' object has no attribute 'to_cols_array'"),
        (Cols([1.0] * 8), ValueError, "expected a sequence of length 9 (got 8)"),
        (Cols(5), TypeError, "'int' object is not an instance of 'Sequence'"),
        (Cols([1.0] * 8 + ["x"]), TypeError, "must be real number, not str"),
    ],
)
def test_matrix_argument_failures(arg, exc, message):
    with pytest.raises(exc) as e:
        Mat3.IDENTITY.mul_mat3(arg)
    assert str(e.value) == message


def test_matrix_and_quat_argument_forms():
    assert Mat3.IDENTITY.mul_mat3(Cols(tuple(range(9)))) == Mat3.from_cols_array(list(range(9)))
    q = Quat(1, 2, 3, 4)
    assert q.dot((1, 1, 1, 1)) == q.dot(Vec4(1, 1, 1, 1)) == q.dot(XYZ(1, 1, 1, 1)) == 10
    assert Vec3(1, 2, 3).dot(q) == 14  # a Quat is no sequence; read through x, y, z


def test_a_list_emptied_by_its_own_item_is_read_safely():
    class Empties:
        def __float__(self):
            items.clear()
            return 1.0

    items = [Empties(), 2.0, 3.0]
    with pytest.raises(AttributeError):  # the sequence form fails with IndexError, then no attribute x
        Vec3().dot(items)
    items = [Empties()] + [1.0] * 8
    with pytest.raises(IndexError):
        Mat3.IDENTITY.mul_mat3(Cols(items))


@pytest.mark.parametrize(
    "arg, exc",
    [
        ([1, 2], AttributeError),  # the length error of the sequence form is discarded
        (5, AttributeError),
        ("abc", AttributeError),  # items are not numbers, then no attribute x
        ([1, "a", 3], AttributeError),
        (None, AttributeError),
    ],
)
def test_vec3_argument_failures_report_the_last_form(arg, exc):
    with pytest.raises(exc):
        Vec3().dot(arg)


class XYZ:
    def __init__(self, x, y, z, w=None):
        self.x, self.y, self.z = x, y, z
        if w is not None:
            self.w = w


def test_vec3_argument_forms():
    v = Vec3(1, 2, 3)
    assert v.dot((1, 1, 1)) == 6
    assert v.dot([1, 1, 1]) == 6
    assert v.dot(np.array([1.0, 1.0, 1.0])) == 6
    assert v.dot(XYZ(1, 1, 1)) == 6
    assert v.dot(Vec4(1, 1, 1, 100)) == 6  # a Vec4 is a sequence of length 4, then read through x, y, z
    assert v.dot(Vec3(1, 1, 1)) == 6


def test_vec2_argument_has_no_sequence_form():
    with pytest.raises(AttributeError):
        Vec2(1, 2).dot((1, 2))
    assert Vec2(1, 2).dot(XYZ(1, 1, 0)) == 3


def test_float_argument_forms():
    class Idx:
        def __index__(self):
            return 7

    assert Vec3(Idx()).x == 7.0
    assert Vec3(True).x == 1.0
    with pytest.raises(OverflowError):
        Vec3(10**400)
    with pytest.raises(TypeError):
        Vec3(None)  # a float parameter with a numeric default does not treat None as absent


def test_pickle_state_is_keyword_only_and_bytes_like():
    state = Vec3(1, 2, 3).__getnewargs_ex__()[1]["__pickle_state__"]
    assert Vec3(__pickle_state__=bytearray(state)) == Vec3(1, 2, 3)
    assert Vec3(__pickle_state__=list(state)) == Vec3(1, 2, 3)
    with pytest.raises(TypeError):
        Vec3(__pickle_state__=state.decode("latin-1"))
    with pytest.raises(OverflowError, match="out of range integral type conversion attempted"):
        Vec3(__pickle_state__=[300])
