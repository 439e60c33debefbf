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


def text_literal_state(*lines):
    """A protocol-0 tuple of the given text-opcode lines (opcode byte included), padded to three items."""
    items = list(lines) + [b"F0"] * (3 - len(lines))
    return b"(" + b"".join(item + b"\n" for item in items) + b"t."


MAX_INT64 = "9223372036854775807"


@pytest.mark.parametrize(
    "literal",
    [
        "1e" + MAX_INT64,
        "0.0001e-" + MAX_INT64,
        "-0.0001e-" + MAX_INT64,
        "1e9223372036854775806",
        "1e9223372036854775808",
        "-1e" + MAX_INT64,
        "1e-9223372036854775808",
        "1e" + "9" * 40,
        "1e-" + "9" * 40,
        "1e+" + "0" * 40 + "308",
        "0e" + MAX_INT64,
        "1e999",
        "1.7976931348623157e308",
        "1.7976931348623158079e308",  # just below half an ulp above the largest double
        "1.79769313486231580794e308",  # just above it
        "2.4703282292062327e-324",  # just below half the smallest subnormal
        "2.4703282292062328e-324",
        "0." + "0" * 1000 + "1e" + MAX_INT64,
        "1" + "0" * 1000 + "e-" + MAX_INT64,
        "0." + "0" * 5000 + "15e5000",
        "9007199254740993." + "0" * 300 + "1",  # decided by the last of many digits
    ],
    ids=lambda literal: literal[:24],
)
def test_float_literals_round_like_python(literal):
    v = load(text_literal_state(b"F" + literal.encode()))
    assert same_bits(v, (float(literal), 0.0, 0.0)), (literal[:40], v)


INF = float("inf")


@pytest.mark.parametrize(
    "literal, expected",
    [
        ("9223372036854775807", 2.0**63),
        ("-9223372036854775808", -(2.0**63)),
        ("9223372036854775808", 2.0**63),
        ("-9223372036854775809", -(2.0**63)),
        ("9007199254740993", 9007199254740992.0),  # a tie between two doubles, to even
        ("18446744073709551616", 2.0**64),
        ("1" + "0" * 308, 1e308),
        ("1" + "0" * 4931, INF),  # the widest accepted text, beyond the double range
        ("-1" + "0" * 4931, -INF),
        ("-" + "0" * 6000 + "7", -7.0),  # leading zeros do not count towards the width limit
    ],
    ids=lambda x: x[:24] if isinstance(x, str) else None,
)
@pytest.mark.parametrize("opcode, suffix", [(b"I", b""), (b"L", b""), (b"L", b"L")])
def test_integer_literals_at_their_limits(literal, expected, opcode, suffix):
    v = load(text_literal_state(opcode + literal.encode() + suffix))
    assert same_bits(v, (expected, 0.0, 0.0))


def test_integer_literal_wider_than_the_limit_fails():
    msg = decode_error(text_literal_state(b"L1" + b"0" * 4932))
    assert msg == "eval error at offset 1: invalid value: integer wider than 16384 bits"


@pytest.mark.parametrize(
    "line, found",
    [
        (rb"S'\a\x41\101\'\\q'", "byte array"),
        (rb'S"dq"', "byte array"),
        (rb"Vx\u20ac\U0001f600\q" + b"\xe9", 'string "x\u20ac\U0001f600\\q\u00e9"'),
    ],
)
def test_quoted_text_literals(line, found):
    assert decode_error(text_literal_state(line)) == f"decoding error: invalid type: {found}, expected f64"


@pytest.mark.parametrize(
    "line", [b"F1e", b"F1e+", b"F--1", b"F0x10", rb"S'a\'", rb"S'a\x4g'", b"S'ab\"", rb"V\u004", rb"V\U00110000"]
)
def test_malformed_text_literals(line):
    msg = decode_error(text_literal_state(line))
    assert msg.startswith("eval error at offset 1: literal is invalid: "), msg


def test_large_states_read_the_same_whichever_way_they_were_written():
    """Float lists written in batches are read unboxed; Python's own pickler (memo puts, frames, other
    protocols, text floats in protocol 0) and values single precision cannot hold must read exactly as the
    boxed reading does."""
    import numpy as np

    from tarnwick import Pointcloud, SphereCollection, Sphere

    rng = np.random.default_rng(7)
    cloud = Pointcloud(rng.random((2500, 3)).tolist(), r_range=(0.0, 0.05), point_radius=0.01)
    spheres = SphereCollection()
    for c, r in zip(rng.random((2100, 3)).tolist(), rng.random(2100).tolist()):
        spheres.push(Sphere(center=c, radius=r))
    for obj in (cloud, spheres):
        cls = type(obj)
        state = obj.__getnewargs_ex__()[1]["__pickle_state__"]
        plain = pickle.loads(state)
        for proto in PROTOCOLS:
            again = cls(__pickle_state__=pickle.dumps(plain, protocol=proto))
            assert again.__getnewargs_ex__()[1]["__pickle_state__"] == state
    # Doubles that need rounding (0.1) make a list wide; each value then rounds as a lone value does.
    plain = pickle.loads(spheres.__getnewargs_ex__()[1]["__pickle_state__"])
    plain["x"] = [x + 0.1 for x in plain["x"]]
    wide = SphereCollection(__pickle_state__=pickle.dumps(plain, protocol=3))
    text = SphereCollection(__pickle_state__=pickle.dumps(plain, protocol=0))
    assert wide.__getnewargs_ex__() == text.__getnewargs_ex__()
    assert [s.center.x for s in (wide[0], wide[2099])] == [
        float(np.float32(plain["x"][0])), float(np.float32(plain["x"][2099]))]
