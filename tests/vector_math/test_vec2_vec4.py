import math
import pickle

import numpy as np
import pytest

from tarnwick import Vec2, Vec3, Vec4
from tests.helpers import same_bits
from tests.vector_math.test_vec3 import _applied_angle, _clamp1, _div, _dot, _sig, check_against_model


def test_defaults_text_and_sequence():
    assert tuple(Vec4()) == (0, 0, 0, 0)  # w defaults to 0, not a homogeneous point
    assert repr(Vec2(0.5, -2)) == "Vec2(0.5, -2)" and str(Vec4.W) == "[0, 0, 0, 1]"
    assert len(Vec2()) == 2 and len(Vec4()) == 4
    assert Vec4(1, 2, 3, 4)[-1] == 4
    with pytest.raises(IndexError, match="index out of range"):
        Vec4(1, 2, 3, 4)[4]
    with pytest.raises(IndexError, match="index out of range"):
        Vec2(1, 2)[-3]
    assert Vec4.NEG_W == Vec4(0, 0, 0, -1) and Vec2.NEG_Y == Vec2(0, -1)


def test_vec2_equality_accepts_only_vec2_arguments():
    assert not (Vec2(1, 2) == [1, 2])  # a list is no Vec2 argument: NotImplemented, then identity
    assert Vec2(1, 2) != [1, 2]
    assert Vec4(1, 2, 3, 4) == [1, 2, 3, 4]


def test_vec2_specific_methods():
    assert Vec2(1, 0).angle_to(Vec2(0, 1)) == math.pi / 2
    assert Vec2(0, 1).angle_to(Vec2(1, 0)) == -math.pi / 2
    assert Vec2(1, 0).angle_to(Vec2(-1, 0)) == math.pi  # a +0 perp-dot counts as positive
    assert Vec2(1, 0).rotate(Vec2(0, 1)) == Vec2(0, 1)
    assert same_bits(Vec2(1, 0.0).perp(), (-0.0, 1))
    assert Vec2(1, 2).perp_dot(Vec2(3, 4)) == -2
    assert Vec2(1, 2).extend(3) == Vec3(1, 2, 3)
    r = Vec2(1, 0).rotate_towards(Vec2(0, 1), 0.25)
    assert r.abs_diff_eq(Vec2(math.cos(0.25), math.sin(0.25)), 1e-15)
    r = Vec2(1, 0).rotate_towards(Vec2(0, -1), 10)
    assert r.abs_diff_eq(Vec2(0, -1), 1e-15)
    with pytest.raises(BaseException) as e:
        Vec2(0, 0).rotate_towards(Vec2(1, 0), 0.5)
    assert type(e.value).__name__ == "InternalFailure"


def test_dimension_specific_method_sets():
    assert Vec4(1, 2, 3, 4).truncate() == Vec3(1, 2, 3)
    for name in ("cross", "angle_between", "slerp", "rotate_x", "to_json", "to_dict", "any_orthogonal_vector"):
        assert not hasattr(Vec2, name) and not hasattr(Vec4, name)
    assert not hasattr(Vec4, "rotate_towards") and not hasattr(Vec4, "perp")


@pytest.mark.parametrize("cls, n", [(Vec2, 2), (Vec4, 4)])
def test_shared_behaviour(cls, n):
    v = cls(*range(1, n + 1))
    assert v + 1 == cls(*range(2, n + 2))
    assert 10 - v == cls(*(10 - i for i in range(1, n + 1)))
    assert v.dot(v) == sum(i * i for i in range(1, n + 1))
    assert v.element_product() == math.prod(range(1, n + 1))
    assert v.max_position() == n - 1 and v.min_position() == 0
    assert cls.ZERO.normalize_and_length()[0] == cls(*([1] + [0] * (n - 1)))
    assert v.to_list() == [float(i) for i in range(1, n + 1)] == v.to_array()
    assert cls.from_array(tuple(range(n))) == cls(*range(n))
    with pytest.raises(ValueError, match=f"expected a sequence of length {n} \\(got {n + 1}\\)"):
        cls.from_array(tuple(range(n + 1)))
    assert pickle.loads(pickle.dumps(v)) == v
    assert hash(v) == hash(cls(*range(1, n + 1)))
    with pytest.raises(TypeError, match="unsupported operand type for %"):
        v % "x"


def test_vec_numpy_forms():
    v = Vec3(1, 2, 3)
    a = v.to_numpy()
    assert a.dtype == np.float64 and a.shape == (3,) and a.flags.c_contiguous
    assert np.array_equal(np.asarray(v), a)
    assert np.asarray(v, dtype=np.float32).dtype == np.float32
    assert np.array(v, copy=True).tolist() == [1, 2, 3]
    with pytest.raises(ValueError):
        v.__array__(copy=False)
    assert Vec3.from_numpy([1, 2, 3]) == v
    assert Vec3.from_numpy(np.arange(6.0)[::2]) == Vec3(0, 2, 4)  # strided view
    assert Vec4.from_numpy(np.array([1, 2, 3, 4], dtype=np.int32)) == Vec4(1, 2, 3, 4)
    assert Vec3.from_numpy(np.array([1, 2, 3], dtype=object)) == Vec3(1, 2, 3)  # NumPy's own float conversion
    with pytest.raises(ValueError, match=r"^Vec3.from_numpy expected shape \(3,\)$"):
        Vec3.from_numpy(np.zeros(4))
    with pytest.raises(ValueError):
        Vec2.from_numpy(np.zeros((2, 2)))
    for cls, n in ((Vec2, 2), (Vec3, 3), (Vec4, 4)):
        x = cls(*np.random.default_rng(n).normal(size=n))
        assert cls.from_numpy(x.to_numpy()) == x


def test_vec3_dict_and_json_forms():
    assert Vec3(1, 2, 3).to_dict() == [1.0, 2.0, 3.0]
    assert Vec3.from_dict([1, 2, 3]) == Vec3(1, 2, 3) == Vec3.from_dict((1, 2, 3))
    with pytest.raises(ValueError, match="^expected sequence of length 3, got 4$"):
        Vec3.from_dict((1, 2, 3, 4))
    with pytest.raises(ValueError):
        Vec3.from_dict(["a", 2, 3])
    assert Vec3.try_from_dict({}) is None and Vec3.try_from_dict([1, 2]) is None
    assert Vec3.from_dict([np.int64(1), np.float32(2), 3]) == Vec3(1, 2, 3)
    assert Vec3.try_from_dict(["1", 2, 3]) is None
    assert Vec3(1, 2, 3).to_json() == "[1.0,2.0,3.0]"
    assert Vec3(1e20, 0.5, -0.0).to_json() == "[1e20,0.5,-0.0]"
    assert Vec3.NAN.to_json() == "[null,null,null]"
    assert Vec3(1e-7, 123456789012345.0, 1e16).to_json() == "[1e-7,123456789012345.0,1e16]"
    assert Vec3.from_json(" [1, 2, 3] ") == Vec3(1, 2, 3)
    with pytest.raises(ValueError, match=r"^invalid length 2, expected a sequence of 3 f64 values at line 1 column 5$"):
        Vec3.from_json("[1,2]")
    with pytest.raises(ValueError):
        Vec3.from_json("[null,null,null]")
    assert Vec3.try_from_json("[null,null,null]") is None
    assert Vec3.try_from_json("oops") is None
    with pytest.raises(TypeError):
        Vec3.try_from_json(5)
    with pytest.raises(TypeError):
        Vec3.from_json(b"[1,2,3]")
    for v in (Vec3(0.1, -2.5e-300, 1.7976931348623157e308), Vec3(1 / 3, 2 / 3, 5e-324)):
        assert Vec3.from_json(v.to_json()) == v
    # An integer keeps its sign ("-0" is -0.0); text that cannot be UTF-8 (a lone surrogate) is a failure
    # of the text like any other, never an error of another kind.
    assert [math.copysign(1, c) for c in Vec3.from_json("[-0,0,-0.0]").to_dict()] == [-1, 1, -1]
    assert Vec3.try_from_json("[1,2,\udc80]") is None
    with pytest.raises(ValueError):
        Vec3.from_json("[1,2,\udc80]")


def _rotate(a, b):
    return (a[0] * b[0] - a[1] * b[1], a[1] * b[0] + a[0] * b[1])


def _angle_to(a, b):
    t = _clamp1(_div(_dot(a, b), math.sqrt(_dot(a, a) * _dot(b, b))))
    return math.acos(t) * _sig(a[0] * b[1] - a[1] * b[0])


def _rotate_towards(v, target, max_angle):
    a = _angle_to(v, target)
    angle = _applied_angle(max_angle, abs(a)) * _sig(a)
    return _rotate(v, (math.cos(angle), math.sin(angle)))


@pytest.mark.parametrize(
    "method, kinds, model",
    [
        ("perp_dot", "v", lambda a, b: a[0] * b[1] - a[1] * b[0]),
        ("rotate", "v", _rotate),
        ("angle_to", "v", _angle_to),
        ("rotate_towards", "vf", _rotate_towards),
    ],
)
def test_vec2_formulas_match_models_bit_for_bit(method, kinds, model):
    check_against_model(Vec2, method, kinds, model, seed=method)
