// Exact bytes of the state writer, and its states read back by the pickle machine.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "check.hpp"
#include "persistence/state_writer.hpp"
#include "pickle_test_support.hpp"

using namespace tarnwick::persistence;
using pickle_test::from_hex;
using pickle_test::render;
using pickle_test::to_hex;

namespace {

// Tests the state writer's exact pickle bytes: a PROTO 3 header (8003), MARK…TUPLE (28…74) for
// tuples, EMPTY_DICT with MARK…SETITEMS (7d28…75) for records, EMPTY_LIST (5d) for lists, and STOP
// (2e) at the end. Expected strings are compared in hex so a mismatch shows the differing byte,
// and some states are also rendered back as Python reprs. vec3_state and write_point build small
// fixtures, and one_value isolates the opcodes of a single value.
std::string vec3_state(double x, double y, double z) {
  const double v[] = {x, y, z};
  return encode_f64_tuple(v, 3);
}

void write_point(StateWriter& w, float x, float y, float z) {
  w.begin_tuple();
  w.f32(x);
  w.f32(y);
  w.f32(z);
  w.end_tuple();
}

void value_tuples() {
  // Each double is BINFLOAT (47) plus eight big-endian bytes, so 1.0 appears as 3ff0000000000000.
  CHECK_STR(to_hex(vec3_state(1, 2, 3)),
            "8003"
            "28473ff0000000000000474000000000000000474008000000000000742e");
  // The general writer produces the same bytes as the fast form.
  StateWriter w;
  w.begin_tuple();
  for (double v : {1.0, 2.0, 3.0}) w.f64(v);
  w.end_tuple();
  CHECK_STR(to_hex(w.finish()), to_hex(vec3_state(1, 2, 3)));

  const double values[16] = {};
  // An n-tuple takes 9n + 5 bytes: PROTO 2, MARK 1, nine per value, TUPLE 1 and STOP 1. For
  // example, n = 4 gives 41.
  const std::size_t sizes[][2] = {{2, 23}, {3, 32}, {4, 41}, {9, 86}, {16, 149}, {12, 113}};
  for (const auto& [n, bytes] : sizes) {
    CHECK_EQ(encode_f64_tuple(values, n).size(), bytes);
    CHECK_EQ(f64_tuple_state_size(n), bytes);
  }
}

void records() {
  StateWriter sphere;
  sphere.begin_record();
  sphere.key("center");
  write_point(sphere, 1, 2, 3);
  sphere.key("radius");
  sphere.f32(0.5f);
  sphere.end_record();
  const std::string state = sphere.finish();
  // The 66 bytes break down as 4 (PROTO, EMPTY_DICT, MARK) + 11 per key (BINUNICODE, 4-byte
  // length, six characters) twice + 29 for the point tuple + 9 for the radius + SETITEMS and STOP.
  CHECK_EQ(state.size(), 66u);
  CHECK_STR(to_hex(state),
            "80037d28"
            "5806000000" "63656e746572"
            "28473ff0000000000000474000000000000000474008000000000000" "74"
            "5806000000" "726164697573"
            "473fe0000000000000"
            "752e");
  CHECK_STR(render(state), "{'center': (1.0, 2.0, 3.0), 'radius': 0.5}");

  StateWriter interval;
  interval.begin_record();
  interval.key("min");
  interval.f32(0);
  interval.key("max");
  interval.f32(1);
  interval.end_record();
  CHECK_STR(to_hex(interval.finish()),
            "80037d28" "5803000000" "6d696e" "470000000000000000" "5803000000" "6d6178" "473ff0000000000000" "752e");

  // An empty sphere set: empty lists are the single EMPTY_LIST byte; small integers take BININT.
  StateWriter helper;
  helper.begin_record();
  for (const char* name : {"x", "y", "z", "r"}) {
    helper.key(name);
    helper.begin_list();
    helper.end_list();
  }
  helper.key("len");
  helper.count(0);
  helper.end_record();
  CHECK_STR(to_hex(helper.finish()),
            "80037d28" "580100000078" "5d" "580100000079" "5d" "58010000007a" "5d" "580100000072" "5d"
            "58030000006c656e" "4a00000000" "752e");
}

// Drops the two PROTO bytes and the final STOP, so only the value's opcodes are left. The writer
// must produce at least three bytes.
std::string one_value(void (*write)(StateWriter&)) {
  StateWriter w;
  write(w);
  const std::string state = w.finish();
  return to_hex(state.substr(2, state.size() - 3));
}

void primitives() {
  // Single precision is widened exactly: 0.1f, not the double nearest 0.1.
  CHECK_STR(one_value([](StateWriter& w) { w.f32(0.1f); }), "473fb99999a0000000");
  CHECK_STR(one_value([](StateWriter& w) { w.f32(-std::numeric_limits<float>::infinity()); }), "47fff0000000000000");
  // Values up to 0x7fffffff use BININT (4a) with a 4-byte little-endian payload.
  CHECK_STR(one_value([](StateWriter& w) { w.u32(0); }), "4a00000000");
  CHECK_STR(one_value([](StateWriter& w) { w.u32(7); }), "4a07000000");
  CHECK_STR(one_value([](StateWriter& w) { w.u32(0x7fffffff); }), "4affffff7f");
  // Above that, LONG1 (8a) with five bytes is used: four little-endian bytes plus a 00 sign byte
  // that keeps 0x80000000 positive.
  CHECK_STR(one_value([](StateWriter& w) { w.u32(0x80000000); }), "8a050000008000");
  CHECK_STR(one_value([](StateWriter& w) { w.u32(0xffffffff); }), "8a05ffffffff00");
  CHECK_STR(one_value([](StateWriter& w) { w.count(0x7fffffff); }), "4affffff7f");
  // count switches to LONG1 at the same threshold, but always with nine bytes, enough for any
  // 64-bit value.
  CHECK_STR(one_value([](StateWriter& w) { w.count(0x80000000); }), "8a09000000800000000000");
  CHECK_STR(one_value([](StateWriter& w) { w.count(~std::uint64_t{0}); }), "8a09ffffffffffffffff00");
  CHECK_STR(one_value([](StateWriter& w) { w.boolean(true); }), "88");
  CHECK_STR(one_value([](StateWriter& w) { w.boolean(false); }), "89");
  CHECK_STR(one_value([](StateWriter& w) { w.none(); }), "4e");

  StateWriter w;
  w.begin_tuple();
  w.u32(0x80000000);
  w.u32(0xffffffff);
  w.count(~std::uint64_t{0});
  w.boolean(true);
  w.none();
  w.f64(-0.0);
  w.end_tuple();
  CHECK_STR(render(w.finish()), "(2147483648, 4294967295, 18446744073709551615, True, None, -0.0)");
}

std::string polyline(int vertices) {
  StateWriter w;
  w.begin_record();
  w.key("points");
  w.begin_list();
  for (int i = 0; i < vertices; ++i) write_point(w, static_cast<float>(i), 0, 0);
  w.end_list();
  w.end_record();
  return w.finish();
}

void list_batches() {
  const std::string head = from_hex("80037d285806000000706f696e74735d");  // PROTO, record, key, EMPTY_LIST
  // Each point costs 29 bytes: MARK, three 9-byte floats, TUPLE. Each f32 is widened to BINFLOAT.
  const std::size_t tuple_bytes = 29;
  auto tail = [&](const std::string& state, std::size_t n) { return to_hex(state.substr(state.size() - n)); };

  const std::string empty = polyline(0);
  // An empty list opens no MARK, so the state is just the head followed by SETITEMS and STOP.
  CHECK_STR(to_hex(empty), to_hex(head) + "752e");

  const std::string thousand = polyline(1000);
  // The extra 1 is the MARK after EMPTY_LIST. The 3 is APPENDS, MARK, APPENDS, because a batch is
  // closed as soon as it reaches 1000 elements, even when nothing follows. The 2 is SETITEMS and
  // STOP.
  CHECK_EQ(thousand.size(), head.size() + 1 + 1000 * tuple_bytes + 3 + 2);
  CHECK_STR(tail(thousand, 5), "652865752e");  // APPENDS MARK APPENDS: an empty last batch

  const std::string more = polyline(1001);
  const std::size_t after_batch = head.size() + 1 + 1000 * tuple_bytes;
  // The 1001st point begins right after the first batch's APPENDS and the new MARK.
  CHECK_STR(to_hex(more.substr(after_batch, 2)), "6528");
  CHECK_EQ(more.size(), after_batch + 2 + tuple_bytes + 1 + 2);
  CHECK_STR(tail(more, 3), "65752e");

  std::string expected = "{'points': [";
  for (int i = 0; i < 1001; ++i) expected += (i ? ", (" : "(") + std::to_string(i) + ".0, 0.0, 0.0)";
  CHECK_STR(render(more), expected + "]}");
}

// Fields batch like list elements; no record has that many, but the writer keeps the rule.
void record_batches() {
  StateWriter w;
  w.begin_record();
  for (int i = 0; i < 1000; ++i) {
    w.key("k");
    w.none();
  }
  w.end_record();
  const std::string state = w.finish();
  // After 1000 key/None pairs, SETITEMS closes the batch, and the new MARK is closed empty by the
  // record's final SETITEMS.
  CHECK_STR(to_hex(state.substr(state.size() - 5)), "4e7528752e");  // SETITEMS MARK SETITEMS STOP
}

}  // namespace

int main() {
  value_tuples();
  records();
  primitives();
  list_batches();
  record_batches();
  CHECK_MAIN_RETURN();
}
