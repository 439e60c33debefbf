/*
 * Provides the pickle support that the classes share. It builds the ((), {"__pickle_state__":
 * state}) newargs pair and the protocol-2 reduce tuple around it, encodes and decodes fixed-length
 * tuples of doubles, and implements a state buffer that writes straight into a resizable bytes
 * object. The state builders and raise helpers return null with a Python error set on failure; the
 * buffer signals failure with std::bad_alloc instead.
 */
#include "module/protocol.hpp"

#include "module/errors.hpp"
#include "persistence/state_reader.hpp"
#include "persistence/state_writer.hpp"

namespace tarnwick::py {

PyObject* newargs_with_state(PyObject* state_bytes) {
  // The Ref takes ownership, so a null state from a failed encode falls straight through with its
  // error still set.
  Ref state(state_bytes);
  if (!state) return nullptr;
  static PyObject* key = nullptr;
  // The key is interned once and cached for later calls.
  if (!key && !(key = PyUnicode_InternFromString("__pickle_state__"))) return nullptr;
  Ref kwargs(PyDict_New());
  if (!kwargs || PyDict_SetItem(kwargs.get(), key, state.get()) < 0) return nullptr;
  Ref args(PyTuple_New(0));
  if (!args) return nullptr;
  return PyTuple_Pack(2, args.get(), kwargs.get());
}

PyObject* reduce_with_state(PyObject* self, PyObject* state_bytes, long protocol) {
  Ref state(state_bytes);
  if (!state) return nullptr;
  // Protocols 0 and 1 are delegated to object.__reduce_ex__.
  if (protocol < 2)
    return PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyBaseObject_Type), "__reduce_ex__", "Ol", self, protocol);
  static PyObject* newobj_ex = nullptr;
  if (!newobj_ex) {
    Ref copyreg(PyImport_ImportModule("copyreg"));
    if (!copyreg) return nullptr;
    newobj_ex = PyObject_GetAttrString(copyreg.get(), "__newobj_ex__");
    if (!newobj_ex) return nullptr;
  }
  // The state is released because newargs_with_state steals it.
  Ref newargs(newargs_with_state(state.release()));
  if (!newargs) return nullptr;
  // These items are borrowed; PyTuple_Pack adds its own references, so newargs can be dropped
  // afterwards.
  Ref call_args(PyTuple_Pack(3, reinterpret_cast<PyObject*>(Py_TYPE(self)), PyTuple_GET_ITEM(newargs.get(), 0),
                             PyTuple_GET_ITEM(newargs.get(), 1)));
  if (!call_args) return nullptr;
  // The three Nones fill the state, list-items and dict-items slots of the reduce tuple.
  return PyTuple_Pack(5, newobj_ex, call_args.get(), Py_None, Py_None, Py_None);
}

PyObject* encode_doubles_state(const double* v, std::size_t n) {
  std::size_t size = persistence::f64_tuple_state_size(n);
  PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
  // The encoder writes into a bytes object sized exactly for it; if allocation fails, null is
  // returned with MemoryError set.
  if (bytes) persistence::encode_f64_tuple(v, n, PyBytes_AS_STRING(bytes));
  return bytes;
}

char* BytesStateBuffer::grow(std::size_t capacity) {
  // No bytes object can exceed PY_SSIZE_T_MAX, so a larger request is reported as bad_alloc.
  if (capacity > static_cast<std::size_t>(PY_SSIZE_T_MAX)) throw std::bad_alloc();
  const auto size = static_cast<Py_ssize_t>(capacity);
  if (!bytes_) {
    bytes_ = Ref(PyBytes_FromStringAndSize(nullptr, size));
  } else {
    // Resizing needs the only reference; on failure it releases the object and sets MemoryError.
    PyObject* resized = bytes_.release();
    // On failure, resized comes back null and bytes_ stays empty, so the check below throws.
    if (_PyBytes_Resize(&resized, size) == 0) bytes_ = Ref(resized);
  }
  if (!bytes_) throw std::bad_alloc();
  return PyBytes_AS_STRING(bytes_.get());
}

// Trimming reuses grow, which resizes the object down to the final size.
void BytesStateBuffer::trim(std::size_t size) { grow(size); }

PyObject* raise_decode_failed(const std::string& description) {
  return raise_value_error("pickle decode failed: ", description);
}

PyObject* raise_encode_failed(const std::string& description) {
  return raise_value_error("pickle encode failed: ", description);
}

bool decode_doubles_state(std::string_view state, std::size_t n, const char* expectation, double* out) {
  // The canonical layout is tried first; any other state goes through the general reader into
  // scratch, so out is written only on success.
  if (persistence::decode_f64_tuple_canonical(state, n, out)) return true;
  double tmp[16];
  auto failure = persistence::decode_state(
      state, [&](persistence::Node root) { persistence::read_f64_tuple(root, n, expectation, tmp); });
  if (failure) {
    raise_decode_failed(*failure);
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = tmp[i];
  return true;
}

}  // namespace tarnwick::py
