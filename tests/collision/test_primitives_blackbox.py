"""Behaviour of the eight primitive shape classes seen from Python.

Expectations are computed independently: single-precision values with numpy.float32, pickle states
with a small emitter written here, and collision verdicts with float64 geometry (tests/collision/
oracles.py) and python-fcl.
"""
import dataclasses
import inspect
import itertools
import math
import pickle
import struct
import sys
import types

import numpy as np
import pytest

import tarnwick
from tarnwick import Affine3, Mat3, Quat, Vec3

from .oracles import (
    collides64,
    fmt32,
    f32,
    inflate,
    next_down32,
    next_up32,
    point_cylinder_distance,
    v32,
    verdict64,
)

KINDS = ("Sphere", "Capsule", "Cuboid", "Cylinder", "Line", "Ray", "LineSegment", "Plane")
F = np.float32
INF = math.inf
NAN = math.nan
I3 = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
ROT_Z90 = ((0, 1, 0), (-1, 0, 0), (0, 0, 1))  # box axes of a box turned a quarter about z
HAS_NOTES = sys.version_info >= (3, 11)


def cls(name):
    c = getattr(tarnwick, name, None)
    if c is None:
        pytest.skip(f"{name} is not registered yet")
    return c


def make(kind, *args, **kwargs):
    if kind == "Cuboid" and args and len(args) == 2:
        # shorthand: Cuboid(center, half_extents) with unit axes
        args = (args[0], I3, args[1])
    return cls(kind)(*args, **kwargs)


def vec(v):
    return tuple(float(c) for c in v)


def assert_vec(actual, expected):
    assert isinstance(actual, Vec3)
    got = (actual.x, actual.y, actual.z)
    exp = tuple(float(e) for e in expected)
    for g, e in zip(got, exp):
        assert g == e or (math.isnan(g) and math.isnan(e)), (got, exp)


def f32v(v):
    return np.array(v, dtype=np.float32)


def notes(exc_info):
    return getattr(exc_info.value, "__notes__", [])


# =============================================================================================
# Construction, binding, signatures, introspection
# =============================================================================================

SIGNATURES = {
    "Sphere": "(center=None, radius=0.0, *, __pickle_state__=None)",
    "Capsule": "(p1=None, p2=None, radius=0.0, *, __pickle_state__=None)",
    "Cuboid": "(center=None, axes=None, half_extents=None, *, __pickle_state__=None)",
    "Cylinder": "(p1=None, p2=None, radius=0.0, *, __pickle_state__=None)",
    "Line": "(origin=None, dir=None, *, __pickle_state__=None)",
    "Ray": "(origin=None, dir=None, *, __pickle_state__=None)",
    "LineSegment": "(p1=None, p2=None, *, __pickle_state__=None)",
    "Plane": "(normal=None, d=0.0, *, __pickle_state__=None)",
}

FIELDS = {
    "Sphere": ["center", "radius"],
    "Capsule": ["p1", "p2", "radius"],
    "Cuboid": ["center", "axes", "half_extents"],
    "Cylinder": ["p1", "p2", "radius"],
    "Line": ["origin", "dir"],
    "Ray": ["origin", "dir"],
    "LineSegment": ["p1", "p2"],
    "Plane": ["normal", "d"],
}

REQUIRED = {
    "Sphere": ("Sphere requires center argument", ["center"]),
    "Capsule": ("Capsule requires p1, p2 arguments", ["p1", "p2"]),
    "Cuboid": ("Cuboid requires center, axes, half_extents arguments", ["center", "axes", "half_extents"]),
    "Cylinder": ("Cylinder requires p1, p2 arguments", ["p1", "p2"]),
    "Line": ("Line requires origin, dir arguments", ["origin", "dir"]),
    "Ray": ("Ray requires origin, dir arguments", ["origin", "dir"]),
    "LineSegment": ("LineSegment requires p1, p2 arguments", ["p1", "p2"]),
    "Plane": ("Plane requires normal argument", ["normal"]),
}

SAMPLES = {
    "Sphere": dict(center=(1, 2, 3), radius=0.5),
    "Capsule": dict(p1=(0, 0, 0), p2=(0, 0, 2), radius=0.5),
    "Cuboid": dict(center=(1, 2, 3), axes=ROT_Z90, half_extents=(0.5, 1, 2)),
    "Cylinder": dict(p1=(1, 0, 0), p2=(1, 3, 0), radius=0.25),
    "Line": dict(origin=(1, 2, 3), dir=(0, 0, 1)),
    "Ray": dict(origin=(1, 2, 3), dir=(0, 1, 0)),
    "LineSegment": dict(p1=(0, 0, 0), p2=(2, 0, 0)),
    "Plane": dict(normal=(0, 0, 1), d=3),
}


@pytest.mark.parametrize("kind", KINDS)
def test_class_identity_and_text_signature(kind):
    C = cls(kind)
    assert C.__text_signature__ == SIGNATURES[kind]
    assert C.__module__ == "tarnwick" and C.__qualname__ == kind
    params = inspect.signature(C).parameters
    assert params["__pickle_state__"].kind is inspect.Parameter.KEYWORD_ONLY
    with pytest.raises(TypeError):
        type("Sub", (C,), {})
    obj = C(**SAMPLES[kind])
    assert obj != C(**SAMPLES[kind])  # identity comparison only
    assert obj == obj
    with pytest.raises(AttributeError):
        setattr(obj, FIELDS[kind][0], (0, 0, 0))


@pytest.mark.parametrize("kind", KINDS)
def test_required_argument_messages(kind):
    C = cls(kind)
    msg, required = REQUIRED[kind]
    with pytest.raises(ValueError) as e:
        C()
    assert str(e.value) == msg
    # each required argument missing or None on its own raises the same message
    for name in required:
        kwargs = dict(SAMPLES[kind])
        del kwargs[name]
        with pytest.raises(ValueError) as e:
            C(**kwargs)
        assert str(e.value) == msg
        kwargs[name] = None
        with pytest.raises(ValueError) as e:
            C(**kwargs)
        assert str(e.value) == msg
    # the optional scalar parameter defaults to 0
    kwargs = {k: v for k, v in SAMPLES[kind].items() if k in required}
    obj = C(**kwargs)
    for name in ("radius", "d"):
        if name in FIELDS[kind]:
            assert getattr(obj, name) == 0.0


BINDING_CASES = [
    ("Sphere", lambda C: C((0, 0, 0), 1, 2),
     "Sphere.__new__() takes from 0 to 2 positional arguments but 3 were given"),
    ("Sphere", lambda C: C((0, 0, 0), 1, b"x"),
     "Sphere.__new__() takes from 0 to 2 positional arguments but 3 were given"),
    ("Sphere", lambda C: C(center=(0, 0, 0), bogus=1),
     "Sphere.__new__() got an unexpected keyword argument 'bogus'"),
    ("Sphere", lambda C: C((0, 0, 0), center=(0, 0, 0)),
     "Sphere.__new__() got multiple values for argument 'center'"),
    ("Sphere", lambda C: C((0, 0, 0), 1).collides(),
     "Sphere.collides() missing 1 required positional argument: 'other'"),
    ("Sphere", lambda C: C((0, 0, 0), 1).translated(offset=(0, 0, 0), extra=1),
     "Sphere.translated() got an unexpected keyword argument 'extra'"),
    ("Capsule", lambda C: C((0, 0, 0), (1, 0, 0), 1, 2),
     "Capsule.__new__() takes from 0 to 3 positional arguments but 4 were given"),
    ("Capsule", lambda C: C.from_center_orientation(),
     "Capsule.from_center_orientation() missing 4 required positional arguments: "
     "'center', 'orientation', 'length', and 'radius'"),
    ("Cuboid", lambda C: C((0, 0, 0), I3, (1, 1, 1), 4),
     "Cuboid.__new__() takes from 0 to 3 positional arguments but 4 were given"),
    ("Cylinder", lambda C: C(p2=(0, 0, 0), p_2=1),
     "Cylinder.__new__() got an unexpected keyword argument 'p_2'"),
    ("Line", lambda C: C.from_points((0, 0, 0)),
     "Line.from_points() missing 1 required positional argument: 'b'"),
    ("Line", lambda C: C.from_points((0, 0, 0), (1, 0, 0), (2, 0, 0)),
     "Line.from_points() takes 2 positional arguments but 3 were given"),
    ("Ray", lambda C: C((0, 0, 0), (1, 0, 0), origin=(0, 0, 0)),
     "Ray.__new__() got multiple values for argument 'origin'"),
    ("LineSegment", lambda C: C(1, 2, 3),
     "LineSegment.__new__() takes from 0 to 2 positional arguments but 3 were given"),
    ("Plane", lambda C: C.from_point_normal(),
     "Plane.from_point_normal() missing 2 required positional arguments: 'point' and 'normal'"),
]


@pytest.mark.parametrize("kind,call,message", BINDING_CASES, ids=[m.split(" ", 1)[0] + "-" + str(i) for i, (_, _, m) in enumerate(BINDING_CASES)])
def test_binding_errors(kind, call, message):
    C = cls(kind)
    with pytest.raises(TypeError) as e:
        call(C)
    assert str(e.value) == message


@pytest.mark.skipif(not HAS_NOTES, reason="exception notes need Python 3.11")
def test_conversion_errors_keep_type_and_name_the_parameter():
    Sphere = cls("Sphere")
    with pytest.raises(AttributeError) as e:
        Sphere(center="abc", radius=1.0)
    assert notes(e) == ["while processing 'center'"]
    with pytest.raises(AttributeError) as e:
        Sphere(center=[1, 2], radius=1.0)  # a list of two numbers fails on the attribute form
    assert notes(e) == ["while processing 'center'"]
    with pytest.raises(TypeError) as e:
        Sphere(center=(0, 0, 0), radius="big")
    assert notes(e) == ["while processing 'radius'"]
    # the conversion error wins over a valid pickle state
    state = Sphere((1, 2, 3), 0.5).__getnewargs_ex__()[1]["__pickle_state__"]
    with pytest.raises(AttributeError) as e:
        Sphere(center="abc", __pickle_state__=state)
    assert notes(e) == ["while processing 'center'"]
    s = Sphere((0, 0, 0), 1)
    for bad in (object(), 5, "abc", Vec3(1, 2, 3), None):
        with pytest.raises(TypeError) as e:
            s.collides(bad)
        assert str(e.value) == "expected a Shape (Sphere, Cuboid, Cylinder, etc.)"
        assert notes(e) == ["while processing 'other'"]
    with pytest.raises(AttributeError) as e:
        s.translated("abc")
    assert notes(e) == ["while processing 'offset'"]
    with pytest.raises(TypeError) as e:
        s.scaled("two")
    assert notes(e) == ["while processing 'factor'"]


def test_argument_forms_and_narrowing():
    Sphere = cls("Sphere")
    s = Sphere(center=(1, 2, 3), radius=2)
    assert_vec(s.center, (1, 2, 3))
    assert s.radius == 2.0 and type(s.radius) is float
    s = Sphere(center=[0.1, 0, 0], radius=1e300)
    assert s.center.x == 0.10000000149011612
    assert s.radius == INF
    s = Sphere(center=np.array([0.5, -1e40, 3.0]), radius=-1e300)
    assert_vec(s.center, (0.5, -INF, 3.0))
    assert s.radius == -INF
    # a Quat or Vec4 is no 3-sequence and is taken through x, y, z
    assert_vec(Sphere(Quat(1, 2, 3, 4), 1).center, (1, 2, 3))
    assert_vec(Sphere(tarnwick.Vec4(1, 2, 3, 4), 1).center, (1, 2, 3))
    assert_vec(Sphere(types.SimpleNamespace(x=0.1, y=2, z=3), 1).center, (f32(0.1), 2, 3))
    nan_sphere = Sphere((NAN, 0, 0), NAN)
    assert math.isnan(nan_sphere.center.x) and math.isnan(nan_sphere.radius)


@pytest.mark.parametrize("kind", KINDS)
def test_dict_and_dataclass_fields(kind):
    C = cls(kind)
    obj = C(**SAMPLES[kind])
    d = obj.__dict__
    assert list(d) == FIELDS[kind]
    assert d is not obj.__dict__
    for name in FIELDS[kind]:
        value = getattr(obj, name)
        assert d[name] == value
    d.clear()
    assert list(obj.__dict__) == FIELDS[kind]
    with pytest.raises(AttributeError):
        obj.__dict__ = {}
    assert dataclasses.is_dataclass(C) and dataclasses.is_dataclass(obj)
    assert [f.name for f in dataclasses.fields(C)] == FIELDS[kind]
    assert [f.name for f in dataclasses.fields(obj)] == FIELDS[kind]
    assert C.__dataclass_fields__ is C.__dataclass_fields__
    assert all(isinstance(f, dataclasses.Field) for f in C.__dataclass_fields__.values())


def test_field_getters_widen_single_precision():
    cub = make("Cuboid", center=(0.1, 0, 0), axes=((0.6, 0.8, 0), (-0.8, 0.6, 0), (0, 0, 1)), half_extents=(0.1, 2, 3))
    assert cub.axes == [[f32(0.6), f32(0.8), 0.0], [f32(-0.8), f32(0.6), 0.0], [0.0, 0.0, 1.0]]
    assert cub.half_extents == [f32(0.1), 2.0, 3.0]
    assert cub.full_extents == [0.20000000298023224, 4.0, 6.0]
    assert cub.orientation.to_cols_array() == [f32(0.6), f32(0.8), 0.0, f32(-0.8), f32(0.6), 0.0, 0.0, 0.0, 1.0]
    assert cub.axis_aligned is False
    assert make("Cuboid", (0, 0, 0), (1, 1, 1)).axis_aligned is True
    assert make("Cuboid", (0, 0, 0), ((-1, -0.0, 0), (0, -1, 0), (0, 0, 1)), (1, 1, 1)).axis_aligned is True
    seg = make("LineSegment", (0.1, 0.2, 0.3), (1, 2, 3))
    assert_vec(seg.p1, f32v((0.1, 0.2, 0.3)))
    assert_vec(seg.p2, (1, 2, 3))
    plane = make("Plane", (0, 0.1, 1), 0.3)
    assert_vec(plane.normal, (0, f32(0.1), 1))
    assert plane.d == f32(0.3)
    for kind in ("Line", "Ray"):
        ln = make(kind, (1e-46, 0, 0), (0.1, 0, 1e39))
        assert_vec(ln.origin, f32v((1e-46, 0, 0)))
        assert_vec(ln.dir, (f32(0.1), 0, INF))


@pytest.mark.parametrize("kind", ["Capsule", "Cylinder"])
def test_second_end_point_is_first_plus_stored_direction(kind):
    # 1 - 1e8 rounds in single precision, so p1 + (p2 - p1) is not the narrowed p2
    obj = make(kind, (1e8, 0.1, 0), (1, 0.3, 0), 1)
    d = f32v((1, 0.3, 0)) - f32v((1e8, 0.1, 0))
    p2 = f32v((1e8, 0.1, 0)) + d
    assert p2[0] != 1.0
    assert_vec(obj.p1, f32v((1e8, 0.1, 0)))
    assert_vec(obj.p2, p2)
    assert obj.__dict__["p2"] == obj.p2


def _repr_cases():
    p2 = f32v((1e8, 0, 0)) + (f32v((1, 0, 0)) - f32v((1e8, 0, 0)))
    return [
        ("Sphere", dict(center=(0.1, -0.0, 1e20), radius=2.0),
         "Sphere(center: [0.1, -0, 100000000000000000000], radius: 2)"),
        ("Sphere", dict(center=(NAN, INF, -INF), radius=1 / 3),
         "Sphere(center: [NaN, inf, -inf], radius: 0.33333334)"),
        ("Sphere", dict(center=(1e-10, -3, 123456789), radius=1e300),
         "Sphere(center: [0.0000000001, -3, 123456790], radius: inf)"),
        ("Capsule", dict(p1=(1e8, 0, 0), p2=(1, 0, 0), radius=0.1),
         f"Capsule(p1: [100000000, 0, 0], p2: [{fmt32(p2[0])}, 0, 0], radius: 0.1)"),
        ("Cylinder", dict(p1=(0, 0, -1), p2=(0.2, 0, 1.5), radius=3),
         f"Cylinder(p1: [0, 0, -1], p2: [{fmt32(F(0.2) - F(0))}, 0, 1.5], radius: 3)"),
        ("Cuboid", dict(center=(1, 2, 3), axes=ROT_Z90, half_extents=(0.5, 0.1, 7)),
         "Cuboid(center: [1, 2, 3], half_extents: [0.5, 0.1, 7])"),
        ("Line", dict(origin=(0.7, 0, 0), dir=(0, -2, 1e-45)),
         f"Line(origin: [0.7, 0, 0], dir: [0, -2, {fmt32(1e-45)}])"),
        ("Ray", dict(origin=(1, 2, 3), dir=(0.25, 0, -1)), "Ray(origin: [1, 2, 3], dir: [0.25, 0, -1])"),
        ("LineSegment", dict(p1=(0, 0, 0), p2=(2.5, -1, 1e10)),
         "LineSegment(start: [0, 0, 0], end: [2.5, -1, 10000000000])"),
        ("Plane", dict(normal=(0, 0, 1), d=-2.5), "Plane(normal: [0, 0, 1], d: -2.5)"),
    ]


@pytest.mark.parametrize("kind,kwargs,text", _repr_cases())
def test_repr(kind, kwargs, text):
    obj = cls(kind)(**kwargs)
    assert repr(obj) == text
    assert str(obj) == text


ABS_DIFF_CASES = [
    ("Sphere", dict(center=(1, 2, 3), radius=1.0), dict(center=(1, 2, 3), radius=1.5), 0.5, True),
    ("Sphere", dict(center=(1, 2, 3), radius=1.0), dict(center=(1, 2, 3), radius=1.5), 0.4999, False),
    ("Sphere", dict(center=(1, 2, 3), radius=1.0), dict(center=(1, 2, 3), radius=NAN), INF, False),
    ("Sphere", dict(center=(1, 2, 3), radius=1.0), dict(center=(1, 2, 3), radius=1.0), -0.1, False),
    ("Sphere", dict(center=(1, 2, 3), radius=1.0), dict(center=(1, 2, 3), radius=1.0), 0.0, True),
    # capsules compare p1 and the stored direction: moving both ends by 1 changes only p1
    ("Capsule", dict(p1=(0, 0, 0), p2=(0, 0, 2), radius=1), dict(p1=(1, 0, 0), p2=(1, 0, 2), radius=1), 1.0, True),
    ("Capsule", dict(p1=(0, 0, 0), p2=(0, 0, 2), radius=1), dict(p1=(0, 0, 0), p2=(0, 0, 3), radius=1), 0.75, False),
    ("Cylinder", dict(p1=(0, 0, 0), p2=(0, 0, 2), radius=1), dict(p1=(0, 0, 0.5), p2=(0, 0, 2.5), radius=1.25), 0.5, True),
    ("Cuboid", dict(center=(0, 0, 0), axes=I3, half_extents=(1, 1, 1)),
     dict(center=(0, 0, 0), axes=ROT_Z90, half_extents=(1, 1, 1)), 0.99, False),
    ("Cuboid", dict(center=(0, 0, 0), axes=I3, half_extents=(1, 1, 1)),
     dict(center=(0.5, 0, 0), axes=I3, half_extents=(1, 1, 1.5)), 0.5, True),
    ("Line", dict(origin=(0, 0, 0), dir=(1, 0, 0)), dict(origin=(0, 0, 0), dir=(1, 0, 0.25)), 0.25, True),
    ("Ray", dict(origin=(0, 0, 0), dir=(1, 0, 0)), dict(origin=(0, 0.3, 0), dir=(1, 0, 0)), 0.2, False),
    ("LineSegment", dict(p1=(0, 0, 0), p2=(1, 0, 0)), dict(p1=(0, 0, 0), p2=(1, 0, 0.125)), 0.125, True),
    ("Plane", dict(normal=(0, 0, 1), d=1), dict(normal=(0, 0, 1), d=1.5), 0.5, True),
    ("Plane", dict(normal=(0, 0, 1), d=1), dict(normal=(0, 0, 1), d=1.5), 0.4, False),
]


@pytest.mark.parametrize("kind,a,b,bound,expected", ABS_DIFF_CASES)
def test_abs_diff_eq(kind, a, b, bound, expected):
    C = cls(kind)
    assert C(**a).abs_diff_eq(C(**b), bound) is expected
    assert C(**b).abs_diff_eq(C(**a), bound) is expected


def test_abs_diff_eq_accepts_attribute_objects():
    Sphere = cls("Sphere")
    s = Sphere((1, 2, 3), 1)
    assert s.abs_diff_eq(types.SimpleNamespace(center=(1, 2, 3.25), radius=1), 0.25)
    assert not s.abs_diff_eq(types.SimpleNamespace(center=(1, 2, 3.25), radius=1), 0.2)


# =============================================================================================
# Pickle state
# =============================================================================================


def _emit(value):
    if isinstance(value, bool):
        return b"\x88" if value else b"\x89"
    if isinstance(value, float):
        return b"G" + struct.pack(">d", value)
    if isinstance(value, tuple):
        return b"(" + b"".join(_emit(v) for v in value) + b"t"
    if isinstance(value, dict):
        out = b"}("
        for key, v in value.items():
            k = key.encode()
            out += b"X" + struct.pack("<I", len(k)) + k + _emit(v)
        return out + b"u"
    raise TypeError(value)


def state_of(record):
    return b"\x80\x03" + _emit(record) + b"."


def t3(v):
    return tuple(float(F(c)) for c in v)


def _state_cases():
    return [
        ("Sphere", dict(center=(1, 2, 3), radius=0.5), {"center": (1.0, 2.0, 3.0), "radius": 0.5}),
        ("Sphere", dict(center=(0.1, -0.0, INF), radius=0.1), {"center": (f32(0.1), -0.0, INF), "radius": f32(0.1)}),
        ("Capsule", dict(p1=(0.1, 0, -1), p2=(0.1, 0, 3), radius=0.1),
         {"p1": t3((0.1, 0, -1)), "dir": (0.0, 0.0, 4.0), "radius": f32(0.1), "rdv": 0.0625, "z_aligned": True}),
        ("Capsule", dict(p1=(0, 0, 0), p2=(3, 0, 0), radius=1),
         {"p1": (0.0, 0.0, 0.0), "dir": (3.0, 0.0, 0.0), "radius": 1.0, "rdv": float(F(1) / F(9)), "z_aligned": False}),
        ("Capsule", dict(p1=(1, 1, 1), p2=(1, 1, 1), radius=2),
         {"p1": (1.0, 1.0, 1.0), "dir": (0.0, 0.0, 0.0), "radius": 2.0, "rdv": 0.0, "z_aligned": True}),
        ("Capsule", dict(p1=(0, 0, 0), p2=(1e-4, 0, 0), radius=2),  # dir.dir = 1e-8 is below epsilon
         {"p1": (0.0, 0.0, 0.0), "dir": (f32(1e-4), 0.0, 0.0), "radius": 2.0, "rdv": 0.0, "z_aligned": False}),
        ("Cylinder", dict(p1=(1, 2, 3), p2=(1, 2, 3.5), radius=0.25),
         {"p1": (1.0, 2.0, 3.0), "dir": (0.0, 0.0, 0.5), "radius": 0.25, "rdv": 4.0, "z_aligned": True}),
        ("Cuboid", dict(center=(1, 2, 3), axes=I3, half_extents=(0.5, 1, 2)),
         {"center": (1.0, 2.0, 3.0), "axes": ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)),
          "half_extents": (0.5, 1.0, 2.0), "axis_aligned": True}),
        ("Cuboid", dict(center=(0, 0, 0.1), axes=ROT_Z90, half_extents=(0.1, 1, 2)),
         {"center": t3((0, 0, 0.1)), "axes": ((0.0, 1.0, 0.0), (-1.0, 0.0, 0.0), (0.0, 0.0, 1.0)),
          "half_extents": t3((0.1, 1, 2)), "axis_aligned": False}),
        ("Line", dict(origin=(1, 2, 3), dir=(0, 0, 0.1)), {"origin": (1.0, 2.0, 3.0), "dir": t3((0, 0, 0.1))}),
        ("Ray", dict(origin=(1, 2, 3), dir=(0, -1, 0)), {"origin": (1.0, 2.0, 3.0), "dir": (0.0, -1.0, 0.0)}),
        ("LineSegment", dict(p1=(0, 0, 0), p2=(2, 0, 0.3)), {"start": (0.0, 0.0, 0.0), "end": t3((2, 0, 0.3))}),
        ("Plane", dict(normal=(0, 0, 1), d=-0.1), {"normal": (0.0, 0.0, 1.0), "d": f32(-0.1)}),
    ]


def test_sphere_state_bytes_literal():
    s = cls("Sphere")((1, 2, 3), 0.5)
    expected = bytes.fromhex(
        "80037d28"
        "5806000000" + b"center".hex() + "28"
        "473ff0000000000000" "474000000000000000" "474008000000000000" "74"
        "5806000000" + b"radius".hex() + "473fe0000000000000"
        "752e"
    )
    assert len(expected) == 66
    args, kwargs = s.__getnewargs_ex__()
    assert args == () and list(kwargs) == ["__pickle_state__"]
    assert kwargs["__pickle_state__"] == expected
    assert pickle.loads(expected) == {"center": (1.0, 2.0, 3.0), "radius": 0.5}
    assert b"\x47\x3f\xb9\x99\x99\xa0\x00\x00\x00" in cls("Sphere")((0, 0, 0), 0.1).__getnewargs_ex__()[1]["__pickle_state__"]


@pytest.mark.parametrize("kind,kwargs,record", _state_cases())
def test_state_bytes_follow_the_layout(kind, kwargs, record):
    C = cls(kind)
    obj = C(**kwargs)
    state = obj.__getnewargs_ex__()[1]["__pickle_state__"]
    assert state == state_of(record)
    assert pickle.loads(state) == record
    back = C(__pickle_state__=state)
    assert type(back) is C
    assert back.__getnewargs_ex__()[1]["__pickle_state__"] == state
    again = pickle.loads(pickle.dumps(obj))
    assert type(again) is C
    assert repr(again) == repr(obj)


@pytest.mark.parametrize("kind", KINDS)
def test_pickle_keeps_non_finite_values(kind):
    C = cls(kind)
    kwargs = {}
    for name, value in SAMPLES[kind].items():
        if name == "axes":
            kwargs[name] = ((NAN, 0, 0), (0, INF, 0), (0, 0, 1))
        elif isinstance(value, tuple):
            kwargs[name] = (INF, -INF, NAN)
        else:
            kwargs[name] = NAN
    obj = C(**kwargs)
    back = pickle.loads(pickle.dumps(obj, protocol=pickle.HIGHEST_PROTOCOL))
    assert repr(back) == repr(obj)
    assert back.__getnewargs_ex__() == obj.__getnewargs_ex__()


def test_state_given_in_other_byte_forms_and_other_arguments_ignored():
    Sphere = cls("Sphere")
    state = Sphere((1, 2, 3), 0.5).__getnewargs_ex__()[1]["__pickle_state__"]
    for form in (state, bytearray(state), list(state)):
        s = Sphere(__pickle_state__=form)
        assert_vec(s.center, (1, 2, 3)) and s.radius == 0.5
    s = Sphere(center=Vec3(9, 9, 9), radius=5.0, __pickle_state__=state)
    assert_vec(s.center, (1, 2, 3))
    assert s.radius == 0.5
    with pytest.raises(TypeError):
        Sphere(__pickle_state__=state.decode("latin-1"))
    with pytest.raises(OverflowError) as e:
        Sphere(__pickle_state__=[128, 3, 256])
    assert str(e.value) == "out of range integral type conversion attempted"


@pytest.mark.parametrize("protocol", [0, 1, 2, 3, 4, 5])
def test_plain_data_pickled_by_python_is_accepted(protocol):
    Sphere = cls("Sphere")
    for data in ({"center": [1, 2, 3], "radius": 1},
                 ((1.0, 2.0, 3.0), 1.0),
                 [(1, 2, 3), 1, "ignored extra element"],
                 {"radius": 1.0, "center": (1.0, 2.0, 3.0), "colour": "red"}):
        s = Sphere(__pickle_state__=pickle.dumps(data, protocol=protocol))
        assert_vec(s.center, (1, 2, 3))
        assert s.radius == 1.0


DECODE_ERRORS = [
    ("Sphere", {"center": (1.0, 2.0, 3.0)}, "decoding error: missing field `radius`"),
    ("Sphere", [(1.0, 2.0, 3.0)], "decoding error: invalid length 1, expected struct Sphere with 2 elements"),
    ("Sphere", {"center": (1, 2, 3), "radius": "x"}, 'decoding error: invalid type: string "x", expected f32'),
    ("Sphere", {"center": (1, 2, 3), "radius": None}, "decoding error: invalid type: unit value, expected f32"),
    ("Sphere", {"center": (1.0, 2.0), "radius": 1.0},
     "decoding error: invalid length 2, expected a sequence of 3 f32 values"),
    ("Sphere", {"center": 1.5, "radius": 1.0},
     "decoding error: invalid type: floating point `1.5`, expected a sequence of 3 f32 values"),
    ("Sphere", 5, "decoding error: invalid type: integer `5`, expected struct Sphere"),
    ("Sphere", {1: 2, "center": (1, 2, 3), "radius": 1.0},
     "decoding error: invalid type: integer `1`, expected field identifier"),
    ("Capsule", {"radius": 1.0}, "decoding error: missing field `p1`"),
    ("Capsule", [(0, 0, 0), (0, 0, 1), 1.0, 1.0], "decoding error: invalid length 4, expected struct Capsule with 5 elements"),
    ("Capsule", {"p1": (0, 0, 0), "dir": (0, 0, 1), "radius": 1.0, "rdv": 1.0, "z_aligned": 1},
     "decoding error: invalid type: integer `1`, expected a boolean"),
    ("Cylinder", {"p1": (0, 0, 0), "dir": (0, 0, 1), "radius": 1.0, "rdv": 1.0},
     "decoding error: missing field `z_aligned`"),
    ("Cylinder", [], "decoding error: invalid length 0, expected struct Cylinder with 5 elements"),
    ("Cuboid", {"center": (0, 0, 0), "axes": ((1, 0, 0), (0, 1, 0)), "half_extents": (1, 1, 1), "axis_aligned": True},
     "decoding error: invalid length 2, expected an array of length 3"),
    ("Cuboid", [(0, 0, 0)], "decoding error: invalid length 1, expected struct Cuboid with 4 elements"),
    ("Plane", [(0, 0, 1)], "decoding error: invalid length 1, expected struct Plane with 2 elements"),
    ("Plane", "plane", 'decoding error: invalid type: string "plane", expected struct Plane'),
    ("Line", [(0, 0, 0)], "decoding error: invalid length 1, expected struct Line with 2 elements"),
    ("Ray", {"origin": (0, 0, 0)}, "decoding error: missing field `dir`"),
    ("LineSegment", {"p1": (0, 0, 0), "p2": (1, 0, 0)}, "decoding error: missing field `start`"),
    ("LineSegment", [(0, 0, 0)], "decoding error: invalid length 1, expected struct LineSegment with 2 elements"),
]


@pytest.mark.parametrize("kind,data,message", DECODE_ERRORS)
def test_state_decoding_errors(kind, data, message):
    C = cls(kind)
    with pytest.raises(ValueError) as e:
        C(__pickle_state__=pickle.dumps(data, protocol=3))
    assert str(e.value) == "pickle decode failed: " + message


@pytest.mark.parametrize("kind", KINDS)
def test_state_framing_errors(kind):
    C = cls(kind)
    state = C(**SAMPLES[kind]).__getnewargs_ex__()[1]["__pickle_state__"]
    with pytest.raises(ValueError) as e:
        C(__pickle_state__=state + b".")
    msg = str(e.value)
    assert msg.startswith("pickle decode failed: eval error at offset ") and msg.endswith(": trailing bytes found")
    with pytest.raises(ValueError) as e:
        C(__pickle_state__=b"")
    msg = str(e.value)
    assert msg.startswith("pickle decode failed: eval error at offset ") and msg.endswith(": EOF while parsing")
    with pytest.raises(ValueError) as e:
        C(__pickle_state__=state[:-1])
    assert str(e.value).endswith("EOF while parsing")


# =============================================================================================
# Turning Python objects into shapes
# =============================================================================================


def test_foreign_class_named_like_a_shape_is_read_by_that_name():
    Sphere = cls("Sphere")
    probe = Sphere((0, 0, 0), 1)
    FakeCylinder = type("Cylinder", (), {})
    obj = FakeCylinder()
    obj.p1, obj.p2 = (0, 0, 0), (0, 0, 1)
    with pytest.raises(AttributeError) as e:
        probe.collides(obj)
    if HAS_NOTES:
        assert notes(e) == ["while processing 'other'"]
    FakeSphere = type("Sphere", (), {})
    half = FakeSphere()
    half.center = (0, 0, 0)  # no radius: the name decides, no other kind is tried
    with pytest.raises(AttributeError):
        probe.collides(half)
    good = FakeSphere()
    good.center, good.radius = (2, 0, 0), 1
    assert probe.collides(good)
    good.center = (next_up32(2), 0, 0)
    assert not probe.collides(good)


def test_name_dispatch_decides_before_attribute_trial():
    Sphere = cls("Sphere")
    cls("Capsule")
    # Has both the sphere and the capsule attribute sets; its class name picks the capsule.
    FakeCapsule = type("Capsule", (), {})
    obj = FakeCapsule()
    obj.center, obj.radius = (100, 100, 100), 1.0
    obj.p1, obj.p2 = (0, 0, 0), (0, 0, 2)
    assert Sphere((0, 0, 3.5), 0.5).collides(obj)
    obj.center = (0, 0, 3.5)
    obj.p1, obj.p2 = (50, 0, 0), (50, 0, 2)
    assert not Sphere((0, 0, 3.5), 0.5).collides(obj)
    # "Pointcloud" is not a name that dispatches; the attribute trial makes it a sphere
    FakePointcloud = type("Pointcloud", (), {})
    pc = FakePointcloud()
    pc.center, pc.radius = (2, 0, 0), 1
    assert Sphere((0, 0, 0), 1).collides(pc)


def test_anonymous_objects_by_attribute_set():
    Sphere = cls("Sphere")
    cls("Capsule")
    ns = types.SimpleNamespace
    probe = Sphere((0, 0, 0), 1)
    assert probe.collides(ns(center=(2, 0, 0), radius=1))
    assert not probe.collides(ns(center=(2.0000002, 0, 0), radius=1))
    # p1, p2 and radius make a capsule: a sphere by the rim of the flat end touches the rounded end only
    axis = ns(p1=(0, 0, 0), p2=(0, 0, 2), radius=1.0)
    near_rim = Sphere((1, 0, 2.9), 0.5)
    assert near_rim.collides(axis)
    if hasattr(tarnwick, "Cylinder"):
        assert not near_rim.collides(tarnwick.Cylinder((0, 0, 0), (0, 0, 2), 1.0))
    assert near_rim.collides(tarnwick.Capsule((0, 0, 0), (0, 0, 2), 1.0))


def test_anonymous_objects_of_the_other_kinds():
    Sphere = cls("Sphere")
    ns = types.SimpleNamespace
    behind = Sphere((-3, 0, 0), 1)
    if hasattr(tarnwick, "Cuboid"):
        box = ns(center=(0, 0, 0), half_extents=(1, 1, 1), axes=I3)
        assert Sphere((3, 0, 0), 2).collides(box)
        assert not Sphere((3, 0, 0), next_down32(2)).collides(box)
    if hasattr(tarnwick, "Line"):
        assert behind.collides(ns(origin=(0, 0, 0), dir=(1, 0, 0)))  # a line, not a ray
    if hasattr(tarnwick, "LineSegment"):
        seg = ns(p1=(0, 0, 0), p2=(1, 0, 0))  # no radius: neither capsule nor cylinder
        assert Sphere((2, 0, 0), 1).collides(seg)
        assert not behind.collides(seg)
    if hasattr(tarnwick, "Plane"):
        half_space = ns(normal=(0, 0, 1), d=0)
        assert Sphere((0, 0, 1), 1).collides(half_space)
        assert not Sphere((0, 0, 1.0001), 1).collides(half_space)
    if not any(hasattr(tarnwick, k) for k in ("Cuboid", "Line", "LineSegment", "Plane")):
        pytest.skip("no line-like, box or plane class yet")


@pytest.mark.parametrize("name", ["Collider", "SphereCollection"])
def test_containers_are_not_shapes(name):
    C = cls(name)
    with pytest.raises(TypeError) as e:
        cls("Sphere")((0, 0, 0), 1).collides(C())
    assert str(e.value) == "expected a Shape (Sphere, Cuboid, Cylinder, etc.)"


# =============================================================================================
# Random shapes
# =============================================================================================


def _unit(rng):
    v = rng.normal(size=3)
    return v / np.linalg.norm(v)


def _rotation(rng):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    if np.linalg.det(q) < 0:
        q[:, 0] = -q[:, 0]
    return q


def random_shape(kind, rng, spread=2.5):
    """A shape of `kind` with single-precision parameters, and its float64 description."""
    c = v32(rng.uniform(-spread, spread, 3))
    style = rng.integers(3)
    if kind == "Sphere":
        r = f32(rng.uniform(0.2, 1.5))
        return make(kind, vec(c), r), ("sphere", c, r)
    if kind in ("Capsule", "Cylinder"):
        length = rng.uniform(0.5, 3.0)
        if style == 0:
            d = np.array([0.0, 0.0, length * rng.choice([-1, 1])])
        elif style == 1:
            d = np.zeros(3)
            d[rng.integers(3)] = length
        else:
            d = _unit(rng) * length
        p1 = v32(c - d / 2)
        p2 = v32(p1 + d)
        r = f32(rng.uniform(0.2, 1.0))
        desc_p2 = (f32v(p1) + (f32v(p2) - f32v(p1))).astype(np.float64)
        return make(kind, vec(p1), vec(p2), r), (kind.lower(), p1, desc_p2, r)
    if kind == "Cuboid":
        if style == 0:
            axes = np.eye(3)
        elif style == 1:
            a = rng.uniform(0, 2 * np.pi)
            axes = np.array([[math.cos(a), math.sin(a), 0], [-math.sin(a), math.cos(a), 0], [0, 0, 1]])
        else:
            axes = _rotation(rng).T
        axes = np.array([v32(a) for a in axes])
        h = v32(rng.uniform(0.2, 1.5, 3))
        return make(kind, vec(c), [vec(a) for a in axes], vec(h)), ("cuboid", c, axes, h)
    if kind in ("Line", "Ray", "LineSegment"):
        if style == 0:
            v = np.zeros(3)
            v[rng.integers(3)] = rng.choice([-1, 1]) * rng.uniform(0.5, 2)
        else:
            v = _unit(rng) * rng.uniform(0.5, 2)
        if kind == "LineSegment":
            v = v * 1.5
            p2 = v32(c + v)
            v = (f32v(p2) - f32v(c)).astype(np.float64)
            return make(kind, vec(c), vec(p2)), ("linelike", c, v, 0.0, 1.0)
        v = v32(v)
        tmin = -INF if kind == "Line" else 0.0
        return make(kind, vec(c), vec(v)), ("linelike", c, v, tmin, INF)
    if kind == "Plane":
        if style == 0:
            n = np.zeros(3)
            n[rng.integers(3)] = rng.choice([-1.0, 1.0])
        else:
            n = v32(_unit(rng))
        d = f32(rng.uniform(-spread, spread))
        return make(kind, vec(n), d), ("plane", n, d)
    raise ValueError(kind)


PAIRS = list(itertools.combinations_with_replacement(KINDS, 2))


@pytest.mark.parametrize("ka,kb", PAIRS, ids=[f"{a}-{b}" for a, b in PAIRS])
def test_collides_is_symmetric(ka, kb):
    cls(ka), cls(kb)
    rng = np.random.default_rng(abs(hash((ka, kb))) % 2**32)
    bad = []
    for i in range(300):
        spread = 1.5 if i % 2 else 2.5
        a, _ = random_shape(ka, rng, spread)
        b, _ = random_shape(kb, rng, spread)
        if a.collides(b) != b.collides(a):
            bad.append((repr(a), repr(b), a.collides(b)))
    assert not bad, bad[:5]


# =============================================================================================
# Exact contact: touching collides, the next single-precision step away does not
# =============================================================================================

S = lambda c, r: make("Sphere", c, r)  # noqa: E731
CA = lambda p1, p2, r: make("Capsule", p1, p2, r)  # noqa: E731
CU = lambda c, h, axes=I3: make("Cuboid", c, axes, h)  # noqa: E731
CY = lambda p1, p2, r: make("Cylinder", p1, p2, r)  # noqa: E731
LN = lambda o, d: make("Line", o, d)  # noqa: E731
RY = lambda o, d: make("Ray", o, d)  # noqa: E731
SG = lambda a, b: make("LineSegment", a, b)  # noqa: E731
PL = lambda n, d: make("Plane", n, d)  # noqa: E731

UNIT_BOX = (0, 0, 0), (1, 1, 1)
Z_CYL = ((0, 0, 0), (0, 0, 2), 1)

# (id, builder of the pair from v, v at contact, v just beyond contact)
CONTACT = [
    ("sphere-sphere", lambda v: (S((0, 0, 0), 1), S((v, 0, 0), 1)), 2, next_up32(2)),
    ("sphere-capsule-x", lambda v: (S((1, v, 0), 2), CA((0, 0, 0), (2, 0, 0), 1)), 3, next_up32(3)),
    ("sphere-capsule-z", lambda v: (S((v, 0, 1), 2), CA((0, 0, 0), (0, 0, 2), 1)), 3, next_up32(3)),
    ("sphere-capsule-end", lambda v: (S((0, 0, v), 1), CA((0, 0, 0), (0, 0, 2), 1)), 4, next_up32(4)),
    ("sphere-cuboid-corner", lambda v: (S((4, 5, 0), v), CU(*UNIT_BOX)), 5, next_down32(5)),
    ("sphere-cuboid-turned", lambda v: (S((v, 0, 0), 3), CU((0, 0, 0), (1, 2, 3), ROT_Z90)), 5, next_up32(5)),
    ("sphere-cylinder-side", lambda v: (S((v, 0, 1), 2), CY(*Z_CYL)), 3, next_up32(3)),
    ("sphere-cylinder-side-x", lambda v: (S((1, v, 0), 2), CY((0, 0, 0), (2, 0, 0), 1)), 3, next_up32(3)),
    ("sphere-cylinder-cap", lambda v: (S((0, 0, v), 2), CY(*Z_CYL)), 4, next_up32(4)),
    ("sphere-cylinder-rim", lambda v: (S((4, 0, 6), v), CY(*Z_CYL)), 5, next_down32(5)),
    ("sphere-line", lambda v: (S((5, v, 0), 3), LN((0, 0, 0), (2, 0, 0))), 3, next_up32(3)),
    ("sphere-ray", lambda v: (S((v, 0, 0), 3), RY((0, 0, 0), (1, 0, 0))), -3, next_down32(-3)),
    ("sphere-segment", lambda v: (S((v, 0, 0), 1), SG((0, 0, 0), (1, 0, 0))), 2, next_up32(2)),
    ("sphere-plane", lambda v: (S((0, 0, v), 1), PL((0, 0, 1), 0)), 1, next_up32(1)),
    ("capsule-capsule-parallel", lambda v: (CA((0, 0, 0), (0, 0, 2), 1), CA((v, 0, 0), (v, 0, 2), 2)), 3, next_up32(3)),
    ("capsule-capsule-crossing", lambda v: (CA((0, 0, 0), (2, 0, 0), 1), CA((1, -1, v), (1, 1, v), 2)), 3, next_up32(3)),
    ("capsule-cuboid-aligned-side", lambda v: (CA((v, 0, -1), (v, 0, 1), 2), CU(*UNIT_BOX)), 3, next_up32(3)),
    ("capsule-cuboid-aligned-end", lambda v: (CA((0, 0, v), (0, 0, 5), 1), CU(*UNIT_BOX)), 2, next_up32(2)),
    ("capsule-cuboid-general", lambda v: (CA((v, -1, 0), (v, 1, 0), 2), CU(*UNIT_BOX)), 3, next_up32(3)),
    ("capsule-cuboid-turned", lambda v: (CA((v, -1, 0), (v, 1, 0), 2), CU((0, 0, 0), (1, 2, 3), ROT_Z90)), 4, next_up32(4)),
    ("capsule-cylinder-side", lambda v: (CA((v, 0, 0), (v, 0, 2), 2), CY(*Z_CYL)), 3, 3.00001),
    ("capsule-cylinder-cap", lambda v: (CA((0, 0, v), (0, 0, 5), 1), CY(*Z_CYL)), 3, next_up32(3)),
    ("capsule-line", lambda v: (CA((2, 0, v), (2, 0, 5), 3), LN((0, 0, 0), (1, 0, 0))), 3, next_up32(3)),
    ("capsule-ray", lambda v: (CA((v, 0, 0), (v, 0, 2), 4), RY((0, 0, 0), (1, 0, 0))), -4, next_down32(-4)),
    ("capsule-segment", lambda v: (CA((1, 0, v), (1, 0, 5), 3), SG((0, 0, 0), (2, 0, 0))), 3, next_up32(3)),
    ("capsule-plane", lambda v: (CA((0, 0, v), (0, 0, 5), 1), PL((0, 0, 1), 0)), 1, next_up32(1)),
    ("capsule-plane-second-end", lambda v: (CA((0, 0, 5), (0, 0, v), 1), PL((0, 0, 1), 0)), 1, 1.00001),
    ("cuboid-cuboid-aligned", lambda v: (CU(*UNIT_BOX), CU((v, 0, 0), (1, 1, 1))), 2, next_up32(2)),
    ("cuboid-cuboid-turned", lambda v: (CU(*UNIT_BOX), CU((v, 0, 0), (1, 2, 3), ROT_Z90)), 3, 3.001),
    ("cuboid-cylinder-side", lambda v: (CU(*UNIT_BOX), CY((v, -1, 0), (v, 1, 0), 2)), 3, next_up32(3)),
    ("cuboid-line", lambda v: (CU(*UNIT_BOX), LN((0, v, 0), (1, 0, 0))), 1, next_up32(1)),
    ("cuboid-ray", lambda v: (CU(*UNIT_BOX), RY((v, 0, 0), (1, 0, 0))), 1, next_up32(1)),
    ("cuboid-segment", lambda v: (CU(*UNIT_BOX), SG((3, 0, 0), (v, 0, 0))), 1, next_up32(1)),
    ("cuboid-plane", lambda v: (CU((0, 0, 2), (1, 1, 1)), PL((0, 0, 1), v)), 1, next_down32(1)),
    ("cylinder-cylinder", lambda v: (CY(*Z_CYL), CY((v, 0, 0), (v, 0, 2), 2)), 3, next_up32(3)),
    ("cylinder-line", lambda v: (CY(*Z_CYL), LN((v, 0, 1), (0, 1, 0))), 1, next_up32(1)),
    ("cylinder-ray", lambda v: (CY(*Z_CYL), RY((0, 0, v), (0, 0, 1))), 2, next_up32(2)),
    ("cylinder-segment", lambda v: (CY(*Z_CYL), SG((v, -1, 1), (v, 1, 1))), 1, next_up32(1)),
    ("cylinder-plane-upright", lambda v: (CY((0, 0, v), (0, 0, 3), 1), PL((0, 0, 1), 1)), 1, next_up32(1)),
    ("cylinder-plane-lying", lambda v: (CY((0, 0, v), (2, 0, v), 1), PL((0, 0, 1), 0)), 1, next_up32(1)),
    ("line-plane", lambda v: (LN((0, 0, v), (1, 0, 0)), PL((0, 0, 1), 1)), 1, next_up32(1)),
    ("ray-plane", lambda v: (RY((0, 0, v), (0, 0, 1)), PL((0, 0, 1), 1)), 1, next_up32(1)),
    ("segment-plane", lambda v: (SG((0, 0, v), (0, 0, 2)), PL((0, 0, 1), 1)), 1, next_up32(1)),
    ("plane-plane", lambda v: (PL((0, 0, 1), 1), PL((0, 0, -1), v)), -1, next_down32(-1)),
]


@pytest.mark.parametrize("build,touch,beyond", [c[1:] for c in CONTACT], ids=[c[0] for c in CONTACT])
def test_contact_counts_and_the_next_step_does_not(build, touch, beyond):
    a, b = build(touch)
    assert a.collides(b) and b.collides(a)
    a, b = build(beyond)
    assert not a.collides(b) and not b.collides(a)


LINE_KINDS = ("Line", "Ray", "LineSegment")


@pytest.mark.parametrize("ka,kb", list(itertools.combinations_with_replacement(LINE_KINDS, 2)))
def test_line_like_shapes_never_collide_with_each_other(ka, kb):
    A, B = cls(ka), cls(kb)
    for a_args, b_args in [
        (((0, 0, 0), (1, 0, 0)), ((0, 0, 0), (1, 0, 0))),  # identical
        (((0, 0, 0), (1, 0, 0)), ((0.5, -1, 0), (0.5, 1, 0))),  # crossing at a point
        (((0, 0, 0), (0, 0, 0)), ((0, 0, 0), (0, 0, 0))),  # degenerate, same point
    ]:
        a, b = A(*a_args), B(*b_args)
        assert a.collides(b) is False and b.collides(a) is False


PLANE_EDGES = [
    ("sphere-deep", lambda: (S((0, 0, -100), 1), PL((0, 0, 1), 0)), True),
    ("sphere-non-unit-normal", lambda: (S((0, 0, 0), 0.5), PL((0, 0, 2), 2)), True),
    # the sphere test does not scale the radius by the normal's length
    ("sphere-non-unit-normal-radius", lambda: (S((0, 0, 2), 1.5), PL((0, 0, 2), 2)), False),
    ("line-parallel-outside", lambda: (LN((0, 0, 1), (1, 1, 0)), PL((0, 0, 1), 0)), False),
    ("line-crossing", lambda: (LN((0, 0, 100), (1, 0, 0.001)), PL((0, 0, 1), 0)), True),
    ("ray-away", lambda: (RY((0, 0, 5), (0, 0, 1)), PL((0, 0, 1), 0)), False),
    ("ray-toward", lambda: (RY((0, 0, 5), (0, 0, -1)), PL((0, 0, 1), 0)), True),
    ("segment-above", lambda: (SG((0, 0, 1), (0, 0, 2)), PL((0, 0, 1), 0)), False),
    ("segment-through", lambda: (SG((0, 0, 1), (0, 0, -1)), PL((0, 0, 1), 0)), True),
    ("planes-crossed", lambda: (PL((0, 0, 1), -100), PL((0, 1, 0), -100)), True),
    ("planes-tilted-apart", lambda: (PL((0, 0, 1), -1), PL((0, 0.1, -0.995), 0)), True),
    ("planes-opposed-apart", lambda: (PL((0, 0, 1), -1), PL((0, 0.0001, -1), 0)), False),
    # lowest point of the turned box is at z = 2 - (0.8 + 0.6) = 0.6
    ("cuboid-turned-plane", lambda: (CU((0, 0, 2), (1, 1, 1), ((0.6, 0, 0.8), (0, 1, 0), (-0.8, 0, 0.6))),
                                     PL((0, 0, 1), 0.61)), True),
    ("cuboid-turned-plane-miss", lambda: (CU((0, 0, 2), (1, 1, 1), ((0.6, 0, 0.8), (0, 1, 0), (-0.8, 0, 0.6))),
                                          PL((0, 0, 1), 0.59)), False),
    # axis (0, 3, 4) / 5: the rim reaches 0.6 below the lower end at z = 1.9
    ("cylinder-tilted-plane", lambda: (CY((0, 0, 1.9), (0, 3, 5.9), 1), PL((0, 0, 1), 1.31)), True),
    ("cylinder-tilted-plane-miss", lambda: (CY((0, 0, 1.9), (0, 3, 5.9), 1), PL((0, 0, 1), 1.29)), False),
]


@pytest.mark.parametrize("build,expected", [c[1:] for c in PLANE_EDGES], ids=[c[0] for c in PLANE_EDGES])
def test_plane_cases(build, expected):
    a, b = build()
    assert a.collides(b) is expected and b.collides(a) is expected


# =============================================================================================
# Float64 references away from contact
# =============================================================================================

EXACT_PAIRS = [
    ("Sphere", "Sphere"), ("Sphere", "Capsule"), ("Sphere", "Cuboid"), ("Sphere", "Cylinder"),
    ("Sphere", "Line"), ("Sphere", "Ray"), ("Sphere", "LineSegment"), ("Sphere", "Plane"),
    ("Capsule", "Capsule"), ("Capsule", "Line"), ("Capsule", "Ray"), ("Capsule", "LineSegment"),
    ("Capsule", "Plane"), ("Cuboid", "Cuboid"), ("Cuboid", "Line"), ("Cuboid", "Ray"),
    ("Cuboid", "LineSegment"), ("Cuboid", "Plane"), ("Cylinder", "Line"), ("Cylinder", "Ray"),
    ("Cylinder", "LineSegment"), ("Cylinder", "Plane"), ("Line", "Plane"), ("Ray", "Plane"),
    ("LineSegment", "Plane"),
]
MARGIN = 1e-3


@pytest.mark.parametrize("ka,kb", EXACT_PAIRS, ids=[f"{a}-{b}" for a, b in EXACT_PAIRS])
def test_exact_pairs_agree_with_float64_geometry(ka, kb):
    cls(ka), cls(kb)
    rng = np.random.default_rng(sum(map(ord, ka + kb)) * 7919)
    bad = []
    for _ in range(300):
        a, da = random_shape(ka, rng, 1.5)
        b, db = random_shape(kb, rng, 1.5)
        expected = verdict64(da, db, MARGIN)
        if expected is None:
            continue
        got = a.collides(b)
        if got != expected:
            bad.append((repr(a), repr(b), got, expected))
    assert not bad, bad[:5]


@pytest.mark.parametrize("box_center,p1,p2,expected", [
    ((0, 0, 0), (0, 0, -3), (0, 0, 3), True),  # the axis runs through the whole box
    ((0, 0, 0), (0, 0, 3), (0, 0, -3), True),
    ((0, 0, 0), (0, 0, -0.5), (0, 0, 3), True),  # starts inside, leaves through the top
    ((0, 0, -1), (0, 0, -1), (0, 0, 1), True),  # box off the origin
    ((0, 0, 0), (0, 0, 2.5), (0, 0, 4), False),  # gap 1.5 above the top face
    ((0, 0, 0), (1.6, 0, -3), (1.6, 0, 3), False),  # beside the box, 0.6 away
    ((0, 0, 0), (1.4, 1.4, -3), (1.4, 1.4, 3), False),  # beside an edge, 0.57 away
])
def test_z_capsule_against_axis_aligned_box(box_center, p1, p2, expected):
    box = CU(box_center, (1, 1, 1))
    cap = CA(p1, p2, 0.5)
    assert cap.collides(box) is expected and box.collides(cap) is expected


def test_capsule_cuboid_contact_between_the_candidate_points():
    # The axis x + y = 2.4 passes the box edge x = y = 1 at 0.28; the slab crossings (1, 1.4) and
    # (1.4, 1) and the ends are all farther than the radius, yet the shapes overlap and collide.
    a = CA((2.9, -0.5, 0), (-0.5, 2.9, 0), 0.35)
    box = CU(*UNIT_BOX)
    da = ("capsule", v32((2.9, -0.5, 0)), v32((-0.5, 2.9, 0)), f32(0.35))
    db = ("cuboid", np.zeros(3), np.eye(3), np.ones(3))
    assert collides64(da, db)  # the real shapes overlap
    assert a.collides(box) and box.collides(a)


def test_cylinder_cuboid_treats_the_ends_as_rounded():
    box = CU(*UNIT_BOX)
    assert CY((0, 0, 1.5), (0, 0, 3), 1).collides(box)  # flat end 0.5 above the face, radius 1
    assert not CY((0, 0, 2.5), (0, 0, 4), 1).collides(box)


def test_cylinder_cylinder_end_to_end_gap_below_radii_collides():
    assert CY((0, 0, 0), (0, 0, 2), 1).collides(CY((0, 0, 3.5), (0, 0, 5), 1))
    assert not CY((0, 0, 0), (0, 0, 2), 1).collides(CY((0, 0, 4.5), (0, 0, 5), 1))


# --- python-fcl as a second reference for the solid kinds ---------------------------------

try:
    import fcl
except ImportError:  # pragma: no cover - the solid-pair cross-check needs python-fcl
    fcl = None


def _frame_z_to(u):
    u = u / np.linalg.norm(u)
    w = np.array([1.0, 0, 0]) if abs(u[0]) < 0.9 else np.array([0, 1.0, 0])
    x = np.cross(w, u)
    x /= np.linalg.norm(x)
    y = np.cross(u, x)
    return np.column_stack([x, y, u])


def _fcl_object(desc, rounded=False):
    kind = desc[0]
    if kind == "sphere":
        geom, rot, pos = fcl.Sphere(max(desc[2], 1e-9)), np.eye(3), desc[1]
    elif kind == "cuboid":
        _, c, axes, h = desc
        u, _, vt = np.linalg.svd(np.asarray(axes).T)
        geom, rot, pos = fcl.Box(*np.maximum(2 * np.asarray(h), 1e-9)), u @ vt, c
    else:
        _, p1, p2, r = desc
        axis = p2 - p1
        length = float(np.linalg.norm(axis))
        shape = fcl.Capsule if (kind == "capsule" or rounded) else fcl.Cylinder
        geom = shape(max(r, 1e-9), max(length, 1e-9))
        rot, pos = _frame_z_to(axis), (p1 + p2) / 2
    return fcl.CollisionObject(geom, fcl.Transform(rot, np.asarray(pos, dtype=np.float64)))


def fcl_hit(a, b, grow, rounded=False):
    oa = _fcl_object(inflate(a, grow), rounded)
    ob = _fcl_object(inflate(b, grow), rounded)
    return fcl.collide(oa, ob, fcl.CollisionRequest(), fcl.CollisionResult()) > 0


def _axis_meets_box(p1, p2, box, r, margin):
    return collides64(("capsule", p1, p2, 0.0), inflate(box, -margin)) or \
        collides64(("sphere", p1, r - margin), box) or collides64(("sphere", p2, r - margin), box)


def _sure_hit(da, db, margin):
    """Contacts the sampled tests are bound to find (float64), for the pairs that sample."""
    kinds = (da[0], db[0])
    if kinds == ("capsule", "cuboid"):
        return _axis_meets_box(da[1], da[2], db, da[3], margin)
    if kinds == ("cuboid", "cylinder"):
        _, p1, p2, r = db
        if _axis_meets_box(p1, p2, da, r, margin):
            return True
        _, c, axes, h = da
        shrunk = inflate(db, -margin)
        return any(point_cylinder_distance(c + sum(s[k] * h[k] * axes[k] for k in range(3)), *shrunk[1:]) == 0
                   for s in itertools.product((-1, 1), repeat=3))
    if kinds == ("capsule", "cylinder"):
        _, p1, p2, r = da
        return any(point_cylinder_distance(p1 + s * (p2 - p1), *db[1:]) <= r - margin
                   for s in (0, 0.25, 0.5, 0.75, 1))
    if kinds == ("cylinder", "cylinder"):
        return fcl_hit(da, db, -margin)
    raise ValueError(kinds)


SOLID = ("Sphere", "Capsule", "Cuboid", "Cylinder")
FCL_PAIRS = list(itertools.combinations_with_replacement(SOLID, 2))
SAMPLED = {("Capsule", "Cuboid"), ("Capsule", "Cylinder"), ("Cuboid", "Cylinder"), ("Cylinder", "Cylinder")}


@pytest.mark.parametrize("ka,kb", FCL_PAIRS, ids=[f"{a}-{b}" for a, b in FCL_PAIRS])
def test_solid_pairs_agree_with_fcl(ka, kb):
    if fcl is None:
        pytest.skip("python-fcl is not installed")
    cls(ka), cls(kb)
    rng = np.random.default_rng(sum(map(ord, kb + ka)) * 104729)
    margin = 1e-2
    bad = []
    for _ in range(300):
        a, da = random_shape(ka, rng, 1.5)
        b, db = random_shape(kb, rng, 1.5)
        got = a.collides(b)
        # the cuboid and cylinder tests against cylinders judge the flat ends as if rounded
        rounded = (ka, kb) in {("Cuboid", "Cylinder"), ("Cylinder", "Cylinder")}
        if not fcl_hit(da, db, margin, rounded):
            if got:
                bad.append(("fcl: clear", repr(a), repr(b)))
            continue
        if (ka, kb) in SAMPLED:
            if _sure_hit(da, db, margin) and not got:
                bad.append(("sure contact", repr(a), repr(b)))
            continue
        if fcl_hit(da, db, -margin) and not got:
            bad.append(("fcl: deep", repr(a), repr(b)))
        if (ka, kb) in {("Sphere", "Sphere"), ("Sphere", "Capsule"), ("Sphere", "Cuboid"), ("Sphere", "Cylinder"),
                        ("Capsule", "Capsule"), ("Cuboid", "Cuboid")}:
            own = verdict64(da, db, margin) if "cylinder" not in (da[0], db[0]) or da[0] == "sphere" else None
            if own is not None and own != got:
                bad.append(("float64", repr(a), repr(b), got, own))
    assert not bad, bad[:5]


# =============================================================================================
# Transforms and bounding volumes
# =============================================================================================

METHODS = ("translated", "scaled", "rotated_mat", "rotated_quat", "transformed",
           "aabb", "obb", "broadphase", "bounding_sphere")
HAS = {
    "Sphere": {"translated", "scaled", "rotated_mat", "rotated_quat", "transformed", "aabb", "obb", "broadphase"},
    "Capsule": set(METHODS),
    "Cylinder": set(METHODS),
    "Cuboid": set(METHODS) - {"bounding_sphere"},
    "LineSegment": set(METHODS),
    "Line": {"translated", "scaled", "rotated_mat", "rotated_quat", "transformed"},
    "Ray": {"translated", "scaled", "rotated_mat", "rotated_quat", "transformed"},
    "Plane": {"translated", "scaled", "rotated_mat", "rotated_quat", "transformed"},
}
METHOD_SIGNATURES = {
    "translated": "($self, offset)", "scaled": "($self, factor)", "rotated_mat": "($self, mat)",
    "rotated_quat": "($self, quat)", "transformed": "($self, mat)", "aabb": "($self)", "obb": "($self)",
    "broadphase": "($self)", "bounding_sphere": "($self)",
}


@pytest.mark.parametrize("kind", KINDS)
def test_which_class_has_which_transform_and_bound(kind):
    C = cls(kind)
    obj = C(**SAMPLES[kind])
    for name in METHODS:
        assert hasattr(C, name) == (name in HAS[kind]), name
        if name in HAS[kind]:
            assert getattr(C, name).__text_signature__ == METHOD_SIGNATURES[name]
    before = obj.__getnewargs_ex__()
    results = [obj.translated((1, 2, 3)), obj.scaled(2.0), obj.rotated_mat(Mat3.IDENTITY),
               obj.rotated_quat(Quat(0, 0, 0, 1)), obj.transformed(Affine3.IDENTITY)]
    for r in results:
        assert type(r) is C and r is not obj
    assert obj.__getnewargs_ex__() == before
    if hasattr(tarnwick, "Cuboid"):  # box results need the box class
        for name in ("aabb", "obb"):
            if name in HAS[kind]:
                assert type(getattr(obj, name)()) is tarnwick.Cuboid
    if "broadphase" in HAS[kind]:
        assert type(obj.broadphase()) is cls("Sphere")
    if "bounding_sphere" in HAS[kind]:
        c, r = obj.bounding_sphere()
        assert isinstance(c, Vec3) and type(r) is float


def rec(obj):
    """The stored record of a shape, through Python's own reading of its pickle state."""
    return pickle.loads(obj.__getnewargs_ex__()[1]["__pickle_state__"])


SCALE2 = Mat3.from_cols(Vec3(2, 0, 0), Vec3(0, 2, 0), Vec3(0, 0, 2))
ROT_Y90 = Mat3.from_cols(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0))  # x -> -z
HALF_TURN_Z = Quat(0, 0, 1, 0)  # (x, y, z) -> (-x, -y, z)
MOVE = Affine3.from_mat3_translation(SCALE2, Vec3(1, 0.1, -3))


def test_sphere_transforms():
    s = S((0.1, 2, 3), 1.5)
    assert_vec(s.translated((0.2, -2, 1e-9)).center, f32v((0.1, 2, 3)) + f32v((0.2, -2, 1e-9)))
    t = s.scaled(0.1)
    assert_vec(t.center, f32v((0.1, 2, 3)))
    assert t.radius == float(F(1.5) * F(0.1))
    for turned in (s.rotated_mat(SCALE2), s.rotated_mat(ROT_Y90), s.rotated_quat(Quat(1, 2, 3, 4))):
        assert rec(turned) == rec(s)
    m = s.transformed(MOVE)
    assert_vec(m.center, f32v((0.1, 2, 3)) * F(2) + f32v((1, 0.1, -3)))
    assert m.radius == 1.5


@pytest.mark.parametrize("kind", ["Capsule", "Cylinder"])
def test_axis_shape_transforms(kind):
    C = cls(kind)
    c = C((0.1, 1, 2), (3.1, 1, 2), 0.5)  # direction along x
    d = f32v((3.1, 1, 2)) - f32v((0.1, 1, 2))
    moved = c.translated((0.2, 0, 0))
    p1 = f32v((0.1, 1, 2)) + f32v((0.2, 0, 0))
    assert_vec(moved.p1, p1)
    assert_vec(moved.p2, p1 + d)
    assert rec(moved)["dir"] == tuple(map(float, d)) and rec(moved)["rdv"] == rec(c)["rdv"]
    # scaling keeps p1, scales the direction and radius, recomputes rdv, copies z_aligned
    big = c.scaled(2)
    assert_vec(big.p1, f32v((0.1, 1, 2)))
    assert rec(big)["dir"] == tuple(map(float, d * F(2)))
    assert big.radius == 1.0
    dd = d * F(2)
    assert rec(big)["rdv"] == float(F(1) / (dd[0] * dd[0] + dd[1] * dd[1] + dd[2] * dd[2]))
    flat = c.scaled(0)
    assert rec(flat)["dir"] == (0.0, 0.0, 0.0) and rec(flat)["rdv"] == 0.0
    assert rec(flat)["z_aligned"] is False  # copied, though the zero direction would count as z-aligned
    # rotation about the origin: z_aligned recomputed, rdv copied
    up = C((1, 0, 0), (4, 0, 0), 0.5).rotated_mat(ROT_Y90)
    assert rec(up)["p1"] == (0.0, 0.0, -1.0) and rec(up)["dir"] == (0.0, 0.0, -3.0)
    assert rec(up)["z_aligned"] is True
    stretched = C((1, 0, 0), (4, 0, 0), 0.5).rotated_mat(SCALE2)
    assert rec(stretched)["dir"] == (6.0, 0.0, 0.0)
    assert rec(stretched)["rdv"] == float(F(1) / F(9))
    assert stretched.radius == 0.5
    q = C((1, 2, 3), (1, 2, 5), 0.5).rotated_quat(HALF_TURN_Z)
    assert rec(q)["p1"] == (-1.0, -2.0, 3.0) and rec(q)["dir"] == (-0.0, -0.0, 2.0) and rec(q)["z_aligned"] is True
    quad = C((1, 0, 0), (2, 0, 0), 0.5).rotated_quat(Quat(0, 0, 0, 2))  # a non-unit quaternion scales by 4
    assert rec(quad)["p1"] == (4.0, 0.0, 0.0) and rec(quad)["dir"] == (4.0, 0.0, 0.0)
    assert rec(quad)["rdv"] == 1.0
    # the affine map recomputes both derived fields
    a = C((1, 0, 0), (1, 0, 3), 0.5).transformed(MOVE)
    r = rec(a)
    assert r["p1"] == t3(f32v((2, 0, 0)) + f32v((1, 0.1, -3))) and r["dir"] == (0.0, 0.0, 6.0)
    assert r["rdv"] == float(F(1) / F(36)) and r["z_aligned"] is True and a.radius == 0.5


def test_cuboid_transforms():
    b = CU((1, 2, 3), (0.5, 1, 1.5))
    assert_vec(b.translated((0.1, 0, 0)).center, f32v((1, 2, 3)) + f32v((0.1, 0, 0)))
    big = b.scaled(0.1)
    assert big.half_extents == [float(F(h) * F(0.1)) for h in (0.5, 1, 1.5)]
    assert_vec(big.center, (1, 2, 3)) and big.axes == b.axes
    turned = b.rotated_mat(Mat3.from_cols(*(Vec3(*a) for a in ROT_Z90)))
    assert_vec(turned.center, (1, 2, 3))
    assert turned.axes == [[0.0, 1.0, 0.0], [-1.0, 0.0, 0.0], [0.0, 0.0, 1.0]]
    assert turned.axis_aligned is False
    half = b.rotated_quat(HALF_TURN_Z)  # axes become (-1, -0, 0), (0, -1, 0): still axis-aligned
    assert half.axis_aligned is True and half.axes[0][0] == -1.0 and half.axes[1][1] == -1.0
    back = turned.rotated_quat(Quat(0, 0, -math.sqrt(0.5), math.sqrt(0.5)))
    assert all(abs(x - y) < 1e-6 for ra, rb in zip(back.axes, b.axes) for x, y in zip(ra, rb))
    m = b.transformed(MOVE)
    assert_vec(m.center, f32v((2, 4, 6)) + f32v((1, 0.1, -3)))
    assert m.axes == [[2.0, 0.0, 0.0], [0.0, 2.0, 0.0], [0.0, 0.0, 2.0]]
    assert m.half_extents == b.half_extents and m.axis_aligned is True


@pytest.mark.parametrize("kind", ["Line", "Ray"])
def test_line_transforms(kind):
    ln = make(kind, (1, 2, 0.1), (0, 0.3, 1))
    assert_vec(ln.translated((1, 1, 1)).origin, f32v((1, 2, 0.1)) + F(1))
    sc = ln.scaled(3)
    assert_vec(sc.origin, f32v((1, 2, 0.1)))
    assert_vec(sc.dir, f32v((0, 0.3, 1)) * F(3))
    q = ln.rotated_quat(HALF_TURN_Z)
    assert_vec(q.origin, f32v((-1, -2, 0.1)))
    assert_vec(q.dir, f32v((0, -0.3, 1)))
    m = ln.transformed(MOVE)
    assert_vec(m.origin, f32v((1, 2, 0.1)) * F(2) + f32v((1, 0.1, -3)))
    assert_vec(m.dir, f32v((0, 0.3, 1)) * F(2))


def test_segment_transforms():
    sg = SG((1, 0, 0), (3, 0.5, 0))
    t = sg.translated((0, 0, 1))
    assert_vec(t.p1, (1, 0, 1)) and assert_vec(t.p2, (3, 0.5, 1))
    sc = sg.scaled(0.1)
    assert_vec(sc.p1, (1, 0, 0))
    assert_vec(sc.p2, f32v((1, 0, 0)) + (f32v((3, 0.5, 0)) - f32v((1, 0, 0))) * F(0.1))
    r = sg.rotated_mat(ROT_Y90)
    assert_vec(r.p1, (0, 0, -1)) and assert_vec(r.p2, (0, 0.5, -3))
    m = sg.transformed(MOVE)
    assert_vec(m.p1, f32v((2, 0, 0)) + f32v((1, 0.1, -3)))
    assert_vec(m.p2, f32v((6, 1, 0)) + f32v((1, 0.1, -3)))


def test_plane_transforms():
    p = PL((0, 0, 1), 1)
    assert p.translated((0, 0, 2)).d == 3.0
    assert p.translated((5, 5, 0)).d == 1.0
    sc = p.scaled(2)
    assert sc.d == 2.0 and sc.normal == p.normal
    r = p.rotated_mat(ROT_Y90)
    assert_vec(r.normal, (1, 0, 0)) and r.d == 1.0
    m = PL((0, 0, 0.5), 1).transformed(MOVE)  # normal (0, 0, 1), then d + n'.t = 1 - 3
    assert_vec(m.normal, (0, 0, 1))
    assert m.d == -2.0
    pn = cls("Plane").from_point_normal((1, 2, 3), (0, 0, 1))
    assert_vec(pn.normal, (0, 0, 1)) and pn.d == 3.0


def _box(b):
    return (vec(b.center), b.axes, b.half_extents, b.axis_aligned)


def test_sphere_and_cuboid_bounds():
    cls("Cuboid")  # box results need the box class
    s = S((1, 2, 3), 2)
    for box in (s.aabb(), s.obb()):
        assert _box(box) == ((1.0, 2.0, 3.0), [list(a) for a in I3], [2.0, 2.0, 2.0], True)
    assert rec(s.broadphase()) == rec(s)
    s45 = math.sqrt(0.5)
    axes = ((s45, s45, 0), (-s45, s45, 0), (0, 0, 1))
    b = CU((1, 0, 0), (1, 0.1, 1), axes)
    a = b.aabb()
    ax = f32v(axes)
    h = f32v((1, 0.1, 1))
    expected = [float(abs(ax[0][k]) * h[0] + abs(ax[1][k]) * h[1] + abs(ax[2][k]) * h[2]) for k in range(3)]
    assert a.half_extents == pytest.approx(expected, abs=1e-7)
    assert a.axis_aligned is True and a.axes == [list(map(float, r)) for r in I3]
    assert_vec(a.center, (1, 0, 0))
    assert rec(b.obb()) == rec(b)
    bp = b.broadphase()
    assert_vec(bp.center, (1, 0, 0))
    assert bp.radius == float(np.sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]))
    assert b.contains_point((1.5, -0.5, 0)) is False  # (0.5, -0.5, 0) from the center: across the thin side
    assert b.contains_point((1.5, 0.5, 0)) is True
    assert b.bounding_sphere_radius() == bp.radius


def test_capsule_and_cylinder_bounds():
    cls("Cuboid")  # box results need the box class
    ca = CA((0.1, 0, 0), (2.1, 0, 0), 0.5)
    d = f32v((2.1, 0, 0)) - f32v((0.1, 0, 0))
    lo = np.minimum(f32v((0.1, 0, 0)), f32v((0.1, 0, 0)) + d) - F(0.5)
    hi = np.maximum(f32v((0.1, 0, 0)), f32v((0.1, 0, 0)) + d) + F(0.5)
    a = ca.aabb()
    assert_vec(a.center, (lo + hi) * F(0.5))
    assert a.half_extents == [float(x) for x in (hi - lo) * F(0.5)] and a.axis_aligned is True
    o = ca.obb()
    assert o.axes == [[1.0, 0.0, 0.0], [0.0, 0.0, 1.0], [0.0, -1.0, 0.0]] and o.axis_aligned is False
    assert o.half_extents == [float(d[0] / F(2) + F(0.5)), 0.5, 0.5]
    assert_vec(o.center, f32v((0.1, 0, 0)) + F(0.5) * d)
    oz = CA((0, 0, 0), (0, 0, 4), 1).obb()
    assert oz.axes == [[0.0, 0.0, 1.0], [0.0, 1.0, 0.0], [-1.0, 0.0, 0.0]]
    assert oz.half_extents == [3.0, 1.0, 1.0]
    c, r = CA((0, 0, 0), (0, 0, 4), 1).bounding_sphere()
    assert_vec(c, (0, 0, 2)) and r == 3.0
    assert rec(CA((0, 0, 0), (0, 0, 4), 1).broadphase()) == {"center": (0.0, 0.0, 2.0), "radius": 3.0}
    zero = CA((1, 1, 1), (1, 1, 1), 0.5).obb()
    assert _box(zero) == ((1.0, 1.0, 1.0), [list(map(float, r)) for r in I3], [0.5, 0.5, 0.5], True)
    cy = CY((0, 0, 0), (0, 0, 4), 1)
    assert cy.obb().half_extents == [2.0, 1.0, 1.0]
    assert _box(cy.aabb()) == ((0.0, 0.0, 2.0), [list(map(float, r)) for r in I3], [1.0, 1.0, 3.0], True)
    assert cy.bounding_sphere()[1] == 3.0 and cy.broadphase().radius == 3.0


def test_segment_bounds():
    cls("Cuboid")  # box results need the box class
    sg = SG((0, 0, 0), (2, 0, 0))
    c, r = sg.bounding_sphere()
    assert_vec(c, (1, 0, 0)) and r == 1.0
    assert sg.broadphase().radius == 1.0
    o = sg.obb()
    assert o.half_extents == [1.0, 0.0, 0.0] and o.axes[0] == [1.0, 0.0, 0.0]
    a = SG((3, -1, 0.5), (1, 1, 0.5)).aabb()
    assert _box(a) == ((2.0, 0.0, 0.5), [list(map(float, r)) for r in I3], [1.0, 1.0, 0.0], True)
    point = SG((1, 2, 3), (1, 2, 3)).obb()
    assert point.half_extents == [0.0, 0.0, 0.0] and point.axis_aligned is True


# =============================================================================================
# Shape-specific queries and constructors
# =============================================================================================


def test_capsule_queries():
    Capsule = cls("Capsule")
    c = Capsule((0, 0, 0), (0, 0, 2), 1)
    assert c.length() == 2.0
    assert_vec(c.closest_point_to((5, 5, 9)), (0, 0, 2))
    assert_vec(c.closest_point_to((5, 5, -9)), (0, 0, 0))
    assert_vec(c.closest_point_to((5, 5, 0.5)), (0, 0, 0.5))
    assert Capsule((1, 2, 3), (1, 2, 3), 1).length() == 0.0
    assert_vec(Capsule((1, 2, 3), (1, 2, 3), 1).closest_point_to((9, 9, 9)), (1, 2, 3))
    assert rec(Capsule((0, 0, 0), (1e-30, 0, 2), 1))["z_aligned"] is False
    f = Capsule.from_center_orientation((1, 2, 3), Mat3.IDENTITY, 2.0, 0.5)
    assert_vec(f.p1, (1, 1, 3)) and assert_vec(f.p2, (1, 3, 3)) and f.radius == 0.5
    assert rec(f)["z_aligned"] is False
    g = Capsule.from_center_orientation((0, 0, 0), Mat3.IDENTITY, -2.0, 0.5)
    assert_vec(g.p1, (0, 1, 0)) and assert_vec(g.p2, (0, -1, 0))
    # a zero-length capsule behaves as a sphere
    assert Capsule((0, 0, 0), (0, 0, 0), 1).collides(S((2, 0, 0), 1))
    assert not Capsule((0, 0, 0), (0, 0, 0), 1).collides(S((next_up32(2), 0, 0), 1))


def test_capsule_parallel_overlapping_axes():
    a = CA((0, 0, 0), (0, 0, 4), 0.5)
    assert a.collides(CA((1, 0, 1), (1, 0, 3), 0.5))
    assert not a.collides(CA((1.0001, 0, 1), (1.0001, 0, 3), 0.5))
    assert a.collides(CA((1, 0, 3), (1, 0, 1), 0.5))


def test_cuboid_queries():
    Cuboid = cls("Cuboid")
    b = Cuboid.from_aabb((0, 0, 0), (2, 2, 2))
    assert_vec(b.center, (1, 1, 1))
    assert b.half_extents == [1.0, 1.0, 1.0] and b.axis_aligned is True
    corners = b.corners()
    assert len(corners) == 8
    assert [vec(c) for c in corners] == [(float(x), float(y), float(z)) for x in (0, 2) for y in (0, 2) for z in (0, 2)]
    assert b.contains_point((2, 1, 1)) is True and b.point_dist_sq((1.5, 0.5, 1)) == 0.0
    assert b.point_dist_sq((4, 5, 1)) == 13.0
    assert b.contains_point((next_up32(2), 1, 1)) is False
    rev = Cuboid.from_aabb((2, 2, 2), (0, 0, 0))
    assert rev.half_extents == [-1.0, -1.0, -1.0]
    f = Cuboid.from_center_size_orientation((0, 0, 0), (2, 4, -6), Mat3.IDENTITY)
    assert f.half_extents == [1.0, 2.0, 3.0] and f.axis_aligned is False
    with pytest.raises(TypeError):
        Cuboid.from_center_size_orientation((0, 0, 0), [2, 4, 6], Mat3.IDENTITY)
    with pytest.raises(ValueError) as e:
        Cuboid.from_center_size_orientation((0, 0, 0), (2, 4), Mat3.IDENTITY)
    assert str(e.value) == "expected tuple of length 3, but got tuple of length 2"
    assert Cuboid((0, 0, 0), I3, (1, 2, 2)).bounding_sphere_radius() == 3.0


def test_cylinder_queries():
    Cylinder = cls("Cylinder")
    c = Cylinder((0, 0, 0), (0, 0, 2), 1)
    assert c.length() == 2.0
    assert c.contains_point((0, 0, 0)) is True
    assert c.contains_point((0, 0, -0.001)) is False
    assert c.contains_point((1, 0, 2)) is True and c.contains_point((1, 0.01, 2)) is False
    assert c.point_dist_sq((0, 0, 4)) == 4.0
    assert c.point_dist_sq((4, 0, 1)) == 9.0
    assert c.point_dist_sq((4, 0, 6)) == 25.0
    centre, orient = Cylinder((0, -1, 0), (0, 1, 0), 1).center_orientation()
    assert_vec(centre, (0, 0, 0)) and orient.to_cols_array() == Mat3.IDENTITY.to_cols_array()
    _, down = Cylinder((0, 1, 0), (0, -1, 0), 1).center_orientation()
    assert np.allclose(np.array(down.to_cols_array()).reshape(3, 3), np.diag([-1.0, -1.0, 1.0]), atol=1e-15)
    _, tilt = Cylinder((0, 0, 0), (1, 0, 0), 1).center_orientation()
    assert np.allclose(np.array(tilt.to_cols_array()[3:6]), [1, 0, 0], atol=1e-15)
    f = Cylinder.from_center_orientation((1, 2, 3), Mat3.IDENTITY, 2.0, 0.5)
    assert_vec(f.p1, (1, 1, 3)) and assert_vec(f.p2, (1, 3, 3))
    point = Cylinder((0, 0, 0), (0, 0, 0), 1)
    assert point.contains_point((0.6, 0.8, 0)) is True and point.contains_point((0.6, 0.8, 0.01)) is False


def test_line_from_points():
    Line = cls("Line")
    ln = Line.from_points((0.1, 0, 0), (1, 0, 0))
    assert_vec(ln.origin, (f32(0.1), 0, 0))
    assert_vec(ln.dir, (float(F(1) - F(0.1)), 0, 0))
    same = Line.from_points((2, 0, 0), (2, 0, 0))
    assert_vec(same.dir, (0, 0, 0))
    assert same.collides(S((2, 0, 1), 1)) and not same.collides(S((2, 0, next_up32(1)), 1))
    ray = cls("Ray")((0, 0, 0), (1, 0, 0))
    assert not ray.collides(S((-3, 0, 0), 1)) and ln.collides(S((-3, 0, 0), 1))


def test_line_cylinder_cases():
    cyl = CY(*Z_CYL)
    assert LN((-5, 0, 1), (1, 0, 0)).collides(cyl)  # across the axis, through the side
    assert LN((0.5, 0, -5), (0, 0, 1)).collides(cyl)  # along the axis, through the caps
    assert RY((0, 0, 1), (1, 0, 0)).collides(cyl)  # starts inside, points away
    assert not RY((0, 0, 3), (1, 0, 1)).collides(cyl)
    assert SG((0.5, 0, 0.5), (-0.5, 0, 1.5)).collides(cyl)  # wholly inside
    assert not SG((2, 0, 1), (5, 0, 1)).collides(cyl)
    assert SG((1, 1, 1), (-1, 1, 1)).collides(cyl)  # tangent to the side
    assert SG((0, 0, 2), (0, 0, 5)).collides(cyl) and not SG((0, 0, next_up32(2)), (0, 0, 5)).collides(cyl)
    assert SG((-3, 0, 1), (3, 0, 1)).collides(CY((0, 0, 1), (0, 0, 1), 0.5))  # zero length: a ball


def test_line_cuboid_cases():
    box = CU(*UNIT_BOX)
    assert SG((-0.5, 0, 0), (0.5, 0.2, 0)).collides(box)  # wholly inside
    assert not SG((-3, 1.5, 0), (3, 1.5, 0)).collides(box)  # parallel to a face, outside
    assert LN((5, 5, 0), (1, 1, 0)).collides(box)  # through two edges
    assert not LN((5, 5, 0), (1, 0.5, 0)).collides(box)
    turned = CU((0, 0, 0), (1, 0.1, 1), ((math.sqrt(0.5), math.sqrt(0.5), 0), (-math.sqrt(0.5), math.sqrt(0.5), 0), (0, 0, 1)))
    assert not RY((0.5, -0.5, 0), (0, 0, 1)).collides(turned)
    assert RY((0.5, -0.5, 0), (-1, 1, 0)).collides(turned)
