"""Fuzz every path by which outside data enters the module, with oracles where one exists.

The first byte of an input picks the path, the second a class, the rest is the payload:

  0  pickle states: `cls(__pickle_state__=payload)` for every class that takes one (Pointcloud,
     SphereCollection and Collider included). Success or ValueError "pickle decode failed: ..."; an
     object that was built must give the same state bytes when rebuilt from its own state.
  1  JSON forms of Vec3, Quat, Mat3 and Affine3: `from_json` and `try_from_json` of the payload as text
     (lone surrogates included). `from_json` raises ValueError exactly when `try_from_json` gives None,
     and both agree with Python's `json` module: an array of the right count of finite numbers must read
     back to the same doubles, and text Python rejects must be rejected.
  2  `from_dict` / `try_from_dict` of those classes on a Python structure grown from the payload (lists,
     tuples, dicts, custom sequences that lie about their length or raise, huge ints, NumPy scalars and
     arrays, objects whose float conversion raises). Sequences of plain numbers must read back exactly.
  3  `from_numpy` of every class that has it, Pointcloud included, on an array grown from the payload
     (any dtype and byte order, 0 to 3 dimensions, sliced, reversed and transposed views, object
     arrays). NumPy's float64 conversion is the oracle for every array that converts.
  4  `Pointcloud.from_list` on a structure grown from the payload, then queries against the cloud.
  5  Trials: an operator, equality, shape, list or collider-like conversion given a hostile object whose
     every protocol (attributes, accessor methods, __len__, __getitem__, __iter__, __float__,
     __index__) answers from the payload: a value, an ordinary error, KeyboardInterrupt, SystemExit,
     GeneratorExit or MemoryError, or a length of up to 2**62 over a handful of real items. When the
     object raised one of the four, the call must raise that very exception; otherwise anything it
     raises must be an ordinary Exception other than MemoryError.

A failure is any exception outside the allowed ones, a disagreement with an oracle, or a crash (the
sanitizers abort the process). Run from the repository root.

Fuzzing: build the extension with clang's libFuzzer instrumentation, the address sanitizer and trapping
undefined-behaviour checks, and preload the sanitizer runtime that ships with atheris (one worker per
core; nice it when the machine is shared):

    pip install atheris            # a virtual environment with --system-site-packages keeps numpy
    CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \\
      -DTARNWICK_FUZZ=ON
    ninja -C build/fuzz
    LD_PRELOAD="$(python -c 'import atheris; print(atheris.path())')/asan_with_fuzzer.so" \\
      ASAN_OPTIONS=detect_leaks=0 PYTHONPATH=build/fuzz:src \\
      nice -n 10 python fuzz/fuzz_inputs.py fuzz/corpus-inputs -max_total_time=3600 -max_len=2048

`--replay FILES_OR_FOLDERS` runs inputs once without atheris (for coverage, or to check a crash file).
The seeds (written into the corpus folder on every run) are the states of one object per class, the
pickle corpus seeds of fuzz/fuzz_pickle_state.py, JSON texts, and small structures and arrays for the
other paths.
"""
import collections.abc
import json
import math
import os
import struct
import sys
import warnings

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fuzz_pickle_state  # noqa: E402  (seeds, the classes with a state, the runner)

PICKLE, JSON, DICT, NUMPY, CLOUD_LIST, TRIALS = range(6)
PATHS = 6
DECODE_PREFIX = "pickle decode failed: "


class FuzzRaised(Exception):
    """Raised by the hostile objects the payload builds; it may propagate from a conversion."""


class Finding(AssertionError):
    pass


class Reader:
    """Consumes the payload byte by byte; reads past the end give zeros."""

    def __init__(self, data):
        self.data = data
        self.pos = 0

    def more(self):
        return self.pos < len(self.data)

    def byte(self):
        if self.pos >= len(self.data):
            return 0
        self.pos += 1
        return self.data[self.pos - 1]

    def take(self, n):
        chunk = self.data[self.pos:self.pos + n]
        self.pos += len(chunk)
        return chunk.ljust(n, b"\0")

    def double(self):
        return struct.unpack("<d", self.take(8))[0]

    def number(self):
        """A float or int, biased towards the awkward ones."""
        kind = self.byte() % 12
        if kind < 4:
            return self.double()
        if kind == 4:
            return float((self.byte() % 7) - 3)
        if kind == 5:
            return int.from_bytes(self.take(2), "little", signed=True)
        if kind == 6:
            return int.from_bytes(self.take(1 + self.byte() % 64), "little", signed=True) << (self.byte() % 8) * 128
        if kind == 7:
            return [math.inf, -math.inf, math.nan, -0.0, 5e-324, 1.7976931348623157e308, 3.4028235e38,
                    3.5e38, 1e-46][self.byte() % 9]
        if kind == 8:
            return struct.unpack("<f", self.take(4))[0]
        if kind == 9:
            return np.float32(struct.unpack("<f", self.take(4))[0])
        if kind == 10:
            return np.int64(int.from_bytes(self.take(8), "little", signed=True))
        return bool(self.byte() & 1)


class LyingSequence:
    """A sequence whose length and items are chosen by the payload, and which may raise from either."""

    def __init__(self, length, items, raise_len, raise_at):
        self.length, self.items, self.raise_len, self.raise_at = length, items, raise_len, raise_at

    def __len__(self):
        if self.raise_len:
            raise FuzzRaised("len")
        return self.length

    def __getitem__(self, i):
        if i == self.raise_at:
            raise FuzzRaised("item")
        if not 0 <= i < len(self.items):
            raise IndexError(i)
        return self.items[i]


class BadFloat:
    def __init__(self, value, raise_it):
        self.value, self.raise_it = value, raise_it

    def __float__(self):
        if self.raise_it:
            raise FuzzRaised("float")
        return self.value

    def __index__(self):
        raise FuzzRaised("index")


collections.abc.Sequence.register(LyingSequence)


def grow(r, depth=0):
    """A Python value grown from the payload."""
    kind = r.byte() % 16 if depth < 4 else 0
    if kind < 5:
        return r.number()
    n = r.byte() % 14
    if kind < 9:
        items = [grow(r, depth + 1) for _ in range(n)]
        return items if kind < 7 else tuple(items)
    if kind == 9:
        return {r.number() if r.byte() & 1 else str(i): grow(r, depth + 1) for i in range(n % 4)}
    if kind == 10:
        items = [grow(r, depth + 1) for _ in range(n)]
        b = r.byte()
        return LyingSequence(r.byte() % 16, items, b & 1, (b >> 1) % 16 if b & 0x20 else -1)
    if kind == 11:
        return np.frombuffer(r.take(8 * (n % 13)), dtype="<f8").copy()
    if kind == 12:
        return BadFloat(r.double(), r.byte() & 1)
    if kind == 13:
        return r.take(n).decode("latin-1")
    if kind == 14:
        return None
    return r.take(n)


FATAL = (KeyboardInterrupt, SystemExit, GeneratorExit, MemoryError)
RAISED = []  # the fatal exceptions hostile objects raised during the current input, in order
ACCESSORS = {"spheres", "capsules", "cuboids", "cylinders", "planes", "polytopes", "polygons", "lines", "rays",
             "segments", "pointclouds", "to_cols_array"}
LENGTHS = [0, 2, 3, 4, 9, 16, 2**31, 2**62]


class Hostile:
    """Answers every protocol a conversion may try from a script of payload bytes (cycled)."""

    def __init__(self, r, depth):
        self.script = r.take(1 + r.byte() % 24)
        self.step = 0
        self.depth = depth
        self.values = [grow(r, 3) for _ in range(r.byte() % 4)]
        self.children = [Hostile(r, depth + 1) for _ in range(r.byte() % 3)] if depth < 2 else []
        self.module = None

    def act(self, what):
        b = self.script[self.step % len(self.script)]
        self.step += 1
        if b < 48:
            exc = FATAL[b % 4](what)
            RAISED.append(exc)
            raise exc
        if b < 72:
            raise FuzzRaised(what)
        return b

    def value(self, what):
        b = self.act(what)
        pool = self.values + self.children
        if b < 120 and pool:
            return pool[b % len(pool)]
        m = self.module
        if b < 150 and m is not None:
            return [m.Sphere((0.0, 0.0, float(b)), 1.0), m.Capsule((0, 0, 0), (1, 0, 0), 0.5),
                    m.Plane((0, 0, 1), 1.0), [m.Sphere((1.0, 0.0, 0.0), 0.5)] * (b % 4), self][b % 5]
        if b < 200:
            return [float(b), (1.0, 2.0, float(b)), [0.5] * (b % 5), (b, b + 1), -0.0][b % 5]
        return self

    def __len__(self):
        return LENGTHS[self.act("__len__") % len(LENGTHS)]

    def __getitem__(self, i):
        if isinstance(i, int) and i >= 8:
            raise IndexError(i)  # however long __len__ said the object was
        return self.value("__getitem__")

    def __iter__(self):
        b = self.act("__iter__")
        return iter([self.value("item") for _ in range(b % 6)])

    def __float__(self):
        b = self.act("__float__")
        return float(b) if b & 1 else math.nan

    def __index__(self):
        return self.act("__index__") % 13

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)
        if name in ACCESSORS:
            self.act(name)  # the lookup itself may fail
            return lambda: self.value(name + "()")
        return self.value(name)


def trial_entries(m):
    v3, q, m3, m4 = m.Vec3(1.0, 2.0, 3.0), m.Quat(0.0, 0.0, 0.0, 1.0), m.Mat3.IDENTITY, m.Mat4.IDENTITY
    return [
        lambda h: v3 == h, lambda h: v3 != h, lambda h: v3 + h, lambda h: h * v3, lambda h: v3 / h,
        lambda h: m.Vec2(1.0, 2.0) - h, lambda h: m.Vec4(1.0, 2.0, 3.0, 4.0) == h,
        lambda h: q * h, lambda h: q == h, lambda h: h * q, lambda h: m3 * h, lambda h: m3 + h,
        lambda h: m4 / h, lambda h: h * m4, lambda h: m3 == h, lambda h: m.Affine3.IDENTITY == h,
        lambda h: m.Affine3.IDENTITY * h, lambda h: m.Affine3.just(h), lambda h: m.EulerRot.XYZ == h,
        lambda h: m.Vec3.try_from_dict(h), lambda h: m.Mat3.from_dict(h), lambda h: m.Vec3(h, h, h),
        lambda h: q.slerp(h, h),
        lambda h: m.Sphere(center=h, radius=h), lambda h: m.Capsule(p1=h, p2=(0, 0, 1), radius=h),
        lambda h: m.ConvexPolytope(planes=h, vertices=h), lambda h: m.ConvexPolygon(center=h, normal=h, vertices_2d=h),
        lambda h: m.Sphere((0.0, 0.0, 0.0), 1.0).collides(h), lambda h: m.Cuboid.from_aabb(h, h),
        lambda h: m.Collider.from_any(h), lambda h: m.Collider().include(h), lambda h: m.Collider().merge(h),
        lambda h: m.Collider().with_any(h), lambda h: m.Collider().collides_other(h),
        lambda h: m.Collider.from_any([m.Sphere((0, 0, 0), 1.0), h]), lambda h: m.Collider().add(h),
        lambda h: m.SphereCollection.from_slice(h), lambda h: m.Pointcloud.from_list(h),
        lambda h: m.Sphere(center=(0, 0, 0), radius=1.0, __pickle_state__=h),
    ]


def check_trial(module, entry, hostile):
    del RAISED[:]
    try:
        entry(hostile)
    except BaseException as e:  # noqa: B036  (the oracle is about exactly these)
        if RAISED:
            if e is not RAISED[0]:
                raise Finding(f"{type(RAISED[0]).__name__} raised by the argument became {type(e).__name__}: {e}")
        elif not isinstance(e, Exception) or isinstance(e, MemoryError):
            raise Finding(f"{type(e).__name__} raised with no fatal error from the argument: {e}")
        return
    if RAISED:
        raise Finding(f"{type(RAISED[0]).__name__} raised by the argument was swallowed")


DTYPES = ["<f8", ">f8", "<f4", "<f2", "<i8", "<i1", "<u8", "?", "<c16", "O", "<U4", "<M8[s]"]


def grow_array(r, max_first=6):
    """An array of any dtype, 0 to 3 dimensions, possibly a non-contiguous view."""
    dtype = np.dtype(DTYPES[r.byte() % len(DTYPES)])
    ndim = r.byte() % 4
    shape = tuple((r.byte() % max_first if i == 0 else r.byte() % 6) for i in range(ndim))
    count = int(np.prod(shape)) if shape else 1
    if dtype.kind == "O":
        flat = np.empty(count, dtype=object)
        for i in range(count):
            flat[i] = grow(r, 3)
    elif dtype.kind == "U":
        flat = np.array([r.take(3).decode("latin-1") for _ in range(count)], dtype=dtype)
    else:
        raw = r.take(count * dtype.itemsize)
        flat = np.frombuffer(raw, dtype=dtype).copy()
    arr = flat.reshape(shape)
    view = r.byte()
    if ndim and view & 1:
        arr = arr[::-1]
    if ndim and view & 2:
        arr = arr[:: 1 + (view >> 4) % 3]
    if ndim > 1 and view & 4:
        arr = arr.T
    if view & 8:
        arr = np.asfortranarray(arr)
    return arr


def same_double(a, b):
    return struct.pack("<d", a) == struct.pack("<d", b)


def flat_values(obj):
    """The flat elements of a value in the order of its JSON and dict forms."""
    return [float(v) for v in obj.to_dict()]


def check_pickle(cls, payload):
    try:
        obj = cls(__pickle_state__=payload)
    except ValueError as e:
        if not str(e).startswith(DECODE_PREFIX):
            raise
        return
    state = obj.__getnewargs_ex__()[1]["__pickle_state__"]
    again = cls(__pickle_state__=state).__getnewargs_ex__()[1]["__pickle_state__"]
    if again != state:
        raise Finding(f"{cls.__name__}: state changes when rebuilt from itself")
    exercise_restored(obj)


def exercise_restored(obj):
    """Queries on an object rebuilt from outside bytes: the reader's checks must leave nothing that a
    query could read outside of. InternalFailure is the module's refusal of an inconsistent object."""
    import tarnwick

    probes = [tarnwick.Sphere((0.0, 0.0, 0.0), 1.0), tarnwick.Sphere((0.5, -0.25, 2.0), 0.01),
              tarnwick.Capsule((0.0, 0.0, 0.0), (1.0, 2.0, 3.0), 0.1)]
    calls = []
    if hasattr(obj, "collides"):
        calls += [lambda p=p: obj.collides(p) for p in probes]
        calls += [getattr(obj, name) for name in ("aabb", "broadphase") if hasattr(obj, name)]
    if isinstance(obj, tarnwick.Collider):
        calls += [lambda: obj.collides_other(obj), lambda: obj.translated((1.0, 0.0, 0.0)).collides(probes[0]),
                  lambda: obj.scaled(2.0)]
    if isinstance(obj, tarnwick.Pointcloud):
        calls += [lambda: obj.translated((1.0, 0.0, 0.0)).collides(probes[0]), lambda: obj.scaled(0.5)]
    if isinstance(obj, tarnwick.SphereCollection):
        calls += [lambda p=p: obj.any_collides_sphere(p) for p in probes[:2]]
        calls += [lambda: obj.get(0), lambda: obj.push(probes[0]), lambda: obj.any_collides_sphere(probes[0])]
    if hasattr(obj, "nearest"):
        calls += [lambda: obj.point(0.5), obj.length, lambda: obj.nearest((0.0, 1.0, 0.0))]
    for call in calls:
        try:
            call()
        except (ValueError, IndexError):
            pass
        except BaseException as e:
            if type(e).__name__ != "InternalFailure":
                raise


def python_json_numbers(text, count):
    """The doubles Python's json module reads from `text`, or None if it rejects it; 'skip' when the
    text holds numbers beyond double range (the two readers may differ there by design)."""

    def refuse(_):
        raise ValueError("not strict JSON")

    try:
        # Integers are read as the nearest double with their sign, so "-0" is -0.0.
        value = json.loads(text, parse_constant=refuse, parse_int=float)
    except (ValueError, RecursionError):
        return None
    if not isinstance(value, list) or len(value) != count:
        return None
    out = []
    for v in value:
        if isinstance(v, bool) or not isinstance(v, (int, float)):
            return None
        try:
            f = float(v)
        except OverflowError:
            return "skip"
        if not math.isfinite(f):
            return "skip"
        out.append(f)
    return out


JSON_CLASSES = None  # filled in by main: [(class, element count)]


def check_json(cls, count, payload):
    text = payload.decode("utf-8", "surrogateescape")
    maybe = cls.try_from_json(text)
    try:
        obj = cls.from_json(text)
    except ValueError:
        obj = None
        if maybe is not None:
            raise Finding(f"{cls.__name__}: from_json raised but try_from_json gave a value")
    else:
        if maybe is None or maybe.to_json() != obj.to_json():
            raise Finding(f"{cls.__name__}: from_json and try_from_json differ")
    expected = python_json_numbers(text, count)
    if expected == "skip":
        return
    if expected is None:
        if obj is not None:
            raise Finding(f"{cls.__name__}: accepted text that JSON rejects: {text!r}")
        return
    if obj is None:
        raise Finding(f"{cls.__name__}: rejected valid JSON {text!r}")
    got = flat_values(obj)
    if not all(same_double(a, b) for a, b in zip(got, expected)):
        raise Finding(f"{cls.__name__}: read {got} from {text!r}, expected {expected}")
    if cls.from_json(obj.to_json()).to_json() != obj.to_json():
        raise Finding(f"{cls.__name__}: to_json does not read back")


def check_dict(cls, count, value):
    maybe = cls.try_from_dict(value)
    try:
        obj = cls.from_dict(value)
    except (ValueError, FuzzRaised):
        if maybe is not None:
            raise Finding(f"{cls.__name__}: from_dict raised but try_from_dict gave a value")
        return
    if maybe is None or maybe.to_dict() != obj.to_dict() and not any(map(math.isnan, obj.to_dict())):
        raise Finding(f"{cls.__name__}: from_dict and try_from_dict differ")
    plain = isinstance(value, (list, tuple)) and all(
        type(v) in (int, float) for v in value)
    if plain and len(value) == count:
        try:
            expected = [float(v) for v in value]
        except OverflowError:
            return
        got = flat_values(obj)
        if not all(same_double(a, b) or (math.isnan(a) and math.isnan(b)) for a, b in zip(got, expected)):
            raise Finding(f"{cls.__name__}: from_dict read {got} from {value!r}")


NUMPY_SHAPES = None  # filled in by main: {class: expected shape}
# IndexError: a lying sequence's own, raised while the module reads an item it announced.
ALLOWED = (ValueError, TypeError, OverflowError, IndexError, FuzzRaised)
CAPT_FAILURE = "index type I must be able to support all points in CAPT during construction: NonFinite"


def build_cloud(build, *args):
    """A cloud from `build`, or None when the input is refused: an allowed error, or the construction
    failure the module raises for non-finite coordinates."""
    try:
        return build(*args)
    except ALLOWED:
        return None
    except BaseException as e:
        if type(e).__name__ == "InternalFailure" and str(e) == CAPT_FAILURE:
            return None
        raise


def check_numpy(cls, arr):
    import tarnwick

    if cls.__name__ == "Pointcloud":
        obj = build_cloud(cls.from_numpy, arr)
        if obj is None:
            return
    else:
        try:
            obj = cls.from_numpy(arr)
        except ALLOWED:
            return
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            ref = np.asarray(arr, dtype=np.float64)
        except ALLOWED:
            raise Finding(f"{cls.__name__}.from_numpy accepted what NumPy cannot convert: {arr!r}")
    if cls is tarnwick.Pointcloud:
        if ref.ndim != 2 or ref.shape[1] != 3:
            raise Finding(f"Pointcloud.from_numpy accepted shape {ref.shape}")
        exercise_cloud(obj, ref.astype(np.float32), 0.033)
        return
    shape = NUMPY_SHAPES[cls]
    if ref.shape != shape:
        raise Finding(f"{cls.__name__}.from_numpy accepted shape {ref.shape}")
    got = obj.to_numpy()
    if got.shape != shape or got.tobytes() != ref.tobytes() and not np.array_equal(got, ref, equal_nan=True):
        raise Finding(f"{cls.__name__}.from_numpy read {got!r} from {ref!r}")


def exercise_cloud(cloud, points, point_radius):
    """Queries against a cloud built from data with a derived query-radius range (the minimum point
    norm to the maximum plus the point radius, in f32): a sphere of the smallest radius of that range
    centred on a point of the cloud must find it."""
    import tarnwick

    if points.size and not np.isfinite(points).all():
        raise Finding("a cloud was built from non-finite points")
    with np.errstate(all="ignore"):
        pr = np.float32(point_radius)
        norms = np.sqrt((points[:, 0] * points[:, 0] + points[:, 1] * points[:, 1])
                        + points[:, 2] * points[:, 2])
    exact = len(points) and 0 <= pr < np.inf and np.isfinite(norms).all()
    r_lo = float(norms.min()) if len(points) else 0.0
    for p in points[:4]:
        x, y, z = (float(c) for c in p)
        hit = tarnwick.Sphere((x, y, z), r_lo).collides(cloud)
        if exact and not hit:
            raise Finding(f"cloud misses its own point {p!r} (query radius {r_lo}, point radius {pr})")
    cloud.aabb()
    tarnwick.Sphere((0.0, 0.0, 0.0), 1.0).collides(cloud)


def make_target(module):
    classes = fuzz_pickle_state.state_classes(module)
    json_classes = [(module.Vec3, 3), (module.Quat, 4), (module.Mat3, 9), (module.Affine3, 12)]
    numpy_classes = [module.Vec2, module.Vec3, module.Vec4, module.Quat, module.Mat3, module.Mat4,
                     module.Affine3, module.Pointcloud]
    global NUMPY_SHAPES
    NUMPY_SHAPES = {module.Vec2: (2,), module.Vec3: (3,), module.Vec4: (4,), module.Quat: (4,),
                    module.Mat3: (3, 3), module.Mat4: (4, 4), module.Affine3: (3, 4)}

    entries = trial_entries(module)

    def test_one_input(data):
        if len(data) < 2:
            return
        path, pick, payload = data[0] % PATHS, data[1], data[2:]
        if path == PICKLE:
            check_pickle(classes[pick % len(classes)], payload)
        elif path == JSON:
            check_json(*json_classes[pick % 4], payload)
        elif path == DICT:
            check_dict(*json_classes[pick % 4], grow(Reader(payload)))
        elif path == TRIALS:
            r = Reader(payload)
            hostile = Hostile(r, 0)
            for h in [hostile, *hostile.children]:
                h.module = module
            check_trial(module, entries[pick % len(entries)], hostile)
        elif path == NUMPY:
            cls = numpy_classes[pick % len(numpy_classes)]
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")  # NumPy's conversion warnings (complex to real) are its own
                arr = grow_array(Reader(payload), 40 if cls is module.Pointcloud else 6)
                check_numpy(cls, arr if pick & 0x80 == 0 else arr.tolist())
        else:
            r = Reader(payload)
            value = grow(r) if pick & 1 else [[r.number() for _ in range(3)] for _ in range(r.byte() % 40)]
            point_radius = r.double() if pick & 2 else 0.05
            cloud = build_cloud(module.Pointcloud.from_list, value, point_radius)
            if cloud is None:
                return
            try:
                # Read as the module reads them: by index, each item a sequence of three (bytes of
                # length 3 are one), each coordinate by Python's float conversion, then narrowed (an
                # int64 straight to float32 may round differently: twice-rounded ties).
                rows = [[float(value[i][j]) for j in range(3)] for i in range(len(value))]
                with np.errstate(all="ignore"):
                    points = np.array(rows, dtype=np.float64).reshape(-1, 3).astype(np.float32)
            except (*ALLOWED, KeyError):
                return
            exercise_cloud(cloud, points, point_radius)

    return test_one_input, classes


def rich_objects(m):
    """Objects with content for every class whose default object is empty or missing (its state is
    where the record readers, the tree checks and the member lists are reached)."""
    sphere = m.Sphere((0.0, 0.0, 1.0), 0.5)
    capsule = m.Capsule((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), 0.25)
    cuboid = m.Cuboid((1.0, 2.0, 3.0), [(1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)], (0.5, 0.5, 0.5))
    polytope = m.ConvexPolytope(planes=[((-1, 0, 0), 0), ((0, -1, 0), 0), ((0, 0, -1), 0), ((1, 1, 1), 1)],
                                vertices=[(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)])
    polygon = m.ConvexPolygon(center=(0, 0, 0), normal=(0, 0, 1), vertices_2d=[(-1, -1), (1, -1), (1, 1), (-1, 1)])
    points = [(0.1 * i, 0.05 * i * i % 1.0, -0.2 * i) for i in range(13)]
    cloud = m.Pointcloud(points, r_range=(0.0, 0.5), point_radius=0.01)
    spheres = m.SphereCollection()
    for i in range(5):
        spheres.push(m.Sphere((float(i), 0.0, 0.0), 0.25))
    collider = m.Collider()
    for shape in (sphere, capsule, cuboid, m.Cylinder((0, 0, 0), (0, 0, 1), 0.5), polytope, polygon,
                  m.Plane((0, 0, 1), 1.0), m.Line((0, 0, 0), (1, 0, 0)), m.Ray((0, 0, 0), (0, 1, 0)),
                  m.LineSegment((0, 0, 0), (1, 1, 1)), cloud, cloud.translated((1.0, 0.0, 0.0))):
        collider.add(shape)
    objects = [cloud, cloud.translated((1.0, 2.0, 3.0)), cloud.scaled(2.0), spheres, collider,
               collider.translated((0.0, 1.0, 0.0)), polytope, polygon, capsule, cuboid,
               m.Polyline([(0, 0, 0), (1, 0, 0), (1, 1, 0)]), m.Spline([(0, 0, 0), (1, 0, 0), (1, 1, 0), (2, 1, 1)]),
               m.CubicBezier((0, 0, 0), (1, 0, 0), (1, 1, 0), (2, 1, 1))]
    return objects


def seeds(module, classes):
    def tagged(path, pick, payload):
        return bytes([path, pick]) + payload

    for obj in rich_objects(module):
        state = obj.__getnewargs_ex__()[1]["__pickle_state__"]
        yield tagged(PICKLE, classes.index(type(obj)), state)

    for i, state in enumerate(fuzz_pickle_state.seeds(classes)):
        yield tagged(PICKLE, i % len(classes), state)
    for cls_index, cls in enumerate(classes):
        try:
            yield tagged(PICKLE, cls_index, cls().__getnewargs_ex__()[1]["__pickle_state__"])
        except Exception:
            pass
    texts = ["[1, 2, 3]", "[1.5,-2e300,3E-5]", " [0,0,0,1] ", "[1,2]", "[1,2,3,4]", "[null,1,2]", "[1e999,0,0]",
             "[-0.0, 5e-324, 1.7976931348623157e308]", "[" + "9" * 400 + ",0,0]", "[1,2,3]x", "\n[\n1,\n2,3]",
             "[" + ",".join(["0.1"] * 9) + "]", "[" + ",".join(["1"] * 12) + "]", "[01,2,3]", "[1.,2,3]",
             "[\"1\",2,3]", "[[1],2,3]", "[1,2,3,]", "[NaN,1,2]", "\ufeff[1,2,3]", "[1,2,\udc80]", ""]
    for text in texts:
        for pick in range(4):
            yield tagged(JSON, pick, text.encode("utf-8", "surrogateescape"))
    for pick in range(4):
        yield tagged(DICT, pick, bytes([5, 3, 0]) + struct.pack("<d", 1.5) + bytes([0]) + struct.pack("<d", 2.0)
                     + bytes([5]) + (7).to_bytes(2, "little"))
        yield tagged(DICT, pick, bytes([10, 9]) + bytes([4, 1] * 9) + bytes([0x23, 9]))
    for pick in range(8):
        yield tagged(NUMPY, pick, bytes([0, 2, 3, 4, 0]) + bytes(range(96)))
        yield tagged(NUMPY, pick | 0x80, bytes([4, 1, 4, 0]) + bytes(range(32)))
        yield tagged(NUMPY, pick, bytes([1, 2, 3, 3, 7]) + bytes(range(72)))
    for pick in range(48):
        yield tagged(TRIALS, pick, bytes([7, 80, 130, 200, 90, 255, 110, 3, 160, 2, 1, 9, 4, 1, 11, 2, 0, 140, 81]))
        yield tagged(TRIALS, pick, bytes([2, 100, 5, 1, 0, 0]))
    yield tagged(CLOUD_LIST, 0, bytes([5]) + bytes(range(200)))
    yield tagged(CLOUD_LIST, 1, bytes([6, 4]) + bytes([6, 3] + [0, 1, 0, 0, 0, 0, 0, 0, 0x40] * 3) * 4)


def target_and_seeds(module):
    test_one_input, classes = make_target(module)
    return test_one_input, seeds(module, classes)


if __name__ == "__main__":
    fuzz_pickle_state.fuzz_main(target_and_seeds)
