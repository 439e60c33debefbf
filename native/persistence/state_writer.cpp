/*
 * Serialises values into a protocol-3 pickle by appending opcodes through extend, which grows the
 * StateBuffer and hands back room that the caller must fill completely. Each open container pushes
 * a Frame on open_: before_value writes a list's first MARK lazily, and after_value counts
 * elements so that lists and records close and reopen their batch with APPENDS or SETITEMS and
 * MARK after every 1000. Calls must nest as the begin/end asserts require, and finish, once every
 * container is closed, writes STOP and trims the buffer. encode_f64_tuple writes the fixed tuple
 * layout without a writer.
 */
#include "persistence/state_writer.hpp"

#include "persistence/byte_order.hpp"

#include <bit>
#include <algorithm>
#include <cassert>
#include <cstring>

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
// Both after_value and f32_list batch by this count, which keeps the bulk path byte-identical to
// element-by-element writing.
constexpr std::uint32_t kBatchSize = 1000;

// The caller must already have room for 9 bytes: the opcode, then the value's bits in big-endian
// order.
char* put_binfloat(char* out, double v) {
  const std::uint64_t bits = big_endian64(std::bit_cast<std::uint64_t>(v));
  *out = kBinFloat;
  std::memcpy(out + 1, &bits, sizeof bits);
  return out + 9;
}

char* put_mark_batch(char* out, const float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out = put_binfloat(out, static_cast<double>(v[i]));
  return out;
}

}  // namespace

// own_ is declared before buffer_, so it is constructed before the reference binds to it.
StateWriter::StateWriter() : StateWriter(own_) {}

StateWriter::StateWriter(StateBuffer& buffer) : buffer_(buffer) {
  // Every state begins with PROTO 3, so the first allocation happens here, before any value.
  put(kProto);
  put('\x03');
}

void StateWriter::reserve_total(std::size_t capacity) {
  if (capacity <= capacity_) return;
  // A 64-byte floor avoids tiny growth steps, e.g. the first put asks extend for 1 byte and gets
  // 64.
  capacity = std::max<std::size_t>(capacity, 64);
  data_ = buffer_.grow(capacity);
  capacity_ = capacity;
}

void StateWriter::put(std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(extend(bytes.size()), bytes.data(), bytes.size());
}

// BININT and LONG1 payloads are little-endian; shifting out each byte keeps the output the same on
// every host.
void StateWriter::le32(std::uint32_t v) {
  char* out = extend(4);
  for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<char>((v >> shift) & 0xFF);
}

// Lists open their first batch lazily so that an empty list is the single EMPTY_LIST byte.
void StateWriter::before_value() {
  if (!open_.empty() && open_.back().kind == Open::List && !open_.back().marked) {
    put(kMark);
    open_.back().marked = true;
  }
}

void StateWriter::after_value() {
  // Tuples are never split into batches, so a long tuple stays a single MARK ... TUPLE.
  if (open_.empty() || open_.back().kind == Open::Tuple) return;
  Frame& frame = open_.back();
  // key never calls after_value, so a record's batch counts 1000 key/value pairs; the 1000th
  // element writes the closing opcode, a fresh MARK and resets the count.
  if (++frame.batch == kBatchSize) {
    put(frame.kind == Open::List ? kAppends : kSetItems);
    put(kMark);
    frame.batch = 0;
  }
}

void StateWriter::f64(double v) {
  before_value();
  put_binfloat(extend(9), v);
  after_value();
}

void StateWriter::f32(float v) { f64(static_cast<double>(v)); }

void StateWriter::u32(std::uint32_t v) {
  // Values below 2^31 share count's BININT path, so u32 and count give identical bytes for them.
  if (v < 0x80000000u) return count(v);
  before_value();
  // For example, 0x80000000 becomes 00 00 00 80 followed by the zero top byte.
  put(kLong1);
  put('\x05');
  le32(v);
  put('\0');  // keeps the two's complement value positive
  after_value();
}

void StateWriter::count(std::uint64_t v) {
  before_value();
  if (v < 0x80000000u) {
    put(kBinInt);
    le32(static_cast<std::uint32_t>(v));
  } else {
    // The low 32 bits, then the high 32 bits, then a zero sign byte, so even 2^64 - 1 reads back
    // as positive.
    put(kLong1);
    put('\x09');
    le32(static_cast<std::uint32_t>(v));
    le32(static_cast<std::uint32_t>(v >> 32));
    put('\0');
  }
  after_value();
}

void StateWriter::boolean(bool v) {
  before_value();
  put(v ? kNewTrue : kNewFalse);
  after_value();
}

void StateWriter::none() {
  before_value();
  put(kNone);
  after_value();
}

void StateWriter::begin_tuple() {
  before_value();
  put(kMark);
  // marked is true because the tuple's MARK is already written.
  open_.push_back({Open::Tuple, true, 0});
}

void StateWriter::end_tuple() {
  assert(!open_.empty() && open_.back().kind == Open::Tuple);
  open_.pop_back();
  put(kTuple);
  after_value();
}

void StateWriter::begin_list() {
  before_value();
  // The frame starts unmarked, so an empty list adds nothing after EMPTY_LIST.
  put(kEmptyList);
  open_.push_back({Open::List, false, 0});
}

void StateWriter::end_list() {
  assert(!open_.empty() && open_.back().kind == Open::List);
  // An unmarked list was empty and has no batch to close. With exactly 1000 elements the last
  // batch is just the MARK after_value opened, closed here by APPENDS.
  if (open_.back().marked) put(kAppends);
  open_.pop_back();
  after_value();
}

void StateWriter::f32_list(const float* v, std::size_t n) {
  begin_list();
  if (n != 0) {
    // MARK, then the values with APPENDS MARK after every full batch, as before_value and
    // after_value would write them one by one; end_list closes the last batch.
    const std::size_t full_batches = n / kBatchSize;
    // Exact size: one MARK, 9 bytes per value and 2 per full batch, e.g. n = 2500 gives 1 + 22500
    // + 4 = 22505.
    char* out = extend(1 + 9 * n + 2 * full_batches);
    *out++ = kMark;
    for (std::size_t done = 0; done < n;) {
      const std::size_t batch = std::min<std::size_t>(kBatchSize, n - done);
      out = put_mark_batch(out, v + done, batch);
      done += batch;
      if (batch == kBatchSize) {
        *out++ = kAppends;
        *out++ = kMark;
      }
    }
    // The frame is left as after_value would leave it, so end_list writes the closing APPENDS; n =
    // 2500 leaves batch at 500.
    open_.back().marked = true;
    open_.back().batch = static_cast<std::uint32_t>(n % kBatchSize);
  }
  end_list();
}

void StateWriter::begin_record() {
  before_value();
  put(kEmptyDict);
  put(kMark);
  // marked is true since MARK is written at once, so an empty record is EMPTY_DICT MARK SETITEMS.
  open_.push_back({Open::Record, true, 0});
}

// The value written next completes the pair; the name's length goes out as 4 little-endian bytes.
void StateWriter::key(std::string_view name) {
  assert(!open_.empty() && open_.back().kind == Open::Record);
  put(kBinUnicode);
  le32(static_cast<std::uint32_t>(name.size()));
  put(name);
}

void StateWriter::end_record() {
  assert(!open_.empty() && open_.back().kind == Open::Record);
  open_.pop_back();
  put(kSetItems);
  after_value();
}

std::string StateWriter::finish() {
  assert(open_.empty());
  put(kStop);
  // Growth may have overshot through doubling, so the storage is cut back to the bytes actually
  // written.
  buffer_.trim(size_);
  return std::move(own_.text);
}

// Writes into out without bounds checks, in the layout decode_f64_tuple_canonical accepts.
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
