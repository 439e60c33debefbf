// Error translation: the internal-failure exception, exception notes for argument conversion, and the
// trampolines that keep C++ exceptions from ever crossing into the interpreter.
#pragma once
#include "module/ref.hpp"

#include <new>

#include "common/internal_error.hpp"

namespace tarnwick::py {

// The exception type for broken internal invariants. It derives from BaseException directly so that a
// bare `except Exception` does not swallow it. Created on first need; not bound in the module.
PyObject* internal_failure_type();
void raise_internal_failure(const char* message);

// Attaches the note "while processing '<name>'" to the exception being raised (interpreters with add_note).
void note_while_processing(const char* name);

// Turns the error message of the pending exception into `prefix + message` for a fresh ValueError; used
// where a decoding layer reports failures as text.
PyObject* raise_value_error(const char* prefix, const std::string& message);

// Thrown through native code by a callback that has already set the Python error (for example a warning
// the filters turned into an exception): the boundary only has to return failure.
struct PythonErrorSet {};

inline void translate_current_exception() noexcept {
  try {
    throw;
  } catch (const PythonErrorSet&) {
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    raise_internal_failure(e.what());
  } catch (...) {
    raise_internal_failure("unknown internal error");
  }
}

using FastMethod = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

// Every native entry point goes through one of these adapters.
template <FastMethod F>
PyObject* method_trampoline(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  try {
    return F(self, args, nargs, kwnames);
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}

template <PyObject* (*F)(PyObject*, PyObject*)>
PyObject* binary_trampoline(PyObject* a, PyObject* b) noexcept {
  try {
    return F(a, b);
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}

}  // namespace tarnwick::py
