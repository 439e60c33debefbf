"""Interrupts and memory errors are never taken for a failed trial, and loops over outside data stop on Ctrl-C.

A conversion that tries several forms, an operator that answers NotImplemented, an equality that answers
False and a collider-like accessor that counts as absent may each discard an ordinary Exception; a
KeyboardInterrupt, SystemExit, GeneratorExit or MemoryError raised on the way must reach the caller as
raised. Loops whose length comes from the caller (a sequence that claims 2**62 items, an endless iterator)
must stop when Ctrl-C arrives.
"""
import itertools
import os
import signal
import subprocess
import sys
import textwrap

import pytest

import tarnwick as tw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FATAL = [KeyboardInterrupt, SystemExit, GeneratorExit, MemoryError]


# ---- Ctrl-C stops loops over outside data ------------------------------------------------------------------

CHILD = textwrap.dedent("""
    import itertools, sys
    import tarnwick as tw

    class Like:
        spheres = lambda self: range(2**62)

    call = {call!r}
    entry = dict(
        from_any=lambda: tw.Collider.from_any(Like()),
        include=lambda: tw.Collider().include(Like()),
        merge=lambda: tw.Collider().merge(Like()),
        with_any=lambda: tw.Collider().with_any(Like()),
        collides_other=lambda: tw.Collider().collides_other(Like()),
        endless_iterable=lambda: tw.Collider.from_any(itertools.repeat(tw.Sphere((0, 0, 0), 1.0))),
    )[call]
    print("ready", flush=True)
    try:
        entry()
    except KeyboardInterrupt:
        print("KeyboardInterrupt", flush=True)
        sys.exit(0)
    print("returned", flush=True)
""")

ENTRY_POINTS = ["from_any", "include", "merge", "with_any", "collides_other", "endless_iterable"]


@pytest.mark.parametrize("call", ENTRY_POINTS)
def test_ctrl_c_stops_a_conversion_loop(call):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in [os.path.join(ROOT, "src"), *sys.path] if p)
    child = subprocess.Popen([sys.executable, "-c", CHILD.format(call=call)], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "ready"
        try:
            child.communicate(timeout=0.5)
        except subprocess.TimeoutExpired:
            pass
        else:
            pytest.fail(f"{call} returned before the interrupt: {child.returncode}")
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=2)  # a hang here is the fault under test
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert out.strip() == "KeyboardInterrupt", err
    assert child.returncode == 0


def test_length_that_claims_more_than_is_there():
    # A result whose __len__ says 2**62: without __getitem__ nothing can be read, and an IndexError ends it.
    class LenOnly:
        __len__ = lambda self: 2**62

    class Short:
        __len__ = lambda self: 2**62

        def __getitem__(self, i):
            if i >= 3:
                raise IndexError(i)
            return tw.Sphere((float(i), 0, 0), 1.0) if i != 1 else "not a sphere"

    class Like:
        def __init__(self, result):
            self.result = result

        def spheres(self):
            return self.result

    assert repr(tw.Collider.from_any(Like(LenOnly()))) == "Collider(mask=0x0000)"  # present, nothing added
    c = tw.Collider.from_any(Like(Short()))
    spheres = c.spheres()
    assert [spheres.get(i).center.x for i in range(spheres.len())] == [0.0, 2.0]


# ---- fatal errors propagate unchanged from every site that discards a trial's failure ------------------------

def raising(exc):
    def f(*args):
        raise exc("raised by the argument")
    return f


def prop(exc):
    return property(raising(exc))


def attrs_object(exc):
    """Not a sequence; reading attribute x (or center, p1, to_cols_array, ...) raises `exc`."""
    return type("Anon", (), {"x": prop(exc), "center": prop(exc), "p1": prop(exc), "origin": prop(exc),
                             "normal": prop(exc), "planes": prop(exc), "to_cols_array": raising(exc),
                             "matrix3": prop(exc)})()


def sequence_object(exc):
    """A sequence of length 3 whose items raise `exc`."""
    return type("Seq", (), {"__len__": lambda s: 3, "__getitem__": raising(exc)})()


def number_object(exc):
    return type("Num", (), {"__float__": raising(exc), "__index__": raising(exc)})()


def collider_like(exc, **accessors):
    return type("Like", (), accessors)()


class Items:
    """A spheres() result that is neither a list nor a SphereCollection."""

    def __init__(self, exc, where):
        self.exc, self.where = exc, where

    def __len__(self):
        if self.where == "len":
            raise self.exc("len")
        return 2

    def __getitem__(self, i):
        raise self.exc("getitem")


def included(other):
    c = tw.Collider()
    c.include(other)
    return c


def kw_name(exc):
    class Key(str):
        calls = 0

        def __hash__(self):
            Key.calls += 1
            if Key.calls > 1:  # the first hash builds the keyword dict
                raise exc("hash")
            return str.__hash__(self)
    return {Key("y"): 1.0}


SITES = {
    "Vec3 == attrs": lambda e: tw.Vec3(1, 2, 3) == attrs_object(e),
    "Vec3 != sequence": lambda e: tw.Vec3(1, 2, 3) != sequence_object(e),
    "Vec3 + number": lambda e: tw.Vec3(1, 2, 3) + number_object(e),
    "number * Vec3": lambda e: number_object(e) * tw.Vec3(1, 2, 3),
    "Vec2 - attrs": lambda e: tw.Vec2(1, 2) - attrs_object(e),
    "Quat == attrs": lambda e: tw.Quat(0, 0, 0, 1) == attrs_object(e),
    "Quat * sequence": lambda e: tw.Quat(0, 0, 0, 1) * sequence_object(e),
    "Mat3 == to_cols_array": lambda e: tw.Mat3.IDENTITY == attrs_object(e),
    "Mat3 + to_cols_array": lambda e: tw.Mat3.IDENTITY + attrs_object(e),
    "Mat3 * to_cols_array": lambda e: tw.Mat3.IDENTITY * attrs_object(e),
    "Mat3 * number": lambda e: tw.Mat3.IDENTITY * number_object(e),
    "Mat3 / number": lambda e: tw.Mat3.IDENTITY / number_object(e),
    "number * Mat4": lambda e: number_object(e) * tw.Mat4.IDENTITY,
    "Affine3 == attrs": lambda e: tw.Affine3.IDENTITY == attrs_object(e),
    "Affine3.just": lambda e: tw.Affine3.just(attrs_object(e)),
    "EulerRot == index": lambda e: tw.EulerRot.XYZ == number_object(e),
    "Vec3.from_dict items": lambda e: tw.Vec3.from_dict(type("S", (list,), {"__getitem__": raising(e)})([1, 2, 3])),
    "Vec3.try_from_dict len": lambda e: tw.Vec3.try_from_dict(type("S", (list,), {"__len__": raising(e)})([1, 2, 3])),
    "shape vector": lambda e: tw.Sphere(center=sequence_object(e), radius=1.0),
    "keyword hash": lambda e: tw.Vec3(1.0, **kw_name(e), z=3.0),
    "shape trial": lambda e: tw.Sphere((0, 0, 0), 1.0).collides(attrs_object(e)),
    "polytope list length": lambda e: tw.ConvexPolytope(
        planes=type("P", (list,), {"__len__": raising(e)})(), vertices=[]),
    "collider shape": lambda e: tw.Collider.from_any(attrs_object(e)),
    "collider item": lambda e: tw.Collider.from_any([tw.Sphere((0, 0, 0), 1.0), attrs_object(e)]),
    "collider iter": lambda e: tw.Collider.from_any(type("It", (), {"__iter__": raising(e)})()),
    "accessor spheres": lambda e: tw.Collider.from_any(collider_like(e, spheres=raising(e))),
    "accessor capsules": lambda e: included(collider_like(e, spheres=lambda s: [], capsules=raising(e))),
    "accessor lookup": lambda e: tw.Collider().merge(collider_like(e, spheres=prop(e))),
    "spheres __len__": lambda e: tw.Collider.from_any(collider_like(e, spheres=lambda s: Items(e, "len"))),
    "spheres __getitem__": lambda e: tw.Collider().with_any(collider_like(e, spheres=lambda s: Items(e, "item"))),
    "capsules item": lambda e: tw.Collider().collides_other(collider_like(e, capsules=lambda s: [attrs_object(e)])),
}


@pytest.mark.parametrize("exc", FATAL, ids=lambda e: e.__name__)
@pytest.mark.parametrize("site", list(SITES))
def test_fatal_errors_pass_through(site, exc):
    with pytest.raises(exc) as info:
        SITES[site](exc)
    assert type(info.value) is exc


# What an ordinary Exception at the same sites gives, as before.
ORDINARY = {
    "Vec3 == attrs": False,
    "Vec3 != sequence": True,
    "Vec3 + number": (TypeError, "unsupported operand type for +"),
    "number * Vec3": (TypeError, "unsupported operand type for *"),
    "Vec2 - attrs": (TypeError, "unsupported operand type for -"),
    "Quat == attrs": False,
    "Quat * sequence": (TypeError, "unsupported operand type for *"),
    "Mat3 == to_cols_array": False,
    "Mat3 + to_cols_array": (TypeError, None),
    "Mat3 * to_cols_array": (TypeError, "unsupported operand type for *"),
    "Mat3 * number": (TypeError, "unsupported operand type for *"),
    "Mat3 / number": (TypeError, None),
    "number * Mat4": (TypeError, "unsupported operand type for *"),
    "Affine3 == attrs": False,
    "Affine3.just": (TypeError, "expected Vec3 or Mat3"),
    "EulerRot == index": False,
    "Vec3.from_dict items": (ValueError, "raised by the argument"),
    "Vec3.try_from_dict len": None,
    "shape vector": (AttributeError, "'Seq' object has no attribute 'x'"),
    "keyword hash": (TypeError, "Vec3.__new__() got an unexpected keyword argument 'y'"),
    "shape trial": (TypeError, "expected a Shape (Sphere, Cuboid, Cylinder, etc.)"),
    "polytope list length": "ConvexPolytope(planes: 0, vertices: 0)",
    "collider shape": (TypeError, "expected a Shape, a sequence of Shapes, or a Collider-like object; "
                                  "`Anon` exposes none of the collider accessors"),
    "collider item": (TypeError, "PyCollider: sequence item is not a Shape"),
    "collider iter": (TypeError, "expected a Shape, a sequence of Shapes, or a Collider-like object; "
                                 "`It` exposes none of the collider accessors"),
    "accessor spheres": (TypeError, "expected a Shape, a sequence of Shapes, or a Collider-like object; "
                                    "`Like` exposes none of the collider accessors"),
    "accessor capsules": "Collider(mask=0x0000)",
    "accessor lookup": (TypeError, "expected a Shape, a sequence of Shapes, or a Collider-like object; "
                                   "`Like` exposes none of the collider accessors"),
    "spheres __len__": "Collider(mask=0x0000)",
    "spheres __getitem__": "Collider(mask=0x0000)",
    "capsules item": (TypeError, "PyCollider: capsules() is not a sequence of shapes: RuntimeError: "
                                 "raised by the argument"),
}


def outcome(site):
    try:
        result = SITES[site](RuntimeError)
    except Exception as e:  # noqa: BLE001  (the type is what is compared)
        return type(e), str(e)
    if isinstance(result, (tw.Collider, tw.ConvexPolytope)):
        return repr(result)
    return result


@pytest.mark.parametrize("site", list(SITES))
def test_ordinary_errors_are_still_discarded_as_before(site):
    expected = ORDINARY[site]
    got = outcome(site)
    if isinstance(expected, tuple) and expected[1] is None:
        assert got[0] is expected[0]
    else:
        assert got == expected


def test_sites_and_expectations_match():
    assert set(SITES) == set(ORDINARY)
