"""Helpers shared by the test suites."""
import pickle
import struct

import numpy as np

# Interpreters without exception notes (before 3.11) attach none.
HAS_NOTES = hasattr(BaseException, "add_note")


def notes(exc):
    return getattr(exc, "__notes__", [])


def f32(x):
    """The double nearest to the single-precision value nearest to x."""
    return float(np.float32(x))


def state_of(obj):
    """The plain data of an object's pickle state."""
    return pickle.loads(obj.__getnewargs_ex__()[1]["__pickle_state__"])


def bits(x):
    """The IEEE-754 bit pattern of a double, so tests can tell -0.0 from 0.0 and compare NaNs."""
    return struct.pack("<d", x)


def same_bits(a, b):
    a, b = list(a), list(b)
    return len(a) == len(b) and all(bits(x) == bits(y) for x, y in zip(a, b))


def siphash13_words(values):
    """An independent model of the value hash: SipHash-1-3, zero key, over little-endian words."""
    mask = (1 << 64) - 1

    def rotl(x, b):
        return ((x << b) | (x >> (64 - b))) & mask

    v0, v1, v2, v3 = 0x736F6D6570736575, 0x646F72616E646F6D, 0x6C7967656E657261, 0x7465646279746573

    def sipround():
        nonlocal v0, v1, v2, v3
        v0 = (v0 + v1) & mask; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32)
        v2 = (v2 + v3) & mask; v3 = rotl(v3, 16); v3 ^= v2
        v0 = (v0 + v3) & mask; v3 = rotl(v3, 21); v3 ^= v0
        v2 = (v2 + v1) & mask; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32)

    data = b"".join(struct.pack("<d", x) for x in values)
    for i in range(0, len(data) - len(data) % 8, 8):
        m = int.from_bytes(data[i:i + 8], "little")
        v3 ^= m
        sipround()
        v0 ^= m
    tail = data[len(data) - len(data) % 8:]
    b = ((len(data) & 0xFF) << 56) | int.from_bytes(tail, "little")
    v3 ^= b
    sipround()
    v0 ^= b
    v2 ^= 0xFF
    for _ in range(3):
        sipround()
    h = v0 ^ v1 ^ v2 ^ v3
    if h >= 1 << 63:
        h -= 1 << 64
    return -2 if h == -1 else h


class Reflected:
    """Answers every reflected operator, so a NotImplemented from the left operand shows up as its result."""

    def __radd__(self, other):
        return "radd"

    def __rsub__(self, other):
        return "rsub"

    def __rtruediv__(self, other):
        return "rtruediv"

    def __rmul__(self, other):
        return "rmul"
