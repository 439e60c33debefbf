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

// Whether the pending error may be discarded by a trial that goes on to another form or answers
// NotImplemented, False or "absent": only an ordinary Exception that is not a MemoryError. KeyboardInterrupt,
// SystemExit, GeneratorExit, the internal-failure type and MemoryError always reach the caller unchanged.
// With no error pending there is nothing to keep. Only ever called on a failure path.
inline bool pending_error_is_discardable() noexcept {
  PyObject* type = PyErr_Occurred();
  return !type || (PyErr_GivenExceptionMatches(type, PyExc_Exception) &&
                   !PyErr_GivenExceptionMatches(type, PyExc_MemoryError));
}

// Discards the pending error of a failed trial when it may be; otherwise leaves it pending and returns false,
// so the caller reports failure instead of trying the next form.
inline bool discard_trial_error() noexcept {
  if (!pending_error_is_discardable()) return false;
  PyErr_Clear();
  return true;
}

// Loops whose length comes from outside (items of a user sequence, a length the user reports) poll for
// signals through this every so many items, so Ctrl-C stops them promptly even when no Python code runs
// per item. Returns false with the signal handler's exception pending.
class SignalPoll {
 public:
  bool operator()() noexcept { return (++count_ & 1023u) != 0 || PyErr_CheckSignals() == 0; }

 private:
  unsigned count_ = 0;
};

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
