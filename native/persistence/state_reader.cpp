/*
 * Implements the stage-2 readers, each turning one decoded Node into a native value or throwing
 * DecodingFailure through fail_decoding. Scalar readers check the Node kind before the value, so a
 * wrong kind reports "invalid type" and an unacceptable number of the right kind reports "invalid
 * value"; describe quotes the offending node in both. Record reading relies on the detail helpers
 * sharing a 64-bit mask of seen fields, one bit per layout index. decode_f64_tuple_canonical skips
 * stage 1 and accepts only the byte layout encode_f64_tuple writes.
 */
#include "persistence/state_reader.hpp"

#include <bit>
#include <cstring>
#include <cfloat>
#include <cmath>
#include <limits>

#include "persistence/big_integer.hpp"
#include "persistence/float_text.hpp"
#include "persistence/state_writer.hpp"

namespace tarnwick::persistence {
namespace {

// Used when the kind is acceptable but the number is not, such as a BigInt or a negative Int where
// u32 is expected.
[[noreturn]] void fail_invalid_value(Node found, std::string_view expected) {
  fail_decoding("invalid value: " + describe(found) + ", expected " + std::string(expected));
}

// Only the three numeric kinds convert; any other kind yields nullopt so that the caller picks the
// failure text.
std::optional<double> as_double(Node n) {
  switch (n.kind()) {
    case Kind::Float: return n.real();
    // An int64 that exceeds 53 bits rounds to nearest, e.g. 9007199254740993 (2^53 + 1) becomes
    // 9007199254740992.
    case Kind::Int: return static_cast<double>(n.integer());
    case Kind::BigInt: return twos_complement_to_double(n.text());
    default: return std::nullopt;
  }
}

// Doubles from FLT_MAX + half an ulp upwards round to infinity (the tie goes to the even
// neighbour, which is infinity). Converting them with a cast would be undefined behaviour.
constexpr double kFloatOverflow = 0x1.ffffffp127;  // 2^128 - 2^103

// Below the threshold the cast is defined and rounds to nearest; at or above it, e.g. 1e39, the
// matching signed infinity is returned directly. NaN fails the comparison and goes through the
// cast.
float round_to_float(double v) {
  if (std::fabs(v) >= kFloatOverflow) return v < 0 ? -std::numeric_limits<float>::infinity()
                                                   : std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

}  // namespace

void fail_decoding(std::string message) { throw DecodingFailure{std::move(message)}; }

void fail_invalid_type(Node found, std::string_view expected) {
  fail_decoding("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

void fail_invalid_length(std::size_t found, std::string_view expected) {
  fail_decoding("invalid length " + std::to_string(found) + ", expected " + std::string(expected));
}

// Integers print in decimal (BigInt through its decimal rendering) and floats through
// display_float, so the quoted text matches the value's printed form.
std::string describe(Node n) {
  switch (n.kind()) {
    case Kind::None: return "unit value";
    case Kind::Bool: return n.boolean() ? "boolean `true`" : "boolean `false`";
    case Kind::Int: return "integer `" + std::to_string(n.integer()) + "`";
    case Kind::BigInt: return "integer `" + twos_complement_to_decimal(n.text()) + "`";
    case Kind::Float: return "floating point `" + display_float(n.real()) + "`";
    case Kind::Str: return "string \"" + std::string(n.text()) + "\"";
    case Kind::Bytes: return "byte array";
    case Kind::Dict: return "map";
    case Kind::List:
    case Kind::Tuple:
    case Kind::Set:
    case Kind::FrozenSet: return "sequence";
    case Kind::Global: break;  // never survives stage 1
  }
  // Reached by Global, and by any value outside the listed enumerators.
  return "global reference";
}

double read_f64(Node n) {
  const std::optional<double> v = as_double(n);
  if (!v) fail_invalid_type(n, "f64");
  return *v;
}

// Integers round straight to single precision: through double they could round twice.
float read_f32(Node n) {
  switch (n.kind()) {
    case Kind::Float: return round_to_float(n.real());
    // For example, 16777217 (2^24 + 1) casts straight to 16777216.0f.
    case Kind::Int: return static_cast<float>(n.integer());
    case Kind::BigInt: return twos_complement_to_float(n.text());
    default: fail_invalid_type(n, "f32");
  }
}

std::uint32_t read_u32(Node n) {
  // A BigInt is an integer, so it is reported as an invalid value rather than an invalid type.
  if (n.kind() == Kind::BigInt) fail_invalid_value(n, "u32");
  if (n.kind() != Kind::Int) fail_invalid_type(n, "u32");
  const std::int64_t v = n.integer();
  // -1 and 4294967296 both fail here, while 4294967295 passes.
  if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) fail_invalid_value(n, "u32");
  return static_cast<std::uint32_t>(v);
}

std::uint64_t read_count(Node n) {
  if (n.kind() == Kind::BigInt) {
    // A BigInt count is accepted only when it converts to uint64; a negative one or one too large
    // is reported as an invalid usize value.
    const std::optional<std::uint64_t> v = twos_complement_to_uint64(n.text());
    if (!v) fail_invalid_value(n, "usize");
    return *v;
  }
  if (n.kind() != Kind::Int) fail_invalid_type(n, "usize");
  if (n.integer() < 0) fail_invalid_value(n, "usize");
  return static_cast<std::uint64_t>(n.integer());
}

bool read_bool(Node n) {
  if (n.kind() != Kind::Bool) fail_invalid_type(n, "a boolean");
  return n.boolean();
}

std::vector<float> read_f32_list(Node n) {
  // read_list runs first so that a non-sequence fails with the usual type error; when narrow_reals
  // supplies a vector, it is copied whole and the per-element conversion is skipped.
  const Sequence seq = read_list(n);
  if (const std::vector<float>* narrow = n.narrow_reals()) return *narrow;
  std::vector<float> out;
  out.reserve(seq.size());
  for (Node item : seq) out.push_back(read_f32(item));
  return out;
}

Sequence read_list(Node n) {
  if (!n.is_sequence()) fail_invalid_type(n, "a sequence");
  return Sequence(n);
}

// Delegates to read_fixed, so out must hold at least count elements; extra sequence elements are
// ignored.
void read_f64_tuple(Node n, std::size_t count, const char* expectation, double* out) {
  read_fixed(n, count, expectation, [&](std::size_t i, Node item) { out[i] = read_f64(item); });
}

void read_f32_tuple(Node n, std::size_t count, const char* expectation, float* out) {
  read_fixed(n, count, expectation, [&](std::size_t i, Node item) { out[i] = read_f32(item); });
}

namespace detail {

// Str and Bytes keys are compared by text against the layout names in order; no match gives
// fields.size(), which read_record skips as an unknown key.
std::size_t find_field(Node key, const RecordLayout& layout) {
  if (key.kind() != Kind::Str && key.kind() != Kind::Bytes) fail_invalid_type(key, "field identifier");
  const std::string_view name = key.text();
  std::size_t index = 0;
  while (index < layout.fields.size() && layout.fields[index] != name) ++index;
  return index;
}

// Bit index of seen marks a field already met, e.g. seen = 0b101 rejects index 2 as a duplicate
// but accepts index 1.
void check_new_field(std::uint64_t seen, std::size_t index, const RecordLayout& layout) {
  if ((seen >> index) & 1) fail_decoding("duplicate field `" + std::string(layout.fields[index]) + "`");
}

// Reports the first missing field in layout order, e.g. seen = 0b01 with two fields names
// fields[1].
void check_all_fields(std::uint64_t seen, const RecordLayout& layout) {
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    if (((seen >> i) & 1) == 0) fail_decoding("missing field `" + std::string(layout.fields[i]) + "`");
  }
}

void fail_not_a_record(Node n, const RecordLayout& layout) {
  fail_invalid_type(n, std::string("struct ") + layout.name);
}

}  // namespace detail

bool decode_f64_tuple_canonical(std::string_view bytes, std::size_t n, double* out) {
  // Pinning the size to 5 + 9n first keeps every later index in bounds; the prefix, suffix and
  // per-slot opcode checks then confirm the layout.
  if (bytes.size() != f64_tuple_state_size(n) || bytes.substr(0, 3) != "\x80\x03(" ||
      bytes.substr(bytes.size() - 2) != "t.") {
    return false;
  }
  // Every opcode is checked before anything is written, so out is untouched whenever false is
  // returned.
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[3 + 9 * i] != 'G') return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, bytes.data() + 4 + 9 * i, 8);
    // BINFLOAT payloads are big-endian, so little-endian hosts swap before bit_cast; 1.0 arrives
    // as 3F F0 followed by six zero bytes.
    if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
    out[i] = std::bit_cast<double>(bits);
  }
  return true;
}

}  // namespace tarnwick::persistence
