import pickle

import pytest

from tarnwick import EulerRot, Quat

ORDERS = [
    "ZYX", "ZXY", "YXZ", "YZX", "XYZ", "XZY", "ZYZ", "ZXZ", "YXY", "YZY", "XYX", "XZX",
    "ZYXEx", "ZXYEx", "YXZEx", "YZXEx", "XYZEx", "XZYEx", "ZYZEx", "ZXZEx", "YXYEx", "YZYEx", "XYXEx", "XZXEx",
]


def test_members_values_and_text():
    members = {name: getattr(EulerRot, name) for name in ORDERS}
    for value, name in enumerate(ORDERS):
        m = members[name]
        assert type(m) is EulerRot
        assert getattr(EulerRot, name) is m  # one shared object per member
        assert int(m) == value and type(int(m)) is int
        assert repr(m) == str(m) == f"EulerRot.{name}"
    assert repr(EulerRot.YXZEx) == "EulerRot.YXZEx" and int(EulerRot.YXZEx) == 14
    assert len({id(m) for m in members.values()}) == 24


class Index:
    def __init__(self, v):
        self.v = v

    def __index__(self):
        return self.v


@pytest.mark.parametrize(
    "lhs, rhs, equal",
    [
        (EulerRot.XYZ, EulerRot.XYZ, True),
        (EulerRot.XYZ, EulerRot.XYZEx, False),
        (EulerRot.ZYX, 0, True),
        (EulerRot.XYZ, 4, True),
        (4, EulerRot.XYZ, True),  # reflected through the member's slot
        (EulerRot.XYZ, 5, False),
        (EulerRot.ZXY, True, True),  # bool is an int
        (EulerRot.XYZ, Index(4), True),
        (EulerRot.XYZ, 2**80, False),  # does not fit a C long: not comparable, so identity decides
        (EulerRot.ZYX, "ZYX", False),
        (EulerRot.XYZ, 4.0, False),  # a float has no __index__
        (EulerRot.XYZ, None, False),
    ],
)
def test_equality(lhs, rhs, equal):
    assert (lhs == rhs) is equal
    assert (lhs != rhs) is (not equal)


def test_no_ordering_no_hash():
    for expr in ("EulerRot.XYZ < EulerRot.ZYX", "EulerRot.XYZ >= 4", "4 < EulerRot.XYZ"):
        with pytest.raises(TypeError):
            eval(expr)
    with pytest.raises(TypeError, match="unhashable"):
        hash(EulerRot.ZYX)
    with pytest.raises(TypeError):
        {EulerRot.ZYX: 1}
    assert EulerRot.__hash__ is None


def test_class_shape():
    with pytest.raises(TypeError):
        EulerRot()
    with pytest.raises(TypeError):
        type("Sub", (EulerRot,), {})
    assert EulerRot.__module__ == "tarnwick" and EulerRot.__qualname__ == "EulerRot"
    for name in ("__dataclass_fields__", "__getnewargs_ex__", "abs_diff_eq"):
        assert not hasattr(EulerRot, name)
    with pytest.raises(AttributeError):
        EulerRot.XYZ.__dict__
    with pytest.raises(AttributeError):
        EulerRot.XYZ.foo = 1
    with pytest.raises(TypeError):
        pickle.dumps(EulerRot.XYZ)


@pytest.mark.parametrize("bad", [4, "XYZ", None, Index(4)])
def test_order_arguments_take_members_only(bad, add_note_supported):
    with pytest.raises(TypeError) as e:
        Quat.from_euler(bad, 0.1, 0.2, 0.3)
    assert str(e.value) == f"'{type(bad).__name__}' object is not an instance of 'EulerRot'"
    if add_note_supported:
        assert e.value.__notes__ == ["while processing 'order'"]
    with pytest.raises(TypeError, match="not an instance of 'EulerRot'"):
        Quat().to_euler(bad)
