/*
 * Converts flat runs of doubles to lists, nested lists and JSON text, and reads them back for the
 * dict and JSON forms. Element failures are reported as ValueError, while errors that may not be
 * discarded, such as interrupts and memory errors, pass through unchanged.
 */
#include "module/forms.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "common/json_array.hpp"
#include "common/number_text.hpp"
#include "module/convert.hpp"

namespace tarnwick::py {

PyObject* list_of_doubles(const double* v, std::size_t n) {
  Ref list(PyList_New(static_cast<Py_ssize_t>(n)));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    PyObject* f = PyFloat_FromDouble(v[i]);
    // Returning here lets the Ref drop the partly filled list; its unfilled slots are still null,
    // which list deallocation accepts.
    if (!f) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), f);
  }
  return list.release();
}

PyObject* nested_lists_of_doubles(const double* v, std::size_t rows, std::size_t cols) {
  Ref list(PyList_New(static_cast<Py_ssize_t>(rows)));
  if (!list) return nullptr;
  for (std::size_t r = 0; r < rows; ++r) {
    // Row r starts at v + r * cols; for example, with 3 columns, row 2 starts at v + 6.
    PyObject* inner = list_of_doubles(v + r * cols, cols);
    if (!inner) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(r), inner);
  }
  return list.release();
}

static bool is_abc_sequence(PyObject* obj) {
  if (PyList_Check(obj) || PyTuple_Check(obj)) return true;
  // The Sequence ABC is imported once and cached; if the import fails, the static stays null, the
  // import error stays pending and a later call tries again.
  static PyObject* sequence_abc = nullptr;
  if (!sequence_abc) {
    Ref abc(PyImport_ImportModule("collections.abc"));
    if (!abc) return false;
    sequence_abc = PyObject_GetAttrString(abc.get(), "Sequence");
    if (!sequence_abc) return false;
  }
  int r = PyObject_IsInstance(obj, sequence_abc);
  // An isinstance failure that may be discarded is treated as "not a sequence".
  if (r < 0) discard_trial_error();  // what may not be discarded stays pending for the caller
  return r > 0;
}

// Rewraps a discardable pending error as a ValueError with the same message text, or "invalid
// element" when str() of it fails. It always returns false, so callers can return its result
// directly.
static bool convert_error_to_value_error() {
  if (!pending_error_is_discardable()) return false;  // interrupts and memory errors pass through unchanged
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  Ref t(type), v(value), b(tb);
  Ref text(value ? PyObject_Str(value) : nullptr);
  if (!text) {
    if (!discard_trial_error()) return false;
    PyErr_SetString(PyExc_ValueError, "invalid element");
  } else {
    PyErr_SetObject(PyExc_ValueError, text.get());
  }
  return false;
}

bool doubles_from_dict_form(PyObject* obj, std::size_t n, double* out) {
  if (!is_abc_sequence(obj)) {
    // An error pending here came from the ABC import or from an isinstance error that could not be
    // discarded.
    if (PyErr_Occurred()) return false;
    PyErr_Format(PyExc_ValueError, "expected a sequence, got '%s'", Py_TYPE(obj)->tp_name);
    return false;
  }
  Py_ssize_t len = PyObject_Length(obj);
  if (len < 0) return convert_error_to_value_error();
  // The negative case is handled above, so this cast cannot wrap.
  if (static_cast<std::size_t>(len) != n) {
    PyErr_Format(PyExc_ValueError, "expected sequence of length %zu, got %zd", n, len);
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    Ref item(PySequence_GetItem(obj, static_cast<Py_ssize_t>(i)));
    if (!item) return convert_error_to_value_error();
    // Any real number is accepted (NumPy scalars included); str, bytes and containers are not numbers.
    if (!PyFloat_Check(item.get()) && !PyLong_Check(item.get()) && !PyNumber_Check(item.get())) {
      PyErr_Format(PyExc_ValueError, "expected a number at index %zu, got '%s'", i, Py_TYPE(item.get())->tp_name);
      return false;
    }
    // Any failure of the float conversion, even on an item that passed the number check, is
    // rewrapped as ValueError.
    if (!to_double(item.get(), &out[i])) return convert_error_to_value_error();
  }
  return true;
}

PyObject* json_of_doubles(const double* v, std::size_t n) {
  std::string s = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ',';
    // JSON has no NaN or infinity, so non-finite values are written as null; for example, {2.5,
    // NaN} ends in ",null]".
    if (std::isfinite(v[i]))
      text::append_json_number(s, v[i]);
    else
      s += "null";
  }
  s += ']';
  return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

bool doubles_from_json(PyObject* obj, std::size_t n, const char* expectation, double* out) {
  std::string_view text;
  if (!to_str(obj, &text)) return false;
  // Parsing goes into a 16-slot scratch array, so out is written only after the whole text has
  // parsed; any n above 16 is refused.
  double tmp[16];
  std::string error;
  if (n > 16 || !text::parse_json_number_array(text, n, expectation, tmp, &error)) {
    PyErr_SetString(PyExc_ValueError, error.c_str());
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = tmp[i];
  return true;
}

}  // namespace tarnwick::py
