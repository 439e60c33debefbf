import dataclasses
import weakref

import pytest

import _tarnwick
import tarnwick
from tarnwick import Shape, Vec2, Vec3, Vec4

ORDER = [
    "EulerRot", "Vec2", "Vec3", "Vec4", "Quat", "Mat3", "Mat4", "Affine3", "Sphere", "Capsule", "Cuboid",
    "Cylinder", "ConvexPolytope", "ConvexPolygon", "Line", "Ray", "LineSegment", "Plane", "Pointcloud",
    "SphereCollection", "Shape", "Collider", "Interval", "Nearest", "QuadraticBezier", "CubicBezier",
    "Polyline", "Spline",
]
STANDARD = {"__name__", "__doc__", "__package__", "__loader__", "__spec__", "__file__"}


def test_module_binds_only_classes_in_registration_order():
    names = [n for n in vars(_tarnwick) if n not in STANDARD]
    assert all(isinstance(getattr(_tarnwick, n), type) for n in names)
    assert names == [n for n in ORDER if n in names]
    assert {"Vec2", "Vec3", "Vec4", "Shape"} <= set(names)
    assert _tarnwick.__doc__ == ""
    for n in names:
        assert getattr(tarnwick, n) is getattr(_tarnwick, n)


@pytest.mark.parametrize("cls", [Vec2, Vec3, Vec4, Shape])
def test_class_type_properties(cls):
    assert cls.__module__ == "tarnwick"
    assert cls.__qualname__ == cls.__name__
    assert cls.__bases__ == (object,)
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    assert not cls.__doc__


def test_text_signatures():
    assert Vec3.__text_signature__ == "(x=0.0, y=0.0, z=0.0, *, __pickle_state__=None)"
    assert Vec4.__text_signature__ == "(x=0.0, y=0.0, z=0.0, w=0.0, *, __pickle_state__=None)"
    assert Vec3.dot.__text_signature__ == "($self, rhs)"
    assert Vec3.splat.__text_signature__ == "(v)"
    assert Vec3.clamp_length.__text_signature__ == "($self, min, max)"
    assert not Vec3.dot.__doc__


def test_instances_are_immutable_values_without_dict_or_weakrefs():
    v = Vec3(1, 2, 3)
    with pytest.raises(AttributeError):
        v.x = 5
    with pytest.raises(AttributeError):
        v.other = 5
    with pytest.raises(TypeError):
        weakref.ref(v)
    with pytest.raises(AttributeError):
        v.__dict__ = {}


def test_shape_marker():
    with pytest.raises(TypeError):
        Shape()
    assert Shape.__dataclass_fields__ == {}
    assert not isinstance(Vec3(), Shape)


def test_dataclass_protocol():
    assert [f.name for f in dataclasses.fields(Vec3)] == ["x", "y", "z"]
    assert dataclasses.is_dataclass(Vec4(1, 2, 3, 4))
    assert Vec3.__dataclass_fields__ is Vec3.__dataclass_fields__
    v = Vec3(1, 2, 3)
    d = v.__dict__
    assert d == {"x": 1.0, "y": 2.0, "z": 3.0} and list(d) == ["x", "y", "z"]
    d["x"] = 10
    assert v.x == 1.0 and v.__dict__ is not d
    assert dataclasses.asdict(Vec2(1, 2)) == {"x": 1.0, "y": 2.0}
