// Writes a record as a protocol-3 pickle of plain Python data. The opcode choices never depend on
// the data beyond what each method states, so identical records always give identical bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::persistence {

// Where a state's bytes go while they are written. The writer asks for room as it goes; by default
// they land in a std::string, and the binding layer supplies a buffer that is the bytes object it
// hands to Python, so a large state is written once and never copied.
class StateBuffer {
 public:
  // Makes the storage at least `capacity` bytes long, keeping its first bytes, and returns its
  // start (which may move). Throws std::bad_alloc when it cannot.
  virtual char* grow(std::size_t capacity) = 0;
  // The state is complete and `size` bytes long: trims the storage to it.
  virtual void trim(std::size_t size) = 0;

 protected:
  ~StateBuffer() = default;
};

class StateWriter {
 public:
  StateWriter();                             // into a string of its own, returned by finish()
  explicit StateWriter(StateBuffer& buffer);  // into `buffer`; finish() returns an empty string
  StateWriter(const StateWriter&) = delete;
  StateWriter& operator=(const StateWriter&) = delete;

  void f64(double v);           // BINFLOAT
  void f32(float v);            // widened exactly to double, then BINFLOAT
  void u32(std::uint32_t v);    // BININT below 2^31, else LONG1 with 5 bytes
  void count(std::uint64_t v);  // BININT below 2^31, else LONG1 with 9 bytes
  void boolean(bool v);         // NEWTRUE / NEWFALSE
  void none();                  // NONE

  // MARK ... TUPLE; a tuple always has at least one element.
  void begin_tuple();
  void end_tuple();
  // EMPTY_LIST, then (only if non-empty) MARK elements APPENDS, starting a new batch after every
  // 1000 elements.
  void begin_list();
  void end_list();
  // A whole list of single-precision values: the same bytes as begin_list, f32 for each, end_list.
  void f32_list(const float* v, std::size_t n);
  // EMPTY_DICT MARK (key value)* SETITEMS, batched like lists.
  void begin_record();
  void key(std::string_view name);
  void end_record();

  std::string finish();  // STOP; returns the state written into the writer's own string

  // Bytes that the values below will add, at least: writers of large records say it up front so
  // the buffer grows once instead of doubling (and copying) its way there.
  void expect_more(std::size_t bytes) { reserve_total(size_ + bytes); }
  static constexpr std::size_t kFloatBytes = 9;  // one BINFLOAT

 private:
  enum class Open : std::uint8_t { Tuple, List, Record };
  struct Frame {
    Open kind;
    bool marked;
    std::uint32_t batch;
  };

  class StringBuffer final : public StateBuffer {
   public:
    char* grow(std::size_t capacity) override {
      text.resize(capacity);
      return text.data();
    }
    void trim(std::size_t size) override { text.resize(size); }
    std::string text;
  };

  void before_value();
  void after_value();
  void reserve_total(std::size_t capacity);
  // Room for n more bytes, counted as written; the caller fills all of them.
  char* extend(std::size_t n) {
    if (capacity_ - size_ < n) reserve_total(size_ + n > 2 * capacity_ ? size_ + n : 2 * capacity_);
    char* out = data_ + size_;
    size_ += n;
    return out;
  }
  void put(char c) { *extend(1) = c; }
  void put(std::string_view bytes);
  void le32(std::uint32_t v);

  StringBuffer own_;
  StateBuffer& buffer_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::vector<Frame> open_;
};

// The bare-tuple state of the double-precision value classes:
// PROTO 3, MARK, n BINFLOAT, TUPLE, STOP.
constexpr std::size_t f64_tuple_state_size(std::size_t n) { return 5 + 9 * n; }
// Writes exactly f64_tuple_state_size(n) bytes, so callers can fill a preallocated buffer.
void encode_f64_tuple(const double* v, std::size_t n, char* out);
std::string encode_f64_tuple(const double* v, std::size_t n);

}  // namespace tarnwick::persistence
