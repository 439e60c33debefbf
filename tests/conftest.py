import struct

import pytest


def bits(x):
    """The IEEE-754 bit pattern of a double, so tests can tell -0.0 from 0.0 and compare NaNs."""
    return struct.pack("<d", x)


def same_bits(a, b):
    return all(bits(x) == bits(y) for x, y in zip(a, b, strict=True))


@pytest.fixture
def add_note_supported():
    return hasattr(BaseException, "add_note")
