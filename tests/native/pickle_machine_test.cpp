// The pickle machine (stage 1 of state reading) against Python's own pickler as the oracle, its
// failure texts, and hostile inputs.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "check.hpp"
#include "persistence/pickle_document.hpp"
#include "pickle_test_support.hpp"

using pickle_test::from_hex;
using pickle_test::render;
using namespace std::string_literals;

namespace {

// pickle.dumps(V, protocol) for protocols 0..5, where
//   x = [1, 2]
//   V = [0, 1, -1, 255, 256, 65535, 65536, 2**31 - 1, -2**31, 2**31, 2**63 - 1, -2**63, 2**63,
//        -2**70, 10**30, 0.0, -0.0, 1.5, 0.1, 1e16, 1e-05, 5e-324, float('inf'), float('-inf'),
//        float('nan'), 'hé😀', 'it\'s', 'a"b\'c\n\\', '', b'\x00a\'\xff', b'', bytearray(b'ab'),
//        (), (1,), (1, 2, 3, 4), {'k': None, 2: [True, False]}, {1, 2, 3}, frozenset({7}), set(),
//        frozenset(), x, (x, x)]
const std::vector<std::string> kPlainData = {
    // protocol 0
    {
        "286c70300a49300a6149310a61492d310a61493235350a61493235360a614936353533350a614936353533360a614932"
        "3134373438333634370a61492d323134373438333634380a614c323134373438333634384c0a614c3932323333373230"
        "33363835343737353830374c0a614c2d393232333337323033363835343737353830384c0a614c393232333337323033"
        "363835343737353830384c0a614c2d313138303539313632303731373431313330333432344c0a614c31303030303030"
        "3030303030303030303030303030303030303030303030304c0a6146302e300a61462d302e300a6146312e350a614630"
        "2e310a614631652b31360a614631652d30350a614635652d3332340a6146696e660a61462d696e660a61466e616e0a61"
        "5668e95c5530303031663630300a70310a6156697427730a70320a615661226227635c75303030615c75303035630a70"
        "330a61560a70340a61635f636f646563730a656e636f64650a70350a28565c75303030306127ff0a70360a566c617469"
        "6e310a70370a7470380a5270390a61635f5f6275696c74696e5f5f0a62797465730a7031300a2874527031310a61635f"
        "5f6275696c74696e5f5f0a6279746561727261790a7031320a2867350a285661620a7031330a67370a747031340a5270"
        "31350a747031360a527031370a612874612849310a747031380a612849310a49320a49330a49340a747031390a612864"
        "7032300a566b0a7032310a4e7349320a286c7032320a4930310a614930300a617361635f5f6275696c74696e5f5f0a73"
        "65740a7032330a28286c7032340a49310a6149320a6149330a61747032350a527032360a61635f5f6275696c74696e5f"
        "5f0a66726f7a656e7365740a7032370a28286c7032380a49370a61747032390a527033300a616732330a28286c703331"
        "0a747033320a527033330a616732370a28286c7033340a747033350a527033360a61286c7033370a49310a6149320a61"
        "61286733370a6733370a747033380a612e"
    },
    // protocol 1
    {
        "5d7100284b004b014affffffff4bff4d00014dffff4a000001004affffff7f4a000000804c323134373438333634384c"
        "0a4c393232333337323033363835343737353830374c0a4c2d393232333337323033363835343737353830384c0a4c39"
        "3232333337323033363835343737353830384c0a4c2d313138303539313632303731373431313330333432344c0a4c31"
        "3030303030303030303030303030303030303030303030303030303030304c0a47000000000000000047800000000000"
        "0000473ff8000000000000473fb999999999999a474341c37937e08000473ee4f8b588e368f147000000000000000147"
        "7ff000000000000047fff0000000000000477ff8000000000000580700000068c3a9f09f988071015804000000697427"
        "737102580700000061226227630a5c710358000000007104635f636f646563730a656e636f64650a7105285805000000"
        "006127c3bf710658060000006c6174696e317107747108527109635f5f6275696c74696e5f5f0a62797465730a710a29"
        "52710b635f5f6275696c74696e5f5f0a6279746561727261790a710c2868052858020000006162710d680774710e5271"
        "0f74711052711129284b01747112284b014b024b034b047471137d71142858010000006b71154e4b025d711628493031"
        "0a4930300a6575635f5f6275696c74696e5f5f0a7365740a7117285d7118284b014b024b036574711952711a635f5f62"
        "75696c74696e5f5f0a66726f7a656e7365740a711b285d711c4b076174711d52711e6817285d711f747120527121681b"
        "285d71227471235271245d7125284b014b02652868256825747126652e"
    },
    // protocol 2
    {
        "80025d7100284b004b014affffffff4bff4d00014dffff4a000001004affffff7f4a000000808a0500000080008a08ff"
        "ffffffffffff7f8a0800000000000000808a090000000000000080008a090000000000000000c08a0d00000040eaed74"
        "46d09c2c9f0c470000000000000000478000000000000000473ff8000000000000473fb999999999999a474341c37937"
        "e08000473ee4f8b588e368f1470000000000000001477ff000000000000047fff0000000000000477ff8000000000000"
        "580700000068c3a9f09f988071015804000000697427737102580700000061226227630a5c710358000000007104635f"
        "636f646563730a656e636f64650a71055805000000006127c3bf710658060000006c6174696e31710786710852710963"
        "5f5f6275696c74696e5f5f0a62797465730a710a2952710b635f5f6275696c74696e5f5f0a6279746561727261790a71"
        "0c680558020000006162710d680786710e52710f857110527111294b01857112284b014b024b034b047471137d711428"
        "58010000006b71154e4b025d71162888896575635f5f6275696c74696e5f5f0a7365740a71175d7118284b014b024b03"
        "6585711952711a635f5f6275696c74696e5f5f0a66726f7a656e7365740a711b5d711c4b076185711d52711e68175d71"
        "1f857120527121681b5d71228571235271245d7125284b014b026568256825867126652e"
    },
    // protocol 3
    {
        "80035d7100284b004b014affffffff4bff4d00014dffff4a000001004affffff7f4a000000808a0500000080008a08ff"
        "ffffffffffff7f8a0800000000000000808a090000000000000080008a090000000000000000c08a0d00000040eaed74"
        "46d09c2c9f0c470000000000000000478000000000000000473ff8000000000000473fb999999999999a474341c37937"
        "e08000473ee4f8b588e368f1470000000000000001477ff000000000000047fff0000000000000477ff8000000000000"
        "580700000068c3a9f09f988071015804000000697427737102580700000061226227630a5c7103580000000071044304"
        "006127ff710543007106636275696c74696e730a6279746561727261790a710743026162710885710952710a294b0185"
        "710b284b014b024b034b0474710c7d710d2858010000006b710e4e4b025d710f2888896575636275696c74696e730a73"
        "65740a71105d7111284b014b024b0365857112527113636275696c74696e730a66726f7a656e7365740a71145d71154b"
        "076185711652711768105d711885711952711a68145d711b85711c52711d5d711e284b014b0265681e681e86711f652e"
    },
    // protocol 4
    {
        "8004954c010000000000005d94284b004b014affffffff4bff4d00014dffff4a000001004affffff7f4a000000808a05"
        "00000080008a08ffffffffffffff7f8a0800000000000000808a090000000000000080008a090000000000000000c08a"
        "0d00000040eaed7446d09c2c9f0c470000000000000000478000000000000000473ff8000000000000473fb999999999"
        "999a474341c37937e08000473ee4f8b588e368f1470000000000000001477ff000000000000047fff000000000000047"
        "7ff80000000000008c0768c3a9f09f9880948c0469742773948c0761226227630a5c948c00944304006127ff94430094"
        "8c086275696c74696e73948c09627974656172726179949394430261629485945294294b018594284b014b024b034b04"
        "74947d94288c016b944e4b025d9428888965758f94284b014b024b0390284b0791948f942891945d94284b014b026568"
        "1668168694652e"
    },
    // protocol 5
    {
        "80059536010000000000005d94284b004b014affffffff4bff4d00014dffff4a000001004affffff7f4a000000808a05"
        "00000080008a08ffffffffffffff7f8a0800000000000000808a090000000000000080008a090000000000000000c08a"
        "0d00000040eaed7446d09c2c9f0c470000000000000000478000000000000000473ff8000000000000473fb999999999"
        "999a474341c37937e08000473ee4f8b588e368f1470000000000000001477ff000000000000047fff000000000000047"
        "7ff80000000000008c0768c3a9f09f9880948c0469742773948c0761226227630a5c948c00944304006127ff94430094"
        "960200000000000000616294294b018594284b014b024b034b0474947d94288c016b944e4b025d9428888965758f9428"
        "4b014b024b0390284b0791948f942891945d94284b014b0265681168118694652e"
    },
};
// repr(V), with bytearray(b'ab') shown as b'ab' since bytearrays decode to byte strings.
const char* const kPlainDataRepr =
    R"py([0, 1, -1, 255, 256, 65535, 65536, 2147483647, -2147483648, 2147483648, 9223372036854775807, -9223372036854775808, 9223372036854775808, -1180591620717411303424, 1000000000000000000000000000000, 0.0, -0.0, 1.5, 0.1, 1e+16, 1e-05, 5e-324, inf, -inf, nan, 'hé😀', "it's", 'a"b\'c\n\\', '', b"\x00a'\xff", b'', b'ab', (), (1,), (1, 2, 3, 4), {'k': None, 2: [True, False]}, {1, 2, 3}, frozenset({7}), set(), frozenset(), [1, 2], ([1, 2], [1, 2])])py";

std::string eval_error(std::size_t offset, const std::string& text) {
  return "eval error at offset " + std::to_string(offset) + ": " + text;
}

void python_plain_data_in_every_protocol() {
  for (const std::string& hex : kPlainData) CHECK_STR(render(from_hex(hex)), kPlainDataRepr);
}

void python_batched_and_self_referencing_lists() {
  // pickle.dumps([None] * 1001, 2): one batch of 1000, then a batch of 1.
  const std::string batched = from_hex("80025d710028") + std::string(1000, 'N') + from_hex("65284e652e");
  std::string expected = "[";
  for (int i = 0; i < 1001; ++i) expected += i == 0 ? "None" : ", None";
  CHECK_STR(render(batched), expected + "]");

  // a = []; a.append(a); pickle.dumps(a, protocol) for protocols 0, 1, 2 and 4.
  for (const char* hex : {"286c70300a67300a612e", "5d71006800612e", "80025d71006800612e",
                          "80049506000000000000005d946800612e"}) {
    const std::string bytes = from_hex(hex);
    CHECK_STR(render(bytes), eval_error(bytes.size() - 1, "recursive structure found"));
  }
  // L = []; t = (L,); L.append(t); pickle.dumps(t, 0): the cycle runs through a tuple, and the
  // program pops a mark with POP.
  CHECK_STR(render(from_hex("28286c70300a2867300a7470310a61303067310a2e")),
            eval_error(20, "recursive structure found"));
}

// Hand-written programs for opcodes Python 3's pickler no longer emits; the expected text is
// repr(pickle._loads(data, encoding='bytes')) (the pure-Python unpickler; the C one gives the same
// except that it overflows on 1e999 and on memo ids this large).
void text_opcodes_and_rare_forms() {
  struct Case {
    std::string bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"S'a\\x41\\101\\n\\'q'\n."s, R"(b"aAA\n'q")"},
      {"S\"dq\"\n.", "b'dq'"},
      {"U\x02" "ab.", "b'ab'"},
      {"T\x02\x00\x00\x00" "ab."s, "b'ab'"},
      {"I01\n.", "True"},
      {"I00\n.", "False"},
      {"I-17\n.", "-17"},
      {"I+5\n.", "5"},
      {"L12L\n.", "12"},
      {"L-99999999999999999999999\n.", "-99999999999999999999999"},
      {"Vx\\u20ac\\U0001f600\\q\n.", R"('x€😀\\q')"},
      {"F1e999\n.", "inf"},
      {"F-1e-999\n.", "-0.0"},
      {"Fnan\n.", "nan"},
      {"F-inf\n.", "-inf"},
      {"(Vab\nVlatin1\ni_codecs\nencode\n.", "b'ab'"},
      {"(cbuiltins\nfrozenset\n]o.", "frozenset()"},
      {"\x80\x04\x8c\x08" "builtins\x8c\x03set\x93)}\x92.", "set()"},
      {"\x80\x02" "c__builtin__\nbytes\n(K\x01K\x02l\x85R.", R"(b'\x01\x02')"},
      {"\x80\x02" "c__builtin__\nbytearray\n)R.", "b''"},
      {"\x80\x02" "c_codecs\nencode\nX\x02\x00\x00\x00\xc3\xbfX\x07\x00\x00\x00Latin-1\x86R."s, R"(b'\xff')"},
      {"I7\np18446744073709551615\n0(g18446744073709551615\nl.", "[7]"},
      {"K\x07r\xff\xff\xff\xff" "0(j\xff\xff\xff\xffl.", "[7]"},
      {"(K\x01" "2t.", "(1, 1)"},
      {"\x80\x04\x8f(K\x01K\x02\x90.", "{1, 2}"},
      {"(K\x01K\x02" "d.", "{1: 2}"},
      {"]Nb.", "[]"},
      {"\x8a\x00."s, "0"},
      {"\x8b\x03\x00\x00\x00\xff\xff\x00."s, "65535"},
      {"\x80\x04\x95\x03\x00\x00\x00\x00\x00\x00\x00N\x94."s, "None"},
  };
  for (const Case& c : cases) CHECK_STR(render(c.bytes), c.expected);
}

void failure_texts() {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"", eval_error(0, "EOF while parsing")},
      {"\x80\x03J\x01", eval_error(4, "EOF while parsing")},
      {"\x80\x03N", eval_error(3, "EOF while parsing")},
      {"I12", eval_error(3, "EOF while parsing")},
      {"\x80\x03.", eval_error(2, "pickle stack underflow")},
      {"N(a.", eval_error(2, "pickle stack underflow")},  // APPEND may not reach below the mark
      {"]N(Ne.", eval_error(4, "invalid stack top, expected list, got None")},
      {"1.", eval_error(0, "pickle stack underflow")},
      {"(K\x01" "d.", eval_error(3, "pickle stack underflow")},
      {"T\xff\xff\xff\xff", eval_error(0, "negative length prefix")},
      {"\x8b\x00\x00\x00\x80"s, eval_error(0, "negative length prefix")},
      {"X\x01\x00\x00\x00\xff."s, eval_error(0, "string is not UTF-8 encoded")},
      {"\x8c\x03\xed\xa0\x80.", eval_error(0, "string is not UTF-8 encoded")},  // a surrogate
      {"cbuiltins\n\xff\n.", eval_error(0, "string is not UTF-8 encoded")},
      {"}Na.", eval_error(2, "invalid stack top, expected list, got dict")},
      {"]K\x01K\x02s.", eval_error(5, "invalid stack top, expected dict, got list")},
      {"K\x01)R.", eval_error(3, "invalid stack top, expected global, got int")},
      {"cbuiltins\nset\nK\x01R.", eval_error(16, "invalid stack top, expected tuple, got int")},
      {"K\x01\x8c\x03set\x93.", eval_error(7, "invalid stack top, expected str, got int")},
      {"}]Ns.", eval_error(3, "dict key or set item not hashable")},
      {"\x8f(}\x90.", eval_error(3, "dict key or set item not hashable")},
      {"(]\x91.", eval_error(2, "dict key or set item not hashable")},
      {"cbuiltins\nset\n.", eval_error(14, "unresolved global reference")},
      {"(cbuiltins\nset\nl.", eval_error(16, "unresolved global reference")},
      {"}cbuiltins\nset\nNs.", eval_error(16, "unresolved global reference")},
      {"cos\nsystem\n.", eval_error(0, "unsupported global: os.system")},
      {"\x8c\x02os\x8c\x06system\x93.", eval_error(12, "unsupported global: os.system")},
      {"(Vx\nios\nsystem\n.", eval_error(4, "unsupported global: os.system")},
      {"h\x05.", eval_error(0, "missing memo with id 5")},
      {"g4294967296\n.", eval_error(0, "missing memo with id 4294967296")},
      {"Iabc\n.", eval_error(0, "literal is invalid: abc")},
      {"I\n.", eval_error(0, "literal is invalid: ")},
      {"L12LL\n.", eval_error(0, "literal is invalid: 12LL")},
      {"F1.5x\n.", eval_error(0, "literal is invalid: 1.5x")},
      {"S'abc\n.", eval_error(0, "literal is invalid: 'abc")},
      {"S'a\\x4'\n.", eval_error(0, "literal is invalid: 'a\\x4'")},
      {"Vx\\u12\n.", eval_error(0, "literal is invalid: x\\u12")},
      {"V\\ud800\n.", eval_error(0, "literal is invalid: \\ud800")},
      {"g18446744073709551616\n.", eval_error(0, "literal is invalid: 18446744073709551616")},
      {"I\xff\n.", eval_error(0, "literal is invalid: \xef\xbf\xbd")},  // echoed as valid UTF-8
      {"N.N", eval_error(2, "trailing bytes found")},
      {"\x80\x02" "c_codecs\nencode\nX\x02\x00\x00\x00\xc4\x80X\x06\x00\x00\x00latin1\x86R."s,
       eval_error(37, "invalid value: code point U+0100 is not latin-1")},
      {"\x80\x02" "c_codecs\nencode\nX\x01\x00\x00\x00" "aX\x05\x00\x00\x00" "ascii\x86R."s,
       eval_error(35, "invalid value: unsupported encoding 'ascii'")},
      {"cbuiltins\nbytes\n(K\x01M\x00\x01l\x85R."s, eval_error(24, "invalid value: bytes must be in range(0, 256)")},
      {"cbuiltins\nset\nK\x01\x85R.", eval_error(17, "invalid value: unsupported arguments for builtins.set")},
      {"cbuiltins\nset\n)}\x8c\x01kNs\x92.", eval_error(21, "invalid value: keyword arguments are not supported")},
      {"]}\x8c\x01kNsb.", eval_error(7, "invalid value: object state is not supported")},
  };
  for (const Case& c : cases) CHECK_STR(render(c.bytes), c.expected);
}


void unsupported_opcodes_are_quoted() {
  struct Case {
    unsigned char byte;
    const char* quoted;
  };
  const Case cases[] = {
      {'P', "'P'"},  // PERSID
      {'Q', "'Q'"},  // BINPERSID
      {0x82, "'\\u{82}'"}, {0x83, "'\\u{83}'"}, {0x84, "'\\u{84}'"},  // EXT1, EXT2, EXT4
      {0x97, "'\\u{97}'"}, {0x98, "'\\u{98}'"},                       // out-of-band buffers
      {0x00, "'\\0'"}, {'\t', "'\\t'"}, {'\n', "'\\n'"}, {'\r', "'\\r'"}, {'\'', "'\\''"},
      {'\\', "'\\\\'"}, {0x1b, "'\\u{1b}'"}, {0x7f, "'\\u{7f}'"}, {0xad, "'\\u{ad}'"},
      {'"', "'\"'"}, {'z', "'z'"}, {0xa0, "'\\u{a0}'"}, {0xff, "'\xc3\xbf'"},
  };
  for (const Case& c : cases) {
    CHECK_STR(render("N"s + static_cast<char>(c.byte)), eval_error(1, std::string("unsupported opcode ") + c.quoted));
  }
}

std::string le64(std::uint64_t v) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// Length prefixes are checked against the bytes that remain before anything is allocated, and
// memo ids index a map, so none of these can make the decoder reserve memory.
void hostile_lengths_and_memo_ids() {
  const std::string eof_cases[] = {
      "\x8d"s + le64(std::uint64_t{1} << 63),  // BINUNICODE8
      "\x8e"s + le64(~std::uint64_t{0}),       // BINBYTES8
      "\x96"s + le64(~std::uint64_t{0} >> 1),  // BYTEARRAY8
      "\x95"s + le64(~std::uint64_t{0}) + "N.",  // FRAME
      "X\xff\xff\xff\xff" "abc."s,              // BINUNICODE
      "B\xff\xff\xff\xff" "abc."s,              // BINBYTES
      "T\xff\xff\xff\x7f" "abc."s,              // BINSTRING
      "\x8b\xff\xff\xff\x7f" "abc."s,           // LONG4
  };
  for (const std::string& bytes : eof_cases) CHECK_STR(render(bytes), eval_error(bytes.size(), "EOF while parsing"));
  CHECK_STR(render("\x95"s + le64(2) + "N."), "None");

  CHECK_STR(render("N\x94\x94h\x01."), "None");  // MEMOIZE numbers entries like Python's len(memo)
  CHECK_STR(render("Nr\xff\xff\xff\xff" "0j\xff\xff\xff\xff."), "None");
  CHECK_STR(render("Nr\xff\xff\xff\xff" "0j\xfe\xff\xff\xff."), eval_error(7, "missing memo with id 4294967294"));
}

// FLOAT literals of any length and exponent round once, to the nearest double, and out-of-range ones
// become inf or a signed zero; the expected texts are repr(float(literal)). No exponent or digit
// count here may overflow an intermediate integer.
void float_literals_at_extremes() {
  const std::string max_exponent = "9223372036854775807";  // the largest int64
  struct Case {
    std::string literal;
    const char* expected;
  };
  const Case cases[] = {
      {"1e" + max_exponent, "inf"},
      {"1e9223372036854775806", "inf"},
      {"1e9223372036854775808", "inf"},
      {"-1e" + max_exponent, "-inf"},
      {"1e-" + max_exponent, "0.0"},
      {"0.0001e-" + max_exponent, "0.0"},
      {"-0.0001e-" + max_exponent, "-0.0"},
      {"1e-9223372036854775808", "0.0"},
      {"1e99999999999999999999999999999999", "inf"},
      {"-1e-99999999999999999999999999999999", "-0.0"},
      {"1e+0000000000000000000000000000000308", "1e+308"},
      {"0e" + max_exponent, "0.0"},
      {"-0.0e-" + max_exponent, "-0.0"},
      // Leading zeros and long digit runs move the decimal point, however many there are.
      {"0." + std::string(399, '0') + "1e400", "1.0"},
      {"1" + std::string(400, '0') + "e-400", "1.0"},
      {"0." + std::string(1000, '0') + "1e" + max_exponent, "inf"},
      {"1" + std::string(1000, '0') + "e-" + max_exponent, "0.0"},
      {std::string(5000, '0') + "1.5", "1.5"},
      {"0." + std::string(5000, '0') + "15e5000", "0.15"},
      {std::string(800, '9') + "e-500", "1e+300"},
      // Either side of the largest double and of half the smallest subnormal.
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"1.7976931348623158079e308", "1.7976931348623157e+308"},
      {"1.79769313486231580794e308", "inf"},
      {"2.4703282292062327e-324", "0.0"},
      {"2.4703282292062328e-324", "5e-324"},
      {"-2.4e-324", "-0.0"},
      // Ties and near-ties at 2^53 + 1 are decided by every digit.
      {"9007199254740993", "9007199254740992.0"},
      {"9007199254740993." + std::string(300, '0') + "1", "9007199254740994.0"},
      {".5e1", "5.0"},
      {"5.e-1", "0.5"},
      {"1E5", "100000.0"},
  };
  for (const Case& c : cases) CHECK_STR(render("F" + c.literal + "\n."), c.expected);
  for (const char* bad : {"1e", "1e+", "e5", ".e1", "1e5e5", "1..5", "--1", "+-1", "1e--5", "1e 5", "0x10"}) {
    CHECK_STR(render("F"s + bad + "\n."), eval_error(0, "literal is invalid: "s + bad));
  }
}

// Every escape form of the STRING and UNICODE texts; expected texts are
// repr(pickle._loads(data, encoding='bytes')), except that a lone surrogate has no UTF-8 form.
void escaped_text_literals() {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {R"(S'\a\b\f\r\t\v\\\"')", R"(b'\x07\x08\x0c\r\t\x0b\\"')"},
      {R"(S"\'\x7e\xFF")", R"(b"'~\xff")"},
      {R"(S'\0\07\101\1012\777\8')", R"(b'\x00\x07AA2\xff\\8')"},  // octal takes up to 3 digits, keeps 8 bits
      {R"(S'\q\u0041')", R"(b'\\q\\u0041')"},  // unknown escapes keep their backslash
      {"S''", "b''"},
      {"S'a\\'", eval_error(0, "literal is invalid: 'a\\'")},
      {"S'a\\x4g'", eval_error(0, "literal is invalid: 'a\\x4g'")},
      {"S'\\x'", eval_error(0, "literal is invalid: '\\x'")},
      {"S'ab\"", eval_error(0, "literal is invalid: 'ab\"")},
      {"S'", eval_error(0, "literal is invalid: '")},
      {"S", eval_error(0, "literal is invalid: ")},
      {R"(V\u00e9\U0001F600\xff)", "'\xc3\xa9\xf0\x9f\x98\x80\\\\xff'"},
      // The largest code point (written out as UTF-8 by the render, where Python's repr escapes it).
      {R"(V\U0010ffff)", "'\xf4\x8f\xbf\xbf'"},
      {"V\xe9", "'\xc3\xa9'"},  // bytes are Latin-1
      {"Va\\", R"('a\\')"},
      {R"(V\\u0041)", R"('\\\\u0041')"},  // the first backslash escapes nothing, so \u is plain text
      {"V", "''"},
      {R"(V\U00110000)", eval_error(0, R"(literal is invalid: \U00110000)")},
      {R"(V\udfff)", eval_error(0, R"(literal is invalid: \udfff)")},
      {R"(V\u004)", eval_error(0, R"(literal is invalid: \u004)")},
      {R"(V\U0001F60)", eval_error(0, R"(literal is invalid: \U0001F60)")},
      {R"(V\u004g)", eval_error(0, R"(literal is invalid: \u004g)")},
  };
  for (const Case& c : cases) CHECK_STR(render(c.bytes + "\n."), c.expected);
}

// INT and LONG texts either side of the 64-bit range.
void integer_literals_at_the_int64_limits() {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"I9223372036854775807", "9223372036854775807"},
      {"I-9223372036854775808", "-9223372036854775808"},
      {"I9223372036854775808", "9223372036854775808"},
      {"I-9223372036854775809", "-9223372036854775809"},
      {"L18446744073709551616L", "18446744073709551616"},
      {"L-18446744073709551616", "-18446744073709551616"},
      {"I+0", "0"},
      {"I-0", "0"},
      {"I000", "0"},
      // Leading zeros do not count towards the width limit.
      {"L" + std::string(6000, '0') + "7L", "7"},
      {"L-" + std::string(6000, '0') + "L", "0"},
      {"L", eval_error(0, "literal is invalid: ")},
      {"LL", eval_error(0, "literal is invalid: L")},
      {"L-L", eval_error(0, "literal is invalid: -L")},
      {"I--1", eval_error(0, "literal is invalid: --1")},
  };
  for (const Case& c : cases) CHECK_STR(render(c.bytes + "\n."), c.expected);
}

// Integers are kept exactly up to 16384 bits; decimal literals of that size round-trip.
void integer_width_limit() {
  const std::string widest = "1" + std::string(4931, '0');  // 10^4931 < 2^16383
  CHECK_STR(render("L" + widest + "L\n."), widest);
  CHECK_STR(render("L-" + widest + "\n."), "-" + widest);
  CHECK_STR(render("L1" + std::string(4932, '0') + "\n."), eval_error(0, "invalid value: integer wider than 16384 bits"));
  const std::string long4 = "\x8b\x01\x08\x00\x00"s;  // LONG4 with 2049 bytes
  CHECK_STR(render(long4 + std::string(2048, '\0') + "\x01."), eval_error(0, "invalid value: integer wider than 16384 bits"));
  // Redundant sign bytes do not count: this is -1.
  CHECK_STR(render(long4 + std::string(2049, '\xff') + "."), "-1");
}

void every_prefix_of_a_valid_state_fails_with_eof() {
  for (const std::string& hex : kPlainData) {
    const std::string bytes = from_hex(hex);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      CHECK_STR(render(bytes.substr(0, n)), eval_error(n, "EOF while parsing"));
    }
  }
}

// Lists filled by batches of BINFLOAT are kept unboxed; every way a program can use such a list must
// read exactly as if each value had been boxed.
std::string binfloat(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  std::string out = "G";
  for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xFF);
  return out;
}

// Unboxed values come back bit for bit: -0.0, NaN payloads single precision cannot hold, subnormals of
// both widths, and doubles beyond the float range (which widen the list rather than round).
void unboxed_values_keep_their_bits() {
  const std::uint64_t bits[] = {0x8000000000000000ull, 0x7ff8000000000000ull, 0xfff8000020000000ull,
                                0x7ff8000000000001ull, 0x36a0000000000000ull, 0x0000000000000001ull,
                                0x47efffffe0000000ull, 0x47efffffe0000001ull, 0x7ff0000000000000ull};
  for (std::size_t widen_at = 0; widen_at <= std::size(bits); ++widen_at) {
    tarnwick::persistence::PackedReals values;
    std::vector<std::uint64_t> pushed;
    for (std::size_t i = 0; i < std::size(bits); ++i) {
      // 0.5 first keeps the list narrow up to the value under test.
      const std::uint64_t b = i < widen_at ? 0x3fe0000000000000ull : bits[i];
      double v;
      std::memcpy(&v, &b, sizeof v);
      values.push(v);
      pushed.push_back(b);
    }
    for (std::size_t i = 0; i < pushed.size(); ++i) {
      const double v = values.at(i);
      std::uint64_t b;
      std::memcpy(&b, &v, sizeof b);
      CHECK_EQ(b, pushed[i]);
    }
  }
}

void unboxed_float_lists_read_like_boxed_ones() {
  // pickle.dumps([x, x, V, [2.0] * 3], 3) with x = [1.5, 2.5] and V = [1.5, -0.0, 0.1, inf, 1e300,
  // 5e-324, 1e-45, 3.4028234663852886e38]: memo-shared lists, values single precision holds exactly
  // (the float maximum, the smallest float subnormal) and values that widen the list.
  CHECK_STR(render(from_hex("80035d7100285d710128473ff80000000000004740040000000000006568015d710228473ff800000000"
                            "0000478000000000000000473fb999999999999a477ff0000000000000477e37e43c8800759c47000000"
                            "0000000001473696d601ad376ab94747efffffe0000000655d71032847400000000000000047400000"
                            "000000000047400000000000000065652e")),
            "[[1.5, 2.5], [1.5, 2.5], [1.5, -0.0, 0.1, inf, 1e+300, 5e-324, 1e-45, 3.4028234663852886e+38], "
            "[2.0, 2.0, 2.0]]");
  // pickle.dumps([{1.5, 2.5}, frozenset({0.5})], 3): set() called on an unboxed list.
  CHECK_STR(render(from_hex("80035d710028636275696c74696e730a7365740a71015d710228473ff8000000000000474004000000"
                            "00000065857103527104636275696c74696e730a66726f7a656e7365740a71055d7106473fe00000"
                            "0000000061857107527108652e")),
            "[{1.5, 2.5}, frozenset({0.5})]");
  // pickle.dumps([1.5, 2, 2.5], 3): a batch that is not floats only.
  CHECK_STR(render(from_hex("80035d710028473ff80000000000004b02474004000000000000652e")), "[1.5, 2, 2.5]");

  // Three batches as the state writer and Python's pickler cut them, the last value widening the list
  // after 2500 narrow ones; then the same list with an APPEND after its batches, and with an empty batch.
  std::string batches = "\x80\x03](";
  std::string expected = "[";
  for (int i = 0; i < 2501; ++i) {
    const double v = i < 2500 ? i + 0.25 : 0.1;
    batches += binfloat(v);
    if (i % 1000 == 999) batches += "e(";
    expected += (i == 0 ? "" : ", ") + (i < 2500 ? std::to_string(i) + ".25" : "0.1"s);
  }
  batches += "e";
  CHECK_STR(render(batches + "."), expected + "]");
  CHECK_STR(render(batches + "K\x05" "a."), expected + ", 5]");
  CHECK_STR(render(batches + "(e."), expected + "]");
  CHECK_STR(render("](" + binfloat(0.5) + "eK\x01" "a(" + binfloat(0.25) + "e."), "[0.5, 1, 0.25]");

  // Cut anywhere, a batch fails as the boxed reading does: EOF where the bytes end.
  const std::string program = "\x80\x03](" + binfloat(0.5) + binfloat(0.1) + "e(" + binfloat(2.0) + "e.";
  for (std::size_t n = 0; n < program.size(); ++n) {
    CHECK_STR(render(program.substr(0, n)), eval_error(n, "EOF while parsing"));
  }
  // A batch whose list is not on top, or not a list.
  CHECK_STR(render("(" + binfloat(0.5) + "e."), eval_error(10, "pickle stack underflow"));
  CHECK_STR(render(")(" + binfloat(0.5) + "e."), eval_error(11, "invalid stack top, expected list, got tuple"));
  // The depth limit counts an unboxed list like any other.
  CHECK_STR(render(std::string(4096, ']') + "(" + binfloat(0.5) + "e" + std::string(4095, 'a') + ".").substr(0, 4),
            "[[[[");
  CHECK_STR(render(std::string(4097, ']') + "(" + binfloat(0.5) + "e" + std::string(4096, 'a') + "."),
            eval_error(8204, "invalid value: nesting deeper than 4096 levels"));
}

std::string nested_lists(std::size_t depth) {
  return std::string(depth, ']') + std::string(depth - 1, 'a') + ".";
}

void nesting_depth_is_limited_without_recursion() {
  CHECK_STR(render(nested_lists(4096)).substr(0, 4), "[[[[");
  CHECK_STR(render(nested_lists(4097)), eval_error(8193, "invalid value: nesting deeper than 4096 levels"));
  CHECK_STR(render(nested_lists(100000)), eval_error(199999, "invalid value: nesting deeper than 4096 levels"));
  CHECK_STR(render("N" + std::string(100000, '\x85') + "."), eval_error(100001, "invalid value: nesting deeper than 4096 levels"));
}

void shared_reference_expansion_is_bounded() {
  const std::string too_much = "invalid value: shared references expand the data too much";
  // Each level is a list holding the previous one twice: 2^40 values from 400 bytes.
  std::string bomb = "]";
  for (int level = 0; level < 40; ++level) bomb += "q\x00" "0(h\x00h\x00l"s;
  CHECK_STR(render(bomb + "."), eval_error(bomb.size(), too_much));

  // set(L) copies L, so calling it again and again on one memoized list of 1000 items would
  // multiply memory while the result is discarded by POP.
  std::string copies = "(" + std::string(1000, 'N') + "lq\x00" "0cbuiltins\nset\nq\x01" "0"s;
  const std::size_t first_call = copies.size();
  for (int call = 0; call < 100; ++call) copies += "h\x01h\x00\x85R0"s;
  // The budget for this small input is 2^16 copied items: the 66th call exceeds it.
  CHECK_STR(render(copies + "N."), eval_error(first_call + 65 * 7 + 5, too_much));
}

// Corrupting any byte of real states must give a value or a description, never a fault (the
// sanitizer build turns out-of-bounds access into a failure).
void corrupted_states_never_fault() {
  const unsigned char replacements[] = {0x00, 0xff, '(', '.', 'N', 0x80};
  for (const std::string& hex : {kPlainData[0], kPlainData[4]}) {
    const std::string bytes = from_hex(hex);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      for (unsigned char r : replacements) {
        std::string mutated = bytes;
        mutated[i] = static_cast<char>(r);
        CHECK(!render(mutated).empty());
      }
    }
  }
}

}  // namespace

int main() {
  python_plain_data_in_every_protocol();
  python_batched_and_self_referencing_lists();
  text_opcodes_and_rare_forms();
  failure_texts();
  unsupported_opcodes_are_quoted();
  hostile_lengths_and_memo_ids();
  float_literals_at_extremes();
  escaped_text_literals();
  integer_literals_at_the_int64_limits();
  integer_width_limit();
  every_prefix_of_a_valid_state_fails_with_eof();
  nesting_depth_is_limited_without_recursion();
  unboxed_values_keep_their_bits();
  unboxed_float_lists_read_like_boxed_ones();
  shared_reference_expansion_is_bounded();
  corrupted_states_never_fault();
  CHECK_MAIN_RETURN();
}
