"""Native-memory leak check: calls every public method of every class many times, on its success paths and
on its error paths, and watches what the process holds.

tracemalloc sees only allocations made through Python's allocator, so three other figures are taken after a
gc.collect() before and after the measured rounds:

- RSS, from /proc/self/statm: everything, native or not, but only in whole pages and only once the
  allocators have run out of memory they already own;
- the C heap in use (glibc mallinfo2: bytes handed out by malloc/new and not freed): a leaked native
  record or std::vector shows here to the byte, even while RSS stays flat;
- sys.getallocatedblocks(): the interpreter's blocks in use, where a leaked reference to a new Python object
  (a result box the binding forgot to release) shows as one block a leak.

RSS alone can miss a leak: freed memory that pymalloc keeps in its arenas (after a round that made and
dropped many exceptions, say) is refilled by the leaked objects without touching a new page. The
--self-test group leaks one Vec3 a round on purpose: RSS grows by a few KiB only, the block count by one a
round.

Each group is one class (or the hand-written access-flag conflicts). A group is warmed up first, so that free
lists, arenas and caches reach their steady size, then run for --rounds rounds. It fails when RSS or the C
heap grows by more than --threshold KiB, or the block count by more than rounds / 10. The default of 512 KiB
over 20,000 rounds is 26 bytes a round: one leaked native block of 16 bytes plus its allocator header made by
any call of a round goes over it, while the allocator noise after the warm-up measured here is zero to a few
pages. A block growth of rounds / 10 is a leak in at least one round in ten, far above the tens of blocks of
noise (interned strings, type caches) seen after warm-up. A failing group is then re-measured call by call to
name the call that grows.

Run it against a plain (Release) build: under the address sanitizer freed memory sits in its quarantine, so
RSS grows without a leak and mallinfo2 sees nothing; there the run is useful only as a memory-error check.

A reference leaked to an existing object allocates nothing, so each call is also repeated 64 times while the
reference counts of its arguments and receiver are watched; any drift is reported and fails the group.

Usage: PYTHONPATH=<build dir>:src python tools/leak_check.py [--rounds N] [--threshold KiB] [--only NAME ...]
       [--self-test] [--list]
"""
import argparse
import ctypes
import gc
import inspect
import itertools
import os
import pickle
import sys

import tarnwick as T

PAGE = os.sysconf("SC_PAGE_SIZE")


def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * PAGE


class _MallInfo2(ctypes.Structure):
    _fields_ = [(n, ctypes.c_size_t) for n in ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks",
                                                 "fsmblks", "uordblks", "fordblks", "keepcost")]


try:
    _mallinfo2 = ctypes.CDLL(None).mallinfo2
    _mallinfo2.restype = _MallInfo2
except (OSError, AttributeError):  # not glibc, or older than 2.33
    _mallinfo2 = None


def heap_in_use():
    """Bytes the C allocator has handed out and not yet taken back (what native code holds), or 0."""
    if _mallinfo2 is None:
        return 0
    m = _mallinfo2()
    return m.uordblks + m.hblkhd


def footprint():
    gc.collect()
    return rss(), heap_in_use(), sys.getallocatedblocks()


# ---- sample values ---------------------------------------------------------------------------------------


def samples():
    v3 = T.Vec3(1.0, 2.0, 3.0)
    cub = T.Cuboid.from_aabb(T.Vec3(0, 0, 0), T.Vec3(1, 1, 1))
    s = {
        "Vec2": T.Vec2(1.0, 2.0),
        "Vec3": v3,
        "Vec4": T.Vec4(1.0, 2.0, 3.0, 4.0),
        "Quat": T.Quat(0.0, 0.0, 0.6, 0.8),
        "Mat3": T.Mat3.IDENTITY,
        "Mat4": T.Mat4.IDENTITY,
        "Affine3": T.Affine3.IDENTITY,
        "EulerRot": T.EulerRot.ZYX,
        "Sphere": T.Sphere((0, 0, 0), 1.0),
        "Capsule": T.Capsule((0, 0, 0), (1, 0, 0), 0.5),
        "Cylinder": T.Cylinder((0, 0, 0), (0, 0, 1), 0.5),
        "Cuboid": cub,
        "Line": T.Line((0, 0, 0), (1, 0, 0)),
        "Ray": T.Ray((0, 0, 0), (1, 0, 0)),
        "LineSegment": T.LineSegment((0, 0, 0), (1, 1, 0)),
        "Plane": T.Plane((0, 0, 1), 0.0),
        "ConvexPolygon": T.ConvexPolygon((0, 0, 0), (0, 0, 1), [(-1, -1), (1, -1), (1, 1), (-1, 1)]),
        "ConvexPolytope": T.ConvexPolytope([], [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]),
        "Pointcloud": T.Pointcloud([(0, 0, 0), (1, 0, 0), (0, 1, 0)]),
        "Interval": T.Interval(0.0, 1.0),
        "Nearest": T.Nearest(0.5, (1, 2, 3), 0.25),
        "Polyline": T.Polyline([(0, 0, 0), (1, 0, 0), (1, 1, 0)]),
        "Spline": T.Spline([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 1)]),
        "QuadraticBezier": T.QuadraticBezier((0, 0, 0), (1, 1, 0), (2, 0, 0)),
        "CubicBezier": T.CubicBezier((0, 0, 0), (1, 1, 0), (2, -1, 0), (3, 0, 0)),
        "SphereCollection": T.SphereCollection.from_slice([T.Sphere((0, 0, 0), 1.0), T.Sphere((3, 0, 0), 1.0)]),
        "Shape": None,
    }
    col = T.Collider()
    for k in ("Sphere", "Capsule", "Cuboid", "Cylinder", "LineSegment", "ConvexPolygon", "ConvexPolytope"):
        col.add(s[k])
    s["Collider"] = col
    return s


# Arguments by parameter name; a list holds candidates tried in order until one succeeds in discovery.
def by_name(s):
    v3 = s["Vec3"]
    return {
        "rhs": ["SELF", 1.0, v3], "other": ["SELF", s["Sphere"], v3], "max_abs_diff": [0.1],
        "index": [0, 1], "i": [0], "cap": [8], "t": [0.5, v3], "s": [0.5],
        "shape": [s["Sphere"]], "sphere": [s["Sphere"]], "spheres": [[s["Sphere"], s["Sphere"]]],
        "obstacle": [s["Sphere"]], "obstacles": [[s["Sphere"], s["Capsule"]]],
        "translation": [v3], "offset": [v3], "factor": [2.0], "mat": ["SELF", s["Mat3"], s["Affine3"]],
        "quat": [s["Quat"]], "rotation": [s["Quat"]], "axis": [T.Vec3(0, 0, 1)], "angle": [0.5],
        "point": [v3, s["Vec2"]], "points": [[(0, 0, 0), (1, 0, 0)]], "euler": [s["EulerRot"]],
        "order": [s["EulerRot"]], "protocol": [2, 4], "n": [4], "segments": [4], "key": [0, -1],
        "x_axis": [v3, s["Vec4"]], "y_axis": [v3, s["Vec4"]], "z_axis": [v3, s["Vec4"]], "w_axis": [v3, s["Vec4"]],
        "m": [[1.0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0], [1.0, 0, 0, 0, 1, 0, 0, 0, 1], [1.0] + [0.0] * 15,
              [[1.0, 0, 0], [0, 1, 0], [0, 0, 1], [0, 0, 0]], [[1.0, 0, 0], [0, 1, 0], [0, 0, 1]],
              [[1.0, 0, 0, 0]] * 4, s["Mat4"]],
        "obj": ["DICT"], "json": ["JSON"], "scale": [v3, 2.0, s["Vec2"]], "eye": [v3], "center": [v3],
        "up": [T.Vec3(0, 1, 0)], "dir": [T.Vec3(0, 0, 1)], "orientation": [s["Quat"]], "length": [1.0],
        "radius": [0.5], "normal": [T.Vec3(0, 0, 1)], "u_axis": [T.Vec3(1, 0, 0)], "v_axis": [T.Vec3(0, 1, 0)],
        "vertices_2d": [[(-1, -1), (1, -1), (1, 1)]], "planes": [[]], "vertices": [[(0, 0, 0), (1, 0, 0)]],
        "obb": [s["Cuboid"]], "size": [v3], "j": [0], "left": [-1.0], "right": [1.0], "bottom": [-1.0],
        "top": [1.0], "z_near": [0.1], "z_far": [10.0], "near": [0.1], "far": [10.0], "fov_y_radians": [1.0],
        "aspect_ratio": [1.5], "from": [T.Vec3(1, 0, 0), v3, s["Vec2"]], "to": [T.Vec3(0, 1, 0), T.Vec2(0, 1)],
        "x": [0.0], "y": [0.0], "z": [0.6], "w": [0.8],
    }


GENERIC = ["SELF", 1.0, 2, None, "VEC", "V2", "V4", "Q", "M3", "M4", "A", "SPH", (1.0, 2.0, 3.0), [1.0, 2.0, 3.0]]


def resolve(token, cls, obj, s):
    if token == "DICT" or token == "JSON":
        try:
            return obj.to_dict() if token == "DICT" else obj.to_json()
        except BaseException:
            return None
    table = {"SELF": obj if obj is not None else None, "VEC": s["Vec3"], "V2": s["Vec2"], "V4": s["Vec4"],
             "Q": s["Quat"], "M3": s["Mat3"], "M4": s["Mat4"], "A": s["Affine3"], "SPH": s["Sphere"]}
    return table[token] if isinstance(token, str) and token in table else token


class RaisesEverywhere:
    def __float__(self):
        raise RuntimeError("float")

    def __index__(self):
        raise RuntimeError("index")

    def __len__(self):
        raise RuntimeError("len")

    def __iter__(self):
        raise RuntimeError("iter")

    def __getattr__(self, name):
        raise RuntimeError("getattr " + name)


BAD = ["not a number", RaisesEverywhere(), [1.0, "x", 3.0], float("nan"), -1, 10**30, object()]

DUNDERS = {"__repr__", "__hash__", "__eq__", "__ne__", "__lt__", "__getitem__", "__len__", "__add__", "__sub__",
           "__mul__", "__truediv__", "__mod__", "__neg__", "__radd__", "__rsub__", "__rmul__", "__rtruediv__",
           "__getnewargs_ex__", "__reduce_ex__", "__array__", "__iter__", "__abs__", "__call__", "__matmul__",
           "__contains__", "__bool__", "__str__"}


MUTATORS = {"push", "clear", "add", "include", "refine_bounding"}


def copy_of(obj):
    return type(obj)(__pickle_state__=obj.__getnewargs_ex__()[1]["__pickle_state__"])


def attempt(fn, args):
    try:
        fn(*args)
    except (KeyboardInterrupt, SystemExit):
        raise
    except BaseException:
        pass


def params_of(fn):
    try:
        sig = inspect.signature(fn)
    except (TypeError, ValueError):
        return None
    return [p for p in sig.parameters.values()
            if p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD) and p.name not in ("self", "$self", "cls")]


def discover(cls, obj, s):
    """(label, callable, args) triples: a working call per method where one is found, plus error calls."""
    names = by_name(s)
    calls = []
    for name in sorted(set(dir(cls))):
        if name.startswith("_") and name not in DUNDERS:
            continue
        raw = inspect.getattr_static(cls, name, None)
        if raw is None or not (callable(raw) or isinstance(raw, (staticmethod, classmethod))):
            continue
        static = isinstance(raw, staticmethod) or isinstance(raw, classmethod)
        target = getattr(cls, name) if static or obj is None else getattr(obj, name, None)
        if not static and obj is not None and name in MUTATORS:
            # a changing call works on a fresh copy every time, so that repetition does not grow the receiver
            target = (lambda n: lambda *a: getattr(copy_of(obj), n)(*a))(name)
            ps = params_of(getattr(obj, name))
        else:
            ps = params_of(target)
        if target is None or (not static and obj is None):
            continue
        if ps is None:
            ps = [None] if name in ("__getitem__", "__add__", "__sub__", "__mul__", "__eq__") else []
        cands = []
        for p in ps:
            c = names.get(p.name, []) if p is not None else []
            c = c + [g for g in GENERIC if g not in c]
            cands.append([resolve(t, cls, obj, s) for t in c])
        good = None
        named = [[resolve(t, cls, obj, s) for t in names[p.name]] for p in ps if p is not None and p.name in names]
        tries = itertools.product(*named) if len(named) == len(ps) and ps else iter(())
        for combo in itertools.chain(tries, itertools.islice(itertools.product(*cands), 2000)):
            try:
                target(*combo)
            except BaseException:
                continue
            good = list(combo)
            break
        if good is not None:
            calls.append((name, target, good))
        # error paths: every bad value in every position, a missing argument, one too many
        for i in range(len(ps)):
            base = good if good is not None else [c[0] for c in cands]
            for b in BAD:
                calls.append((name + "!bad", target, base[:i] + [b] + base[i + 1:]))
        if ps:
            calls.append((name + "!missing", target, []))
        calls.append((name + "!extra", target, (good or [c[0] for c in cands]) + [1.0, 2.0, 3.0, 4.0, 5.0]))
    if obj is not None:
        calls.append(("pickle", lambda o: pickle.loads(pickle.dumps(o)), [obj]))
    # the constructor: copy via the pickle state, then bad states and bad arguments
    try:
        state = obj.__getnewargs_ex__()[1]["__pickle_state__"] if obj is not None else None
    except BaseException:
        state = None
    if state is not None:
        calls.append(("ctor(state)", lambda st: cls(__pickle_state__=st), [state]))
        for bad in (b"", b"\x00" * 7, state[:-1], state + b"\x00", b"\xff" * len(state), "str", 1.5):
            calls.append(("ctor!badstate", lambda st: cls(__pickle_state__=st), [bad]))
    for b in BAD:
        calls.append(("ctor!bad", cls, [b]))
        calls.append(("ctor!bad", cls, [b, b, b]))
    return calls


# ---- the access-flag scenarios ----------------------------------------------------------------------------


def borrow_calls(s):
    coll = T.SphereCollection.from_slice([s["Sphere"]])
    col = T.Collider.from_any([s["Sphere"]])

    def reads(fn):
        # a sphere-like class named Sphere, so the error of its attribute propagates
        return type("Sphere", (), {"center": property(lambda self: (fn(), (0.0, 0.0, 0.0))[1]), "radius": 1.0})()

    def pushes_coll():
        return reads(lambda: coll.push(s["Sphere"]))

    def items_reading(fn):
        def gen():
            fn()
            yield s["Sphere"]
        return gen

    return [
        ("coll.push(reads len)", lambda: coll.push(reads(coll.len)), []),
        ("coll.push(reads getitem)", lambda: coll.push(reads(lambda: coll[0])), []),
        ("coll.any(pushes)", lambda: coll.any_collides_sphere(pushes_coll()), []),
        ("coll.any(clears)", lambda: coll.any_collides_sphere(reads(coll.clear)), []),
        ("col.add(reads)", lambda: col.add(reads(col.mask)), []),
        ("col.add(adds)", lambda: col.add(reads(lambda: col.add(s["Sphere"]))), []),
        ("col.collides(adds)", lambda: col.collides(reads(lambda: col.add(s["Sphere"]))), []),
        ("col.include(iter reads)", lambda: col.include(items_reading(col.mask)()), []),
        ("col.merge(iter adds)", lambda: col.merge(items_reading(lambda: col.add(s["Sphere"]))()), []),
        ("col.collides_other(iter includes)",
         lambda: col.collides_other(items_reading(lambda: col.include(None))()), []),
        ("col.include(self)", lambda: col.include(col), []),
        ("col.try_stretch_d(adds)", lambda: col.try_stretch_d(
            type("Vec3", (), {"__len__": lambda self: 3,
                              "__getitem__": lambda self, i: (col.add(s["Sphere"]), 1.0)[1]})()), []),
    ]


# ---- measuring --------------------------------------------------------------------------------------------


def run(calls, rounds):
    for _ in range(rounds):
        for _label, fn, args in calls:
            attempt(fn, args)


def measure(calls, rounds, warmup):
    """Growth of (RSS bytes, C-heap bytes in use, interpreter blocks in use) over `rounds` rounds."""
    run(calls, warmup)
    before = footprint()
    run(calls, rounds)
    return tuple(b - a for a, b in zip(before, footprint()))


SHARED = (type(None), bool, int, float, str, bytes, type)


def held_refs(calls, repeat=64):
    """Calls whose repetition changes the reference count of an argument or of the receiver: a reference
    leaked to an existing object allocates nothing, so RSS cannot show it. Constants shared with the rest of
    the interpreter (None, numbers, strings, types) are not watched: unrelated code moves their counts."""
    found = []
    for label, fn, args in calls:
        watched = [o for o in list(args) + [getattr(fn, "__self__", None)] if not isinstance(o, SHARED)]
        attempt(fn, args)
        before = [sys.getrefcount(o) for o in watched]
        for _ in range(repeat):
            attempt(fn, args)
        after = [sys.getrefcount(o) for o in watched]
        diff = [b - a for a, b in zip(before, after)]
        if any(diff):
            found.append((label, diff))
    return found


class _LeakyCall:
    """The fault this tool looks for, made on purpose: every call keeps one reference to a new object."""

    def __init__(self, make, pythonapi):
        self.make, self.incref = make, pythonapi.Py_IncRef

    def __call__(self, *args):
        import ctypes
        self.incref(ctypes.py_object(self.make(*args)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rounds", type=int, default=20000)
    ap.add_argument("--warmup", type=int, default=500)
    ap.add_argument("--threshold", type=float, default=512.0, help="KiB of RSS growth a group may show")
    ap.add_argument("--only", nargs="*", default=None)
    ap.add_argument("--list", action="store_true", help="print the discovered calls and exit")
    ap.add_argument("--self-test", action="store_true",
                    help="add a group that leaks one Vec3 a round on purpose; it must be reported")
    a = ap.parse_args()

    s = samples()
    groups = []
    for name in T.__all__:
        cls = getattr(T, name)
        if isinstance(cls, type):
            groups.append((name, discover(cls, s.get(name), s)))
    groups.append(("access-flag conflicts", borrow_calls(s)))
    if a.self_test:
        import ctypes
        groups.append(("self-test: leaks a Vec3", [("Vec3 leaked", _LeakyCall(T.Vec3, ctypes.pythonapi), [1.0, 2.0, 3.0])]))
    if a.only:
        groups = [g for g in groups if g[0] in a.only]
    if a.list:
        for name, calls in groups:
            ok = sorted({l for l, _f, _a in calls if "!" not in l})
            print(f"{name}: {len(calls)} calls; working: {' '.join(ok)}")
        return 0

    failed = []
    def over(g):
        return g[0] > a.threshold * 1024 or g[1] > a.threshold * 1024 or g[2] > a.rounds // 10

    print(f"{'group':<28}{'calls':>7}{'RSS KiB':>9}{'B/round':>9}{'heap KiB':>10}{'blocks':>8}"
          f"  (rounds={a.rounds}, warm-up={a.warmup})")
    for name, calls in groups:
        g = measure(calls, a.rounds, a.warmup)
        refs = held_refs(calls)
        flag = "  LEAK?" if over(g) else ""
        print(f"{name:<28}{len(calls):>7}{g[0] / 1024:>9.0f}{g[0] / a.rounds:>9.1f}{g[1] / 1024:>10.1f}{g[2]:>8}{flag}",
              flush=True)
        for label, diff in refs:
            print(f"    reference count drift after 64 calls of {label}: {diff} (arguments..., receiver)")
        if refs and not flag:
            failed.append(name + " (references)")
        if flag:
            failed.append(name)
            by_label = {}
            for c in calls:
                by_label.setdefault(c[0], []).append(c)
            for label, sub in by_label.items():
                g = measure(sub, a.rounds, a.warmup)
                if g[1] > 1024 or g[2] > a.rounds // 10 or g[0] > a.threshold * 1024 / 4:
                    print(f"    {label:<40} RSS {g[0] / 1024:.0f} KiB, heap {g[1] / 1024:.1f} KiB, blocks {g[2]}",
                          flush=True)
    print("FAIL: " + ", ".join(failed) if failed else "OK: no group grew beyond the threshold")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
