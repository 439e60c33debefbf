"""Every public callable of every class, fed odd arguments, returns a value or raises a Python exception."""
import inspect
import math

import pytest

import tarnwick

CLASSES = [getattr(tarnwick, n) for n in tarnwick.__all__]
OPERATORS = ("__add__", "__sub__", "__mul__", "__truediv__", "__mod__", "__eq__", "__lt__", "__getitem__",
             "__radd__", "__rsub__", "__rmul__", "__rtruediv__", "__rmod__")


class RaisesEverywhere:
    def __float__(self):
        raise RuntimeError("float")

    def __index__(self):
        raise RuntimeError("index")

    def __len__(self):
        raise RuntimeError("len")

    def __getitem__(self, i):
        raise RuntimeError("getitem")

    def __iter__(self):
        raise RuntimeError("iter")

    def __getattr__(self, name):
        raise RuntimeError("getattr " + name)


class LyingSequence:
    """Reports `length` items but has only one."""

    def __init__(self, length):
        self.length = length

    def __len__(self):
        return self.length

    def __getitem__(self, i):
        if i >= 1:
            raise IndexError(i)
        return 1.0


class EmptiesItsList:
    def __init__(self):
        self.owner = []

    def __float__(self):
        self.owner.clear()
        return 1.0

    __index__ = __float__


class ShrinkingList:
    """Stands for a list of n numbers whose first item empties the list while it is being converted; a
    fresh list is made for every call."""

    def __init__(self, n):
        self.n = n

    def make(self):
        item = EmptiesItsList()
        item.owner.extend([item] + [1.0] * (self.n - 1))
        return item.owner


class DuckMatrix:
    """A matrix-like object (to_cols_array) and affine-like one (matrix3, translation) whose lists shrink."""

    def __init__(self, n):
        self.n = n

    def to_cols_array(self):
        return ShrinkingList(self.n).make()

    @property
    def matrix3(self):
        return DuckMatrix(9)

    @property
    def translation(self):
        return ShrinkingList(3).make()


ODD = [
    None, "abc", "", [], (), {}, b"", bytearray(b"\x80"), [1.0, "x", 3.0], 10**400, -(2**70), -1, math.nan,
    math.inf, object(), RaisesEverywhere(), LyingSequence(3), LyingSequence(2**62), ShrinkingList(2),
    ShrinkingList(3), ShrinkingList(4), ShrinkingList(9), ShrinkingList(16), (1.0, 2.0, 3.0), [[1, 2, 3]] * 3,
    DuckMatrix(9), DuckMatrix(16),
]


def attempt(fn, *args, **kwargs):
    args = [a.make() if isinstance(a, ShrinkingList) else a for a in args]
    kwargs = {k: a.make() if isinstance(a, ShrinkingList) else a for k, a in kwargs.items()}
    try:
        fn(*args, **kwargs)
    except (KeyboardInterrupt, SystemExit):
        raise
    except BaseException:  # the internal-failure exception derives from BaseException
        pass


def public_callables(cls):
    for name, attr in vars(cls).items():
        if name.startswith("__") and name not in ("__getnewargs_ex__", "__array__"):
            continue
        if callable(attr) or isinstance(attr, staticmethod):
            yield name


def receivers(cls):
    out = [v for v in vars(cls).values() if type(v) is cls]
    try:
        out.append(cls())
    except BaseException:
        pass
    return out[:2]


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_odd_arguments_never_crash(cls):
    objs = receivers(cls)
    for name in public_callables(cls):
        static = isinstance(inspect.getattr_static(cls, name), staticmethod)
        for fn in [getattr(cls, name)] if static else [getattr(r, name) for r in objs]:
            attempt(fn)
            for v in ODD:
                attempt(fn, v)
                attempt(fn, v, v)
                attempt(fn, v, v, v)
                attempt(fn, 1.0, v)
                attempt(fn, tarnwick.Vec3(1, 2, 3), v)
    for v in ODD:
        attempt(cls, v)
        attempt(cls, v, v, v, v)
        attempt(cls, __pickle_state__=v)
        for r in objs:
            for op in OPERATORS:
                if hasattr(r, op):
                    attempt(getattr(r, op), v)
            attempt(hash, r)
            attempt(repr, r)
            attempt(getattr, r, "__dict__")
