// Writes a record as a protocol-3 pickle of plain Python data. The opcode choices never depend on
// the data beyond what each method states, so identical records always give identical bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::persistence {

class StateWriter {
 public:
  StateWriter();  // emits PROTO 3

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
  // EMPTY_DICT MARK (key value)* SETITEMS, batched like lists.
  void begin_record();
  void key(std::string_view name);
  void end_record();

  std::string finish();  // STOP; returns the state

 private:
  enum class Open : std::uint8_t { Tuple, List, Record };
  struct Frame {
    Open kind;
    bool marked;
    std::uint32_t batch;
  };

  void before_value();
  void after_value();
  void le32(std::uint32_t v);

  std::string out_;
  std::vector<Frame> open_;
};

// The bare-tuple state of the double-precision value classes:
// PROTO 3, MARK, n BINFLOAT, TUPLE, STOP.
constexpr std::size_t f64_tuple_state_size(std::size_t n) { return 5 + 9 * n; }
// Writes exactly f64_tuple_state_size(n) bytes, so callers can fill a preallocated buffer.
void encode_f64_tuple(const double* v, std::size_t n, char* out);
std::string encode_f64_tuple(const double* v, std::size_t n);

}  // namespace tarnwick::persistence
