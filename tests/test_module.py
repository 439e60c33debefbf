import dataclasses
import gc
import subprocess
import sys
import textwrap
import weakref

import pytest

import _tarnwick
import tarnwick
from tarnwick import EulerRot, Shape, Vec2, Vec3, Vec4

ORDER = [
    "EulerRot", "Vec2", "Vec3", "Vec4", "Quat", "Mat3", "Mat4", "Affine3", "Sphere", "Capsule", "Cuboid",
    "Cylinder", "ConvexPolytope", "ConvexPolygon", "Line", "Ray", "LineSegment", "Plane", "Pointcloud",
    "SphereCollection", "Shape", "Collider", "Interval", "Nearest", "QuadraticBezier", "CubicBezier",
    "Polyline", "Spline",
]
STANDARD = {"__name__", "__doc__", "__package__", "__loader__", "__spec__", "__file__"}
CLASSES = [getattr(_tarnwick, n) for n in ORDER if hasattr(_tarnwick, n)]
# One instance per class without constant instances of its own.
SAMPLES = {
    "Sphere": lambda: tarnwick.Sphere((1, 2, 3), 0.5),
    "Capsule": lambda: tarnwick.Capsule((1, 2, 3), (4, 5, 6), 0.5),
    "Cuboid": lambda: tarnwick.Cuboid((1, 2, 3), [(1, 0, 0), (0, 1, 0), (0, 0, 1)], (1, 2, 3)),
    "Cylinder": lambda: tarnwick.Cylinder((1, 2, 3), (4, 5, 6), 0.5),
    "ConvexPolytope": lambda: tarnwick.ConvexPolytope([((0, 0, 1), 1.0), ((0, 0, -1), 0.0)], [(0, 0, 0), (1, 0, 1)]),
    "ConvexPolygon": lambda: tarnwick.ConvexPolygon((1, 2, 3), (0, 0, 1), [(0, 0), (1, 0), (0, 1)]),
    "Line": lambda: tarnwick.Line((1, 2, 3), (0, 0, 1)),
    "Ray": lambda: tarnwick.Ray((1, 2, 3), (0, 0, 1)),
    "LineSegment": lambda: tarnwick.LineSegment((1, 2, 3), (4, 5, 6)),
    "Plane": lambda: tarnwick.Plane((0, 0, 1), 2.0),
    "Pointcloud": lambda: tarnwick.Pointcloud([(1, 2, 3), (4, 5, 6), (0, 0, 1)], (0.1, 2.0), 0.25),
    "SphereCollection": lambda: tarnwick.SphereCollection.from_slice([tarnwick.Sphere((1, 2, 3), 0.5)]),
    "Collider": lambda: tarnwick.Collider.from_any([tarnwick.Sphere((1, 2, 3), 0.5)]),
    "Interval": lambda: tarnwick.Interval(0.25, 1.5),
    "Nearest": lambda: tarnwick.Nearest(0.5, (1, 2, 3), 4.0),
    "QuadraticBezier": lambda: tarnwick.QuadraticBezier((0, 0, 0), (1, 2, 0), (2, 0, 0)),
    "CubicBezier": lambda: tarnwick.CubicBezier((0, 0, 0), (1, 2, 0), (2, -1, 1), (3, 0, 0)),
    "Polyline": lambda: tarnwick.Polyline([(0, 0, 0), (1, 0, 0), (1, 3, 0)]),
    "Spline": lambda: tarnwick.Spline([(0, 0, 0), (1, 0, 0), (2, 1, 0)]),
}


def sample(cls):
    if cls.__name__ in SAMPLES:
        return SAMPLES[cls.__name__]()
    return next(v for v in vars(cls).values() if type(v) is cls)


def same_value(a, b):
    if type(a).__eq__ is not object.__eq__:
        return a == b
    if hasattr(a, "abs_diff_eq"):
        return a.abs_diff_eq(b, 0.0)
    return a.__getnewargs_ex__() == b.__getnewargs_ex__()  # a Collider: the same stored members


def test_module_binds_only_classes_in_registration_order():
    names = [n for n in vars(_tarnwick) if n not in STANDARD]
    assert all(isinstance(getattr(_tarnwick, n), type) for n in names)
    assert names == [n for n in ORDER if n in names]
    assert {"Vec2", "Vec3", "Vec4", "Shape"} <= set(names)
    assert _tarnwick.__doc__ == ""
    for n in names:
        assert getattr(tarnwick, n) is getattr(_tarnwick, n)


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_class_type_properties(cls):
    assert cls.__module__ == "tarnwick"
    assert cls.__qualname__ == cls.__name__
    assert cls.__bases__ == (object,)
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    assert not cls.__doc__
    for value in ([] if cls is Shape else [sample(cls)]):
        assert not gc.is_tracked(value)
        with pytest.raises(TypeError):
            weakref.ref(value)
        with pytest.raises(AttributeError):
            value.anything = 1
    if cls in (EulerRot, Shape):
        assert not hasattr(cls, "__getnewargs_ex__") and not hasattr(cls, "abs_diff_eq")
    else:
        value = sample(cls)
        args, kwargs = value.__getnewargs_ex__()
        assert args == () and list(kwargs) == ["__pickle_state__"] and type(kwargs["__pickle_state__"]) is bytes
        assert same_value(cls(**kwargs), value)
        # the native __reduce_ex__ builds exactly what object.__reduce_ex__ derives from __getnewargs_ex__
        for protocol in (2, 3, 4, 5):
            assert value.__reduce_ex__(protocol) == object.__reduce_ex__(value, protocol)
        for protocol in (0, 1):
            with pytest.raises(TypeError):
                value.__reduce_ex__(protocol)
        fields = [f.name for f in dataclasses.fields(cls)]
        assert list(value.__dict__) == fields
        assert all(same_value(value.__dict__[f], getattr(value, f)) for f in fields)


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
    with pytest.raises(AttributeError):
        del v.__dict__


def test_shape_marker():
    with pytest.raises(TypeError):
        Shape()
    assert Shape.__dataclass_fields__ == {}
    assert not isinstance(Vec3(), Shape)
    assert set(vars(Shape)) - {"__doc__"} == {"__dict__", "__dataclass_fields__"}
    assert not hasattr(EulerRot.XYZ, "__dict__")
    assert not hasattr(EulerRot, "__dataclass_fields__")


def test_internal_failure_is_a_direct_base_exception_outside_the_module():
    with pytest.raises(BaseException) as e:
        Vec2(0, 0).rotate_towards(Vec2(1, 0), 0.5)
    assert type(e.value).__bases__ == (BaseException,)
    assert not isinstance(e.value, Exception)
    assert type(e.value).__name__ not in vars(_tarnwick)


def run_isolated(code):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          check=True).stdout


def test_class_creation_failure_is_wrapped_and_import_can_be_retried():
    out = run_isolated("""
        import dataclasses
        real = dataclasses.make_dataclass
        calls = []
        def failing(*args, **kwargs):
            calls.append(args)
            if len(calls) == 2:
                raise KeyError("boom")
            if len(calls) == 3:
                return type("NoFields", (), {"__dataclass_fields__": [1]})
            return real(*args, **kwargs)
        dataclasses.make_dataclass = failing
        for attempt in range(2):
            try:
                import _tarnwick
            except RuntimeError as e:
                print(e, "|", type(e.__cause__).__name__, e.__cause__)
        dataclasses.make_dataclass = real
        import _tarnwick
        print(calls[0], _tarnwick.Vec4.__dataclass_fields__.keys())
    """)
    assert out.splitlines() == [
        "An error occurred while initializing `Vec3.__dict__` | KeyError 'boom'",
        "An error occurred while initializing `Vec3.__dict__` | RuntimeError make_dataclass did not expose "
        "__dataclass_fields__: expected dict, got list",
        "('_TarnwickDataclassShape', ['x', 'y']) dict_keys(['x', 'y', 'z', 'w'])",
    ]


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
