// Stage 2 of state reading: mapping a decoded Document onto a native record. Each class declares
// only its layout and field readers; the acceptance rules and failure texts live here.
//
//   std::optional<std::string> failure = decode_state(bytes, [&](Node root) {
//     read_record(root, kSphereLayout, [&](std::size_t field, Node value) { ... });
//   });
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/pickle_document.hpp"

namespace tarnwick::persistence {

// Thrown by the readers below (and by class-specific checks through fail_decoding); decode_state
// reports it as "decoding error: {message}".
struct DecodingFailure {
  std::string message;
};

[[noreturn]] void fail_decoding(std::string message);
[[noreturn]] void fail_invalid_type(Node found, std::string_view expected);
[[noreturn]] void fail_invalid_length(std::size_t found, std::string_view expected);

// "integer `3`", "floating point `1.0`", "boolean `true`", "string \"x\"", "byte array",
// "unit value", "sequence" or "map".
std::string describe(Node n);

// Runs stage 1, then map(root). Returns nullopt on success, else the failure description
// ("eval error at offset N: ..." or "decoding error: ...").
template <class Map>
std::optional<std::string> decode_state(std::string_view bytes, Map&& map) {
  Document doc;
  if (std::optional<std::string> failure = decode_pickle(bytes, doc)) return failure;
  try {
    map(doc.root());
  } catch (const DecodingFailure& failure) {
    return "decoding error: " + failure.message;
  } catch (const std::bad_alloc&) {
    return std::string("decoding error: out of memory");
  }
  return std::nullopt;
}

double read_f64(Node n);            // float or integer; integers round to nearest, huge ones to +-inf
float read_f32(Node n);             // as read_f64, then rounded to the nearest float
std::uint32_t read_u32(Node n);
std::uint64_t read_count(Node n);   // an element count, expectation "usize"
bool read_bool(Node n);
inline bool is_none(Node n) { return n.kind() == Kind::None; }

// A validated sequence (list, tuple, set or frozenset), iterable as Nodes.
class Sequence {
 public:
  class Iterator {
   public:
    Iterator(Node seq, std::size_t i) : seq_(seq), i_(i) {}
    Node operator*() const { return seq_.item(i_); }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return i_ != other.i_; }

   private:
    Node seq_;
    std::size_t i_;
  };

  explicit Sequence(Node n) : node_(n) {}
  std::size_t size() const { return node_.size(); }
  Node operator[](std::size_t i) const { return node_.item(i); }
  Iterator begin() const { return {node_, 0}; }
  Iterator end() const { return {node_, size()}; }

 private:
  Node node_;
};

// A variable-length list field: any sequence kind; size() serves as a reserve hint.
Sequence read_list(Node n);
template <class F>
void read_list(Node n, F&& each) {
  for (Node item : read_list(n)) each(item);
}

// A variable-length list of single-precision values, each read as read_f32 reads it (a list the
// state writer wrote arrives unboxed and is copied as it is).
std::vector<float> read_f32_list(Node n);

// A fixed-arity field: any sequence kind with at least `count` elements, the rest ignored.
// Elements are read in order, so a bad element is reported before a missing one.
template <class F>
void read_fixed(Node n, std::size_t count, const char* expectation, F&& each) {
  if (!n.is_sequence()) fail_invalid_type(n, expectation);
  for (std::size_t i = 0; i < count; ++i) {
    if (i == n.size()) fail_invalid_length(i, expectation);
    each(i, n.item(i));
  }
}
void read_f64_tuple(Node n, std::size_t count, const char* expectation, double* out);
void read_f32_tuple(Node n, std::size_t count, const char* expectation, float* out);

// name: "Sphere"; count_text: "struct Sphere with 2 elements"; at most 64 fields.
struct RecordLayout {
  const char* name;
  const char* count_text;
  std::span<const std::string_view> fields;
};

namespace detail {
// Index of the field named by a dict key, or fields.size() for an unknown key.
std::size_t find_field(Node key, const RecordLayout& layout);
void check_new_field(std::uint64_t seen, std::size_t index, const RecordLayout& layout);
void check_all_fields(std::uint64_t seen, const RecordLayout& layout);
[[noreturn]] void fail_not_a_record(Node n, const RecordLayout& layout);
}  // namespace detail

// A record in dict form (keys name fields, unknown keys skipped, each field exactly once) or in
// sequence form (fields in order, extra elements ignored). field(index, value) is called as each
// field is met.
template <class F>
void read_record(Node n, const RecordLayout& layout, F&& field) {
  const std::size_t field_count = layout.fields.size();
  assert(field_count <= 64);
  if (n.kind() == Kind::Dict) {
    std::uint64_t seen = 0;
    for (std::size_t entry = 0; entry < n.size(); ++entry) {
      const std::size_t index = detail::find_field(n.key(entry), layout);
      if (index == field_count) continue;
      detail::check_new_field(seen, index, layout);
      seen |= std::uint64_t{1} << index;
      field(index, n.value(entry));
    }
    detail::check_all_fields(seen, layout);
  } else if (n.is_sequence()) {
    for (std::size_t i = 0; i < field_count; ++i) {
      if (i == n.size()) fail_invalid_length(n.size(), layout.count_text);
      field(i, n.item(i));
    }
  } else {
    detail::fail_not_a_record(n, layout);
  }
}

// Fast path for states exactly as encode_f64_tuple writes them: true (and out filled) when
// `bytes` is PROTO 3, MARK, n BINFLOAT, TUPLE, STOP; false otherwise, then use decode_state.
bool decode_f64_tuple_canonical(std::string_view bytes, std::size_t n, double* out);

// Renders a state like Python's repr of the same data ("{'radius': 0.5}", "b'ab'", "{1, 2}").
// Returns the stage-1 failure description, or nullopt with *out filled.
std::optional<std::string> debug_render(std::string_view bytes, std::string* out);

}  // namespace tarnwick::persistence
