"""State bytes of plain data, written opcode by opcode from the state format: an oracle independent of the
native writer. Records are EMPTY_DICT MARK (key value)* SETITEMS, lists EMPTY_LIST [MARK items APPENDS],
tuples MARK items TUPLE, floats BINFLOAT, ints BININT, None NONE, keys BINUNICODE (lists of at most 1000
items, records of at most 1000 fields)."""
import struct


def _emit(v):
    if v is None:
        return b"N"
    if isinstance(v, float):
        return b"G" + struct.pack(">d", v)
    if isinstance(v, int):
        return b"J" + struct.pack("<i", v)
    if isinstance(v, str):
        return b"X" + struct.pack("<I", len(v)) + v.encode()
    if isinstance(v, tuple):
        return b"(" + b"".join(map(_emit, v)) + b"t"
    if isinstance(v, list):
        assert len(v) <= 1000
        return b"]" + (b"(" + b"".join(map(_emit, v)) + b"e" if v else b"")
    if isinstance(v, dict):
        return b"}(" + b"".join(_emit(k) + _emit(x) for k, x in v.items()) + b"u"
    raise TypeError(v)


def plain_state(value):
    return b"\x80\x03" + _emit(value) + b"."


def state_of(obj):
    return obj.__getnewargs_ex__()[1]["__pickle_state__"]
