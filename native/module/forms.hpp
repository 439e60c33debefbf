// The list, dict and JSON forms shared by the value classes. Each works on the flat run of doubles in the
// class's storage order; the class supplies only its length and its expectation text.
#pragma once
#include "module/ref.hpp"

#include <cstddef>

namespace tarnwick::py {

PyObject* list_of_doubles(const double* v, std::size_t n);
PyObject* nested_lists_of_doubles(const double* v, std::size_t rows, std::size_t cols);  // rows of `cols`

// The dict form: a list, tuple or other collections.abc.Sequence of exactly n numbers. Failures raise
// ValueError.
bool doubles_from_dict_form(PyObject* obj, std::size_t n, double* out);

PyObject* json_of_doubles(const double* v, std::size_t n);
// Failures of the text raise ValueError; a non-str raises TypeError.
bool doubles_from_json(PyObject* obj, std::size_t n, const char* expectation, double* out);

enum class Fallible { Raise, ReturnNone };
// Runs a dict/JSON decoder; the try_ forms turn a ValueError into None but let a TypeError through.
template <class Decode, class Wrap>
PyObject* decode_form(Fallible mode, Decode&& decode, Wrap&& wrap) {
  if (decode()) return wrap();
  if (mode == Fallible::ReturnNone && PyErr_ExceptionMatches(PyExc_ValueError)) {
    PyErr_Clear();
    Py_RETURN_NONE;
  }
  return nullptr;
}

}  // namespace tarnwick::py
