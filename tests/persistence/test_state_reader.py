"""The pickle state reader, seen through the value classes, with Python's own pickle as the oracle."""
import pickle
import struct

import pytest

from tarnwick import Vec2, Vec3, Vec4
from tests.helpers import same_bits

PROTOCOLS = range(0, pickle.HIGHEST_PROTOCOL + 1)


def load(state, cls=Vec3):
    return cls(__pickle_state__=state)


def decode_error(state, cls=Vec3):
    with pytest.raises(ValueError) as e:
        load(state, cls)
    msg = str(e.value)
    assert msg.startswith("pickle decode failed: ")
    return msg[len("pickle decode failed: "):]


@pytest.mark.parametrize("proto", PROTOCOLS)
@pytest.mark.parametrize(
    "data, expected",
    [
        ([1, 2, 3], (1, 2, 3)),
        ((1.5, -2.0, 3), (1.5, -2.0, 3)),
        ([10**20, -(2**63), 2**64], (1e20, -(2.0**63), 2.0**64)),
        ([0.1, float("inf"), -0.0, 9.0], (0.1, float("inf"), -0.0)),  # extra elements are ignored
        ({1.0, 2.0, 3.0}, (1, 2, 3)),
        (frozenset({4.0, 5.0, 6.0}), (4, 5, 6)),
        ([True, 2, 3], None),
    ],
)
def test_plain_data_from_python_pickler(proto, data, expected):
    state = pickle.dumps(data, protocol=proto)
    if expected is None:
        assert decode_error(state).startswith("decoding error: invalid type: boolean `true`, expected f64")
        return
    v = load(state)
    if isinstance(data, (set, frozenset)):
        assert sorted(v) == sorted(expected)
    else:
        assert same_bits(v, expected)


def test_our_states_are_plain_data_for_python():
    for cls, n in ((Vec2, 2), (Vec3, 3), (Vec4, 4)):
        v = cls(*[float(i) + 0.5 for i in range(n)])
        state = v.__getnewargs_ex__()[1]["__pickle_state__"]
        assert len(state) == 5 + 9 * n
        assert pickle.loads(state) == tuple(float(i) + 0.5 for i in range(n))
        assert pickle.loads(pickle.dumps(v)) == v
    assert len(Vec2().__getnewargs_ex__()[1]["__pickle_state__"]) == 23
    assert len(Vec4().__getnewargs_ex__()[1]["__pickle_state__"]) == 41


@pytest.mark.parametrize(
    "state, tail",
    [
        (pickle.dumps([1, 2], protocol=3), "decoding error: invalid length 2, expected a sequence of 3 f64 values"),
        (pickle.dumps({"x": 1}, protocol=3), "decoding error: invalid type: map, expected a sequence of 3 f64 values"),
        (pickle.dumps(None, protocol=2), "decoding error: invalid type: unit value, expected a sequence of 3 f64 values"),
        (pickle.dumps(5, protocol=2), "decoding error: invalid type: integer `5`, expected a sequence of 3 f64 values"),
        (pickle.dumps([1.0, "a", 2.0], protocol=4), 'decoding error: invalid type: string "a", expected f64'),
        (pickle.dumps([1.0, b"a", 2.0], protocol=4), "decoding error: invalid type: byte array, expected f64"),
        (pickle.dumps([1.0, [2.0], 2.0], protocol=4), "decoding error: invalid type: sequence, expected f64"),
    ],
)
def test_mapping_failures(state, tail):
    assert decode_error(state) == tail


def test_vec2_expectation_text():
    assert decode_error(pickle.dumps([1.0], protocol=3), Vec2) == (
        "decoding error: invalid length 1, expected a sequence of 2 f64 values")


def good_state():
    return Vec3(1, 2, 3).__getnewargs_ex__()[1]["__pickle_state__"]


def test_empty_and_truncated_states():
    msg = decode_error(b"")
    assert msg.startswith("eval error at offset ") and msg.endswith("EOF while parsing")
    state = good_state()
    for cut in range(1, len(state)):
        msg = decode_error(state[:cut])
        assert msg.startswith("eval error at offset "), (cut, msg)


def test_trailing_bytes():
    state = good_state()
    assert decode_error(state + b"\x00") == f"eval error at offset {len(state)}: trailing bytes found"
    assert decode_error(pickle.dumps([1, 2, 3], protocol=4) + b".").endswith("trailing bytes found")


@pytest.mark.parametrize(
    "state, text",
    [
        (b"\x80\x03\xff", "unsupported opcode '\u00ff'"),
        (b"\x80\x03\x01", "unsupported opcode '\\u{1}'"),
        (b"\x80\x03P0\n.", "unsupported opcode 'P'"),
        (b"\x80\x03\x82\x01.", "unsupported opcode '\\u{82}'"),
        (b"\x80\x03a.", "pickle stack underflow"),
        (b"\x80\x03T\x00\x00\x00\x80.", "negative length prefix"),
        (b"\x80\x03X\x02\x00\x00\x00\xff\xfe.", "string is not UTF-8 encoded"),
        (b"\x80\x03h\x07.", "missing memo with id 7"),
        (b"\x80\x03cos\nsystem\n.", "unsupported global: os.system"),
        (b"\x80\x03cbuiltins\nset\n.", "unresolved global reference"),
        (b"\x80\x03]q\x00h\x00a.", "recursive structure found"),
        (b"\x80\x03}]K\x01s.", "dict key or set item not hashable"),
        (b"\x80\x03I12x\n.", "literal is invalid: 12x"),
        (b"\x80\x03K\x01K\x02a.", "invalid stack top, expected list"),
    ],
)
def test_stage_one_failures(state, text):
    msg = decode_error(state)
    assert msg.startswith("eval error at offset ") and text in msg, msg


def test_hostile_length_prefixes_do_not_allocate():
    # an 8-byte length prefix claiming an exabyte, a 4-byte one claiming 2 GiB, huge memo ids
    for state in (
        b"\x80\x04\x8e" + struct.pack("<Q", 2**60) + b"ab.",
        b"\x80\x03B" + struct.pack("<i", 2**31 - 1) + b"ab.",
        b"\x80\x03\x8b" + struct.pack("<i", 2**31 - 1) + b"\x01.",
        b"\x80\x03K\x01r\xff\xff\xff\xff0j\xff\xff\xff\xff.",
    ):
        decode_error(state)


def test_deep_nesting_is_refused_without_recursion():
    depth = 100_000
    state = b"\x80\x03" + b"]" * depth + b"a" * (depth - 1) + b"."
    assert decode_error(state).startswith("eval error at offset ")


def test_states_written_with_memo_and_frames_load():
    shared = [1.0, 2.0, 3.0]
    state = pickle.dumps([shared, shared][0], protocol=4)  # FRAME and MEMOIZE
    assert load(state) == Vec3(1, 2, 3)
    nested = pickle.dumps(([1.0, 2.0, 3.0],)[0], protocol=5)
    assert load(nested) == Vec3(1, 2, 3)
