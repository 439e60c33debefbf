// The protocol every class shares: the pickle state keyword, `__getnewargs_ex__`, and the decoding and
// encoding of states with their documented failure messages.
#pragma once
#include "module/ref.hpp"
#include "persistence/state_writer.hpp"

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

namespace tarnwick::py {

// ((), {"__pickle_state__": state})
PyObject* newargs_with_state(PyObject* state_bytes);

// `__reduce_ex__(protocol)`: for protocol 2 and above the tuple object.__reduce_ex__ derives from
// `__getnewargs_ex__`, (copyreg.__newobj_ex__, (cls, (), {"__pickle_state__": state}), None, None, None),
// built directly instead of through the generic path; older protocols are handed to object.__reduce_ex__,
// which refuses keyword construction as it always does. `state` is stolen.
PyObject* reduce_with_state(PyObject* self, PyObject* state, long protocol);

// The state of a double-precision value class: a tuple of n doubles. Writes straight into a new bytes object.
PyObject* encode_doubles_state(const double* v, std::size_t n);
// Reads such a state (the canonical form directly, anything else through the general reader). On failure
// raises ValueError "pickle decode failed: ..." and returns false.
bool decode_doubles_state(std::string_view state, std::size_t n, const char* expectation, double* out);

// A state written straight into the bytes object that Python receives: grown in place as the writer
// asks for room (a large one is never copied), trimmed to size at the end.
class BytesStateBuffer final : public persistence::StateBuffer {
 public:
  char* grow(std::size_t capacity) override;
  void trim(std::size_t size) override;
  // The finished state (new reference), or nullptr with MemoryError set if writing failed.
  PyObject* release() { return bytes_.release(); }

 private:
  Ref bytes_;
};

// Encodes a record with its own `encode_state(record, buffer)` into a new bytes object; nullptr with
// MemoryError set when the memory is not there.
template <class Record>
PyObject* state_bytes_of(const Record& r) {
  BytesStateBuffer out;
  try {
    encode_state(r, out);
  } catch (const std::bad_alloc&) {
    if (!PyErr_Occurred()) PyErr_NoMemory();
    return nullptr;
  }
  return out.release();
}

PyObject* raise_decode_failed(const std::string& description);
PyObject* raise_encode_failed(const std::string& description);

}  // namespace tarnwick::py
