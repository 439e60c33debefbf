#include "persistence/state_writer.hpp"

#include <bit>
#include <cassert>

namespace tarnwick::persistence {
namespace {

constexpr char kProto = '\x80';
constexpr char kStop = '.';
constexpr char kMark = '(';
constexpr char kTuple = 't';
constexpr char kEmptyList = ']';
constexpr char kAppends = 'e';
constexpr char kEmptyDict = '}';
constexpr char kSetItems = 'u';
constexpr char kBinUnicode = 'X';
constexpr char kBinFloat = 'G';
constexpr char kBinInt = 'J';
constexpr char kLong1 = '\x8a';
constexpr char kNewTrue = '\x88';
constexpr char kNewFalse = '\x89';
constexpr char kNone = 'N';
constexpr std::uint32_t kBatchSize = 1000;

char* put_binfloat(char* out, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  *out++ = kBinFloat;
  for (int shift = 56; shift >= 0; shift -= 8) *out++ = static_cast<char>((bits >> shift) & 0xFF);
  return out;
}

}  // namespace

StateWriter::StateWriter() : out_{kProto, '\x03'} {}

void StateWriter::le32(std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out_ += static_cast<char>((v >> shift) & 0xFF);
}

// Lists open their first batch lazily so that an empty list is the single EMPTY_LIST byte.
void StateWriter::before_value() {
  if (!open_.empty() && open_.back().kind == Open::List && !open_.back().marked) {
    out_ += kMark;
    open_.back().marked = true;
  }
}

void StateWriter::after_value() {
  if (open_.empty() || open_.back().kind == Open::Tuple) return;
  Frame& frame = open_.back();
  if (++frame.batch == kBatchSize) {
    out_ += frame.kind == Open::List ? kAppends : kSetItems;
    out_ += kMark;
    frame.batch = 0;
  }
}

void StateWriter::f64(double v) {
  before_value();
  char buffer[9];
  put_binfloat(buffer, v);
  out_.append(buffer, sizeof buffer);
  after_value();
}

void StateWriter::f32(float v) { f64(static_cast<double>(v)); }

void StateWriter::u32(std::uint32_t v) {
  if (v < 0x80000000u) return count(v);
  before_value();
  out_ += kLong1;
  out_ += '\x05';
  le32(v);
  out_ += '\0';  // keeps the two's complement value positive
  after_value();
}

void StateWriter::count(std::uint64_t v) {
  before_value();
  if (v < 0x80000000u) {
    out_ += kBinInt;
    le32(static_cast<std::uint32_t>(v));
  } else {
    out_ += kLong1;
    out_ += '\x09';
    le32(static_cast<std::uint32_t>(v));
    le32(static_cast<std::uint32_t>(v >> 32));
    out_ += '\0';
  }
  after_value();
}

void StateWriter::boolean(bool v) {
  before_value();
  out_ += v ? kNewTrue : kNewFalse;
  after_value();
}

void StateWriter::none() {
  before_value();
  out_ += kNone;
  after_value();
}

void StateWriter::begin_tuple() {
  before_value();
  out_ += kMark;
  open_.push_back({Open::Tuple, true, 0});
}

void StateWriter::end_tuple() {
  assert(!open_.empty() && open_.back().kind == Open::Tuple);
  open_.pop_back();
  out_ += kTuple;
  after_value();
}

void StateWriter::begin_list() {
  before_value();
  out_ += kEmptyList;
  open_.push_back({Open::List, false, 0});
}

void StateWriter::end_list() {
  assert(!open_.empty() && open_.back().kind == Open::List);
  if (open_.back().marked) out_ += kAppends;
  open_.pop_back();
  after_value();
}

void StateWriter::begin_record() {
  before_value();
  out_ += kEmptyDict;
  out_ += kMark;
  open_.push_back({Open::Record, true, 0});
}

void StateWriter::key(std::string_view name) {
  assert(!open_.empty() && open_.back().kind == Open::Record);
  out_ += kBinUnicode;
  le32(static_cast<std::uint32_t>(name.size()));
  out_.append(name);
}

void StateWriter::end_record() {
  assert(!open_.empty() && open_.back().kind == Open::Record);
  open_.pop_back();
  out_ += kSetItems;
  after_value();
}

std::string StateWriter::finish() {
  assert(open_.empty());
  out_ += kStop;
  return std::move(out_);
}

void encode_f64_tuple(const double* v, std::size_t n, char* out) {
  *out++ = kProto;
  *out++ = '\x03';
  *out++ = kMark;
  for (std::size_t i = 0; i < n; ++i) out = put_binfloat(out, v[i]);
  *out++ = kTuple;
  *out = kStop;
}

std::string encode_f64_tuple(const double* v, std::size_t n) {
  std::string out(f64_tuple_state_size(n), '\0');
  encode_f64_tuple(v, n, out.data());
  return out;
}

}  // namespace tarnwick::persistence
