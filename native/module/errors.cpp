/*
 * Implements the error helpers declared in the header: the lazily created internal-failure
 * exception type, the "while processing" note added to a pending exception, and a ValueError built
 * from a prefix and a message.
 */
#include "module/errors.hpp"

#include <string>

namespace tarnwick::py {

PyObject* internal_failure_type() {
  static PyObject* type = nullptr;
  // The type is cached in a function-local static; if creation fails the static stays null, so a
  // later call tries again.
  if (!type) type = PyErr_NewException("tarnwick.InternalFailure", PyExc_BaseException, nullptr);
  return type;
}

void raise_internal_failure(const char* message) {
  PyObject* type = internal_failure_type();
  if (!type) return;  // creating the type failed; that error stays set
  PyErr_SetString(type, message);
}

void note_while_processing(const char* name) {
#if PY_VERSION_HEX >= 0x030B0000
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  // Normalizing turns the fetched value into an exception instance, which add_note needs.
  PyErr_NormalizeException(&type, &value, &tb);
  if (value) {
    if (tb) PyException_SetTraceback(value, tb);
    std::string note = std::string("while processing '") + name + "'";
    Ref text(PyUnicode_FromStringAndSize(note.data(), static_cast<Py_ssize_t>(note.size())));
    Ref result(text ? PyObject_CallMethod(value, "add_note", "O", text.get()) : nullptr);
    if (!result) PyErr_Clear();  // notes are informational; never replace the real error
  }
  PyErr_Restore(type, value, tb);
#else
  (void)name;
#endif
}

PyObject* raise_value_error(const char* prefix, const std::string& message) {
  std::string text = std::string(prefix) + message;
  // Decoding with "replace" keeps invalid UTF-8 in the message from making the decode itself fail.
  Ref s(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
  if (s) PyErr_SetObject(PyExc_ValueError, s.get());
  return nullptr;
}

}  // namespace tarnwick::py
