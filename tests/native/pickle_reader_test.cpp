// Mapping decoded states onto records: acceptance rules, failure texts and the fast path.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "check.hpp"
#include "persistence/state_writer.hpp"
#include "pickle_test_support.hpp"

using namespace tarnwick::persistence;
using namespace std::string_literals;
using pickle_test::from_hex;

namespace {

// Infinity as a double, used both as an expected result and as a value written into states.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Turns the optional failure text from decode_state into one string, so every check can compare
// against "ok" or an exact message.
std::string outcome(const std::optional<std::string>& failure) { return failure ? *failure : "ok"; }

// A state holding one top-level value, written through `write`.
template <class Write>
std::string state_of(Write write) {
  // A fresh writer for each state; whatever `write` adds becomes the one top-level value that
  // finish() returns.
  StateWriter w;
  write(w);
  return w.finish();
}

// Decodes `bytes` and reads the root as exactly three f64 values into `out`, returning "ok" or the
// failure text.
std::string vec3_outcome(const std::string& bytes, double* out) {
  return outcome(decode_state(bytes, [&](Node root) { read_f64_tuple(root, 3, "a sequence of 3 f64 values", out); }));
}

void vec3_states() {
  // pickle.dumps([1, 2, 3], protocol) for protocols 0..4: integers are accepted as floats.
  for (const char* hex : {"286c70300a49310a6149320a6149330a612e", "5d7100284b014b024b03652e",
                          "80025d7100284b014b024b03652e", "80035d7100284b014b024b03652e",
                          "8004950b000000000000005d94284b014b024b03652e"}) {
    // The buffer is reset on each pass so an earlier protocol's result cannot make a later one
    // pass.
    double v[3] = {};
    CHECK_STR(vec3_outcome(from_hex(hex), v), "ok");
    // Pickled ints 1, 2 and 3 must widen to the doubles 1.0, 2.0 and 3.0 in order.
    CHECK(v[0] == 1 && v[1] == 2 && v[2] == 3);
  }
  struct Case {
    const char* python;
    const char* hex;
    const char* expected;
  };
  // Tuples, sets and lists all count as sequences. Wrong lengths, element types and non-sequence
  // roots each give their own error text, and empty input fails while parsing, before any reading.
  const Case cases[] = {
      {"(1.0, 2.0, 3.0)", "8003473ff00000000000004740000000000000004740080000000000008771002e", "ok"},
      {"{1, 2, 3}", "8003636275696c74696e730a7365740a71005d7101284b014b024b03658571025271032e", "ok"},
      {"[1, 2]", "80035d7100284b014b02652e",
       "decoding error: invalid length 2, expected a sequence of 3 f64 values"},
      {"[1, 'x', 3]", "80035d7100284b0158010000007871014b03652e",
       "decoding error: invalid type: string \"x\", expected f64"},
      {"'abc'", "8003580300000061626371002e",
       "decoding error: invalid type: string \"abc\", expected a sequence of 3 f64 values"},
      {"{1: 2}", "80037d71004b014b02732e", "decoding error: invalid type: map, expected a sequence of 3 f64 values"},
      {"", "", "eval error at offset 0: EOF while parsing"},
  };
  for (const Case& c : cases) {
    // Each case decodes into fresh storage; only the outcome text is compared.
    double v[3] = {};
    CHECK_STR(vec3_outcome(from_hex(c.hex), v), c.expected);
  }
  const double xyz[] = {1, 2, 3};
  double v[3] = {};
  // One extra STOP-free byte after a complete state is reported at its own offset. The three-value
  // encoding occupies bytes 0 through 31, so the stray 'N' sits at offset 32.
  CHECK_STR(vec3_outcome(encode_f64_tuple(xyz, 3) + "N", v), "eval error at offset 32: trailing bytes found");
  // Elements beyond the arity are ignored.
  const double xyzw[] = {4, 5, 6, 7};
  // A four-value tuple read with arity 3 still succeeds and fills only v[0..2], so 7 is never
  // stored.
  CHECK_STR(vec3_outcome(encode_f64_tuple(xyzw, 4), v), "ok");
  CHECK(v[0] == 4 && v[2] == 6);
}

constexpr std::string_view kSphereFields[] = {"center", "radius"};
// The layout pairs the name used when the root is not a sequence or map with the text used for
// length errors. The callback's field index is the position in kSphereFields, so 0 is center and 1
// is radius.
constexpr RecordLayout kSphere{"Sphere", "struct Sphere with 2 elements", kSphereFields};

struct Sphere {
  float center[3] = {};
  float radius = 0;
  // The name of each field is appended as it is visited, so a test can see that map entries are
  // handled in the order the state lists them.
  std::string order;  // fields in the order they were met
};

std::string sphere_outcome(const std::string& bytes, Sphere& s) {
  return outcome(decode_state(bytes, [&](Node root) {
    read_record(root, kSphere, [&](std::size_t field, Node value) {
      // This runs once per recognised field; unknown keys never reach the callback.
      s.order += std::string(kSphereFields[field]) + " ";
      if (field == 0) {
        read_f32_tuple(value, 3, "a sequence of 3 f32 values", s.center);
      } else {
        s.radius = read_f32(value);
      }
    });
  }));
}

// Writes a three-element tuple of doubles; the record tests use it for both center and
// half_extents.
void write_point(StateWriter& w, double x, double y, double z) {
  w.begin_tuple();
  w.f64(x);
  w.f64(y);
  w.f64(z);
  w.end_tuple();
}

void sphere_records() {
  // A record written by StateWriter with string keys in declaration order, the form the writer
  // produces.
  const std::string written = state_of([](StateWriter& w) {
    w.begin_record();
    w.key("center");
    write_point(w, 1, 2, 3);
    w.key("radius");
    w.f32(0.1f);
    w.end_record();
  });
  Sphere s;
  // The radius is written as f32 0.1f and read back through read_f32, so it compares exactly equal
  // to 0.1f.
  CHECK_STR(sphere_outcome(written, s), "ok");
  CHECK(s.center[0] == 1 && s.center[1] == 2 && s.center[2] == 3 && s.radius == 0.1f);

  // pickle.dumps(((1.0, 2.0, 3.0), 0.5), 3): the sequence form.
  s = {};
  CHECK_STR(sphere_outcome(from_hex("8003473ff0000000000000474000000000000000474008000000000000877100473fe0000000000000"
                                    "8671012e"), s), "ok");
  // A two-element tuple is accepted in place of a record, with positions taken as fields 0 and 1.
  CHECK(s.center[2] == 3 && s.radius == 0.5f);
  // pickle.dumps({b'radius': 1, b'center': [1, 2, 3]}, 3): byte-string keys, any order.
  s = {};
  CHECK_STR(sphere_outcome(from_hex("80037d710028430672616469757371014b01430663656e74657271025d7103284b014b024b0365752e"), s),
            "ok");
  // Map entries are visited in the order written, radius first, not in layout order.
  CHECK_STR(s.order, "radius center ");
  CHECK(s.radius == 1 && s.center[1] == 2);
  // pickle.dumps({'center': (1.0, 2.0, 3.0), 'radius': 0.5, 'extra': [1]}, 3): unknown keys are skipped.
  s = {};
  CHECK_STR(sphere_outcome(from_hex("80037d710028580600000063656e7465727101473ff000000000000047400000000000000047400800"
                                    "000000000087710258060000007261646975737103473fe00000000000005805000000657874726171"
                                    "045d71054b0161752e"), s), "ok");
  // The 'extra' key with its list value is skipped without a failure.
  CHECK(s.radius == 0.5f);

  struct Case {
    std::string bytes;
    const char* expected;
  };
  // Each failure case uses a fresh Sphere, because a partly read record may have written some
  // fields before failing.
  const Case failures[] = {
      // pickle.dumps({'center': (1.0, 2.0, 3.0)}, 3)
      {from_hex("80037d7100580600000063656e7465727101473ff0000000000000474000000000000000474008000000000000877102732e"),
       "decoding error: missing field `radius`"},
      // pickle.dumps({1: 2}, 3)
      {from_hex("80037d71004b014b02732e"), "decoding error: invalid type: integer `1`, expected field identifier"},
      {state_of([](StateWriter& w) {
         // The same key twice is rejected even though both values are valid.
         w.begin_record();
         w.key("center");
         write_point(w, 1, 2, 3);
         w.key("center");
         write_point(w, 1, 2, 3);
         w.end_record();
       }),
       "decoding error: duplicate field `center`"},
      // Entries are checked in order: a bad value is reported before the missing field.
      {state_of([](StateWriter& w) {
         // The bad value for center fails inside the callback, so decoding stops before the check
         // for the absent radius.
         w.begin_record();
         w.key("center");
         w.u32(5);
         w.end_record();
       }),
       "decoding error: invalid type: integer `5`, expected a sequence of 3 f32 values"},
      {state_of([](StateWriter& w) {
         // A list with one element is a sequence of the wrong length, so the message uses the
         // layout's "with 2 elements" text. Non-sequence roots such as None or a float use the
         // bare "struct Sphere" text.
         w.begin_list();
         write_point(w, 1, 2, 3);
         w.end_list();
       }),
       "decoding error: invalid length 1, expected struct Sphere with 2 elements"},
      {state_of([](StateWriter& w) { w.none(); }), "decoding error: invalid type: unit value, expected struct Sphere"},
      {state_of([](StateWriter& w) { w.f64(2); }),
       "decoding error: invalid type: floating point `2.0`, expected struct Sphere"},
  };
  // Only the message matters here; the partly filled Sphere is discarded.
  for (const Case& c : failures) {
    Sphere ignored;
    CHECK_STR(sphere_outcome(c.bytes, ignored), c.expected);
  }
}

// Reads the state's single value with `read` and returns "ok" or the failure.
template <class Read>
std::string read_outcome(const std::string& bytes, Read read) {
  // Adapts a reader that returns a value into decode_state's callback, so any read_* helper can be
  // checked for its failure text.
  return outcome(decode_state(bytes, [&](Node root) { read(root); }));
}

// A state whose only value is the double `v`, as the writer encodes it.
std::string f64_state(double v) {
  return state_of([&](StateWriter& w) { w.f64(v); });
}

// LONG1 with the given little-endian two's complement bytes.
std::string long1_state(const std::string& le) { return "\x8a"s + static_cast<char>(le.size()) + le + "."; }

void float_fields() {
  struct Case {
    std::string bytes;
    double f64;
    float f32;
  };
  // These bounds drive the overflow cases. The float tie 0x1.ffffffp127 lies halfway between
  // FLT_MAX and 2^128; it rounds to even, giving infinity, while the next double below it rounds
  // to FLT_MAX.
  const float kFloatMax = std::numeric_limits<float>::max();
  const double kHalfwayAboveFloatMax = 0x1.ffffffp127;
  // Every state must read cleanly as both f64 and f32, each with its own rounding. For example,
  // 16777217 is 2^24 + 1, which float cannot hold, so it ties to the even 2^24.
  const Case cases[] = {
      {f64_state(0.1), 0.1, 0.1f},
      {"I16777217\n.", 16777217.0, 16777216.0f},
      {"L18446744073709551617\n.", 0x1p64, 0x1p64f},           // 2^64 + 1
      {"L36893488147419107328\n.", 0x1p65, 0x1p65f},           // 2^65 + 2^12, a tie: to even
      {"L36893488147419107329\n.", 0x1.0000000000001p65, 0x1p65f},  // just above the tie
      {"L-18446744073709551617\n.", -0x1p64, -0x1p64f},
      {"L1000000000000000000000000000000\n.", 1e30, 1e30f},
      // 2^60 + 2^36 + 1 and 2^70 + 2^46 + 1: the nearest doubles sit on single-precision ties, the integers
      // just above them.
      {"I1152921573326323713\n.", 0x1.000001p60, 0x1.000002p60f},
      {"L1180591691086155481089\n.", 0x1.000001p70, 0x1.000002p70f},
      // 2^1024 - 2^970 is the tie between the largest double and 2^1024; one less rounds down.
      {long1_state(std::string(121, '\0') + "\xfc" + std::string(6, '\xff') + '\0'), kInf, INFINITY},
      {long1_state(std::string(121, '\xff') + "\xfb" + std::string(6, '\xff') + '\0'), DBL_MAX, INFINITY},
      {long1_state(std::string(128, '\0') + '\x80'), -kInf, -INFINITY},  // -2^1031
      {f64_state(1e39), 1e39, INFINITY},
      {f64_state(-1e39), -1e39, -INFINITY},
      {f64_state(kHalfwayAboveFloatMax), kHalfwayAboveFloatMax, INFINITY},
      {f64_state(std::nextafter(kHalfwayAboveFloatMax, 0.0)), std::nextafter(kHalfwayAboveFloatMax, 0.0), kFloatMax},
  };
  // Each state is decoded twice, once per reader, because one decode_state call reads one value.
  for (const Case& c : cases) {
    double d = 0;
    float f = 0;
    // Exact equality is intended: each expected value is the correctly rounded result, not an
    // approximation.
    CHECK_STR(read_outcome(c.bytes, [&](Node n) { d = read_f64(n); }), "ok");
    CHECK_STR(read_outcome(c.bytes, [&](Node n) { f = read_f32(n); }), "ok");
    CHECK_EQ(d, c.f64);
    CHECK_EQ(f, c.f32);
  }
  // NaN cannot be checked with CHECK_EQ, so only its NaN-ness is confirmed after narrowing to f32.
  float nan = 0;
  CHECK_STR(read_outcome(f64_state(NAN), [&](Node n) { nan = read_f32(n); }), "ok");
  CHECK(std::isnan(nan));
  // Booleans are not promoted to floats, even though Python treats True as 1.
  CHECK_STR(read_outcome("\x88.", [](Node n) { read_f32(n); }),
            "decoding error: invalid type: boolean `true`, expected f32");
  CHECK_STR(read_outcome("N.", [](Node n) { read_f64(n); }), "decoding error: invalid type: unit value, expected f64");
}

void integer_and_boolean_fields() {
  struct Case {
    std::string bytes;
    std::string u32;
    std::string count;
  };
  // u32 rejects anything above 4294967295 or below zero. count (reported as usize) accepts up to
  // 2^64 - 1 and rejects 2^64, negatives, floats and booleans.
  const Case cases[] = {
      {"L4294967295\n.", "ok", "ok"},
      {"L4294967296\n.", "decoding error: invalid value: integer `4294967296`, expected u32", "ok"},
      {"L18446744073709551615\n.", "decoding error: invalid value: integer `18446744073709551615`, expected u32", "ok"},
      {"L18446744073709551616\n.", "decoding error: invalid value: integer `18446744073709551616`, expected u32",
       "decoding error: invalid value: integer `18446744073709551616`, expected usize"},
      {"I-1\n.", "decoding error: invalid value: integer `-1`, expected u32",
       "decoding error: invalid value: integer `-1`, expected usize"},
      {"L-1180591620717411303424\n.", "decoding error: invalid value: integer `-1180591620717411303424`, expected u32",
       "decoding error: invalid value: integer `-1180591620717411303424`, expected usize"},
      {f64_state(1), "decoding error: invalid type: floating point `1.0`, expected u32",
       "decoding error: invalid type: floating point `1.0`, expected usize"},
      {"\x88.", "decoding error: invalid type: boolean `true`, expected u32",
       "decoding error: invalid type: boolean `true`, expected usize"},
  };
  for (const Case& c : cases) {
    CHECK_STR(read_outcome(c.bytes, [](Node n) { read_u32(n); }), c.u32);
    CHECK_STR(read_outcome(c.bytes, [](Node n) { read_count(n); }), c.count);
  }
  // Zero, a 31-bit value, 2^63 and 2^64 - 1 must round-trip through the writer's count encoding
  // unchanged.
  for (std::uint64_t v : {std::uint64_t{0}, std::uint64_t{0x7fffffff}, std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
    std::uint64_t back = 1;
    CHECK_STR(read_outcome(state_of([&](StateWriter& w) { w.count(v); }), [&](Node n) { back = read_count(n); }), "ok");
    CHECK_EQ(back, v);
  }
  std::uint32_t u = 0;
  // The top of the u32 range must survive both writing and reading.
  CHECK_STR(read_outcome(state_of([](StateWriter& w) { w.u32(0xffffffff); }), [&](Node n) { u = read_u32(n); }), "ok");
  CHECK_EQ(u, 0xffffffffu);

  bool b = false;
  // The protocol-0 text "I01" encodes True, and read_bool accepts it.
  CHECK_STR(read_outcome("I01\n.", [&](Node n) { b = read_bool(n); }), "ok");
  CHECK(b);
  // BININT1 with operand 1 is an integer, and read_bool refuses integers.
  CHECK_STR(read_outcome("K\x01.", [](Node n) { read_bool(n); }),
            "decoding error: invalid type: integer `1`, expected a boolean");
}

// Every kind of value as the failure texts describe it.
void value_descriptions() {
  struct Case {
    std::string bytes;
    const char* description;
  };
  // The float texts never use exponent notation: 1e20 prints as all digits and 1e-7 as 0.0000001.
  // Negative zero keeps its sign.
  const Case cases[] = {
      {"N.", "unit value"},
      {"\x89.", "boolean `false`"},
      {"L-1180591620717411303424\n.", "integer `-1180591620717411303424`"},
      {f64_state(1e20), "floating point `100000000000000000000.0`"},
      {f64_state(1.5), "floating point `1.5`"},
      {f64_state(-0.0), "floating point `-0.0`"},
      {f64_state(1e-7), "floating point `0.0000001`"},
      {f64_state(NAN), "floating point `NaN`"},
      {f64_state(kInf), "floating point `inf`"},
      {f64_state(-kInf), "floating point `-inf`"},
      {"\x8c\x03h\xc3\xa9.", "string \"hé\""},
      {"C\x00."s, "byte array"},
      {"].", "sequence"},
      {"(\x91.", "sequence"},  // frozenset
      {"}.", "map"},
  };
  for (const Case& c : cases) {
    // fail_invalid_type describes the value it was given and appends the supplied expectation text
    // after "expected".
    CHECK_STR(read_outcome(c.bytes, [](Node n) { fail_invalid_type(n, "nothing"); }),
              std::string("decoding error: invalid type: ") + c.description + ", expected nothing");
  }
}

void list_fields() {
  std::size_t size = 0;
  // EMPTY_SET followed by MARK, two BININT1 items and ADDITEMS builds a set, which read_list
  // accepts as a two-element sequence.
  CHECK_STR(read_outcome("\x8f(K\x01K\x02\x90.", [&](Node n) { size = read_list(n).size(); }), "ok");
  CHECK_EQ(size, 2u);
  CHECK_STR(read_outcome("}.", [](Node n) { read_list(n); }), "decoding error: invalid type: map, expected a sequence");
  CHECK_STR(read_outcome("C\x00."s, [](Node n) { read_list(n); }),
            "decoding error: invalid type: byte array, expected a sequence");
}

// A nested layout written by the writer and read back through every helper.
constexpr std::string_view kBoxFields[] = {"center", "half_extents"};
constexpr RecordLayout kBox{"Box", "struct Box with 2 elements", kBoxFields};
// The positions in this array are the case labels in read_shape: 0 planes, 1 box, 2 transform, 3
// count.
constexpr std::string_view kShapeFields[] = {"planes", "box", "transform", "count"};
constexpr RecordLayout kShape{"Shape", "struct Shape with 4 elements", kShapeFields};

struct Shape {
  std::vector<std::pair<std::vector<float>, float>> planes;
  float box[2][3] = {};
  // Starts as true so the test can see the None value clear it.
  bool has_transform = true;
  std::uint32_t count = 0;
};

// Writes `planes` entries of (normal, offset), a nested Box record, None for transform and the
// plane count, in that key order.
std::string write_shape(std::size_t planes) {
  return state_of([&](StateWriter& w) {
    w.begin_record();
    w.key("planes");
    w.begin_list();
    for (std::size_t i = 0; i < planes; ++i) {
      w.begin_tuple();
      write_point(w, 0, 0, 1);
      w.f32(static_cast<float>(i));
      w.end_tuple();
    }
    w.end_list();
    w.key("box");
    w.begin_record();
    w.key("center");
    write_point(w, 1, 2, 3);
    w.key("half_extents");
    write_point(w, 4, 5, 6);
    w.end_record();
    w.key("transform");
    w.none();
    w.key("count");
    w.u32(static_cast<std::uint32_t>(planes));
    w.end_record();
  });
}

std::string read_shape(const std::string& bytes, Shape& shape) {
  return outcome(decode_state(bytes, [&](Node root) {
    read_record(root, kShape, [&](std::size_t field, Node value) {
      switch (field) {
        case 0: {
          // The list is read whole first, so reserve can size the vector before entries are added.
          const Sequence planes = read_list(value);
          shape.planes.reserve(planes.size());
          for (Node plane : planes) {
            // Each entry is created with three floats before reading, because read_f32_tuple
            // writes through data() and needs that room.
            auto& entry = shape.planes.emplace_back(std::vector<float>(3), 0.0f);
            read_fixed(plane, 2, "a tuple of size 2", [&](std::size_t i, Node part) {
              if (i == 0) {
                read_f32_tuple(part, 3, "a sequence of 3 f32 values", entry.first.data());
              } else {
                entry.second = read_f32(part);
              }
            });
          }
          break;
        }
        case 1:
          // Box field i is 0 for center and 1 for half_extents, and each fills one row of
          // shape.box.
          read_record(value, kBox, [&](std::size_t i, Node v) {
            read_f32_tuple(v, 3, "a sequence of 3 f32 values", shape.box[i]);
          });
          break;
        case 2: shape.has_transform = !is_none(value); break;
        default:
          // This consistency check relies on planes being met before count. In a state listing
          // count first, planes.size() would still be 0.
          shape.count = read_u32(value);
          if (shape.count != shape.planes.size()) fail_decoding("count does not match the planes");
      }
    });
  }));
}

void nested_round_trip() {
  Shape shape;
  // 1001 planes exercise a long list, and the last entry is checked to confirm nothing was
  // dropped.
  CHECK_STR(read_shape(write_shape(1001), shape), "ok");
  CHECK_EQ(shape.planes.size(), 1001u);
  CHECK(shape.planes[1000].second == 1000.0f && shape.planes[1000].first[2] == 1.0f);
  CHECK(shape.box[1][2] == 6.0f && !shape.has_transform && shape.count == 1001);

  // A class-specific check reports through the same channel.
  std::string bytes = write_shape(2);
  // Raising the stored count from 2 to 3 leaves a well-formed state, so only the class-specific
  // check can reject it.
  bytes[bytes.size() - 6] = '\x03';  // count 3 (BININT operand, before SETITEMS and STOP)
  Shape ignored;
  CHECK_STR(read_shape(bytes, ignored), "decoding error: count does not match the planes");
}

void canonical_fast_path() {
  // Negative zero, a NaN with a payload and the smallest denormal test that the fast path copies
  // bits exactly, with no arithmetic in between.
  const double values[] = {1.5, -0.0, kInf, std::bit_cast<double>(std::uint64_t{0x7ff8000000000123}),
                           std::numeric_limits<double>::denorm_min()};
  const std::string state = encode_f64_tuple(values, 5);
  double out[5] = {};
  CHECK(decode_f64_tuple_canonical(state, 5, out));
  for (int i = 0; i < 5; ++i) CHECK_EQ(std::bit_cast<std::uint64_t>(out[i]), std::bit_cast<std::uint64_t>(values[i]));

  double slow[5] = {};
  // The general reader must give the same bit patterns as the fast path for the same state.
  CHECK_STR(outcome(decode_state(state, [&](Node root) { read_f64_tuple(root, 5, "five", slow); })), "ok");
  for (int i = 0; i < 5; ++i) CHECK_EQ(std::bit_cast<std::uint64_t>(slow[i]), std::bit_cast<std::uint64_t>(values[i]));

  double untouched[3] = {7, 7, 7};
  // A wrong arity and trailing bytes are both rejected.
  CHECK(!decode_f64_tuple_canonical(state, 4, untouched));
  CHECK(!decode_f64_tuple_canonical(state + "N", 5, untouched));
  std::string not_binfloat = state;
  // 3 + 9 * 4 matches a three-byte prefix followed by nine bytes per element, the same layout that
  // places the trailing byte at offset 32 for three values. Overwriting that byte with 'J' leaves
  // an encoding the fast path refuses.
  not_binfloat[3 + 9 * 4] = 'J';
  CHECK(!decode_f64_tuple_canonical(not_binfloat, 5, out));
  // pickle.dumps((1.0, 2.0, 3.0), 3) uses TUPLE3 and a memo entry.
  CHECK(!decode_f64_tuple_canonical(
      from_hex("8003473ff00000000000004740000000000000004740080000000000008771002e"), 3, untouched));
  CHECK(untouched[0] == 7 && untouched[2] == 7);
}

}  // namespace

// Runs every group in turn; CHECK_MAIN_RETURN turns the recorded check results into the exit
// status.
int main() {
  vec3_states();
  sphere_records();
  float_fields();
  integer_and_boolean_fields();
  value_descriptions();
  list_fields();
  nested_round_trip();
  canonical_fast_path();
  CHECK_MAIN_RETURN();
}
