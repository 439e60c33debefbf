// Owned references. Method bodies hold every new reference in a Ref so that each early return releases it;
// nothing outside this header pairs Py_INCREF with Py_DECREF by hand.
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace tarnwick::py {

class Ref {
 public:
  Ref() = default;
  // Takes ownership of a new reference (which may be null after a failed call).
  explicit Ref(PyObject* owned) : p_(owned) {}
  static Ref borrow(PyObject* o) {
    Py_XINCREF(o);
    return Ref(o);
  }
  Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Ref& operator=(Ref&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(p_); }

  PyObject* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands the reference to the caller (for returning it to the interpreter).
  PyObject* release() { return std::exchange(p_, nullptr); }

 private:
  PyObject* p_ = nullptr;
};

// A new reference to `o`, for returning an existing object.
inline PyObject* new_ref(PyObject* o) {
  Py_INCREF(o);
  return o;
}

}  // namespace tarnwick::py
