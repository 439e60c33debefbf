// Argument binding. Every method, static method and constructor declares one constant signature; the
// binder matches positional and keyword arguments against it and produces every binding TypeError in one
// place, and the text signature shown to Python is generated from the same data.
#pragma once
#include "module/errors.hpp"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

namespace tarnwick::py {

struct Param {
  const char* name;
  const char* default_text = nullptr;  // null: the parameter is required
  bool keyword_only = false;           // only the trailing parameters of a signature may be keyword-only
};

enum class SigKind { Method, Static, Constructor };

class Sig {
 public:
  static constexpr int kMaxParams = 8;

  // A constructor signature gets the keyword-only `__pickle_state__=None` appended.
  Sig(const char* owner, const char* name, std::initializer_list<Param> params, SigKind kind = SigKind::Method);

  const char* owner() const { return owner_; }
  const char* name() const { return name_; }
  SigKind kind() const { return kind_; }
  int count() const { return count_; }
  const Param& param(int i) const { return params_[i]; }
  // The docstring carrying only the text signature: "dot($self, rhs)\n--\n\n".
  const char* doc();

  // Fills out[0..count) with borrowed references; absent arguments, and None given for a parameter whose
  // default is None, are null. Returns false with TypeError set.
  bool bind(PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames, PyObject** out);
  // The same for the classic (tuple, dict) calling convention of tp_new.
  bool bind_tuple(PyObject* args, PyObject* kwargs, PyObject** out);

 private:
  // The index of the parameter named `key`, -1 for none, kLookupFailed with an error that must propagate.
  static constexpr int kLookupFailed = -2;
  int find_keyword(PyObject* key);
  bool place_keyword(PyObject* key, PyObject* value, PyObject** out);
  bool finish_binding(PyObject** out) const;
  std::string display_name() const;
  bool fail_too_many(Py_ssize_t given) const;
  bool fail_missing(PyObject** out) const;

  const char* owner_;
  const char* name_;
  SigKind kind_;
  Param params_[kMaxParams];
  bool default_none_[kMaxParams];
  PyObject* interned_[kMaxParams] = {};
  Py_hash_t interned_hash_[kMaxParams] = {};
  int count_ = 0;
  int positional_ = 0;
  int required_ = 0;
  std::string doc_;
};

// One converted parameter: the converter writes the native value into *out and reports success; a
// parameter that was not given leaves *out untouched (the caller pre-sets the default) and *given false.
template <class T>
struct Into {
  bool (*convert)(PyObject*, T*);
  T* out;
  bool* given;
};
template <class T>
Into<T> into(bool (*convert)(PyObject*, T*), T& out, bool* given = nullptr) {
  return Into<T>{convert, &out, given};
}

namespace detail {
template <class T>
bool convert_one(const Sig& sig, int index, PyObject* obj, const Into<T>& slot) {
  if (slot.given) *slot.given = obj != nullptr;
  if (!obj) return true;
  if (slot.convert(obj, slot.out)) return true;
  note_while_processing(sig.param(index).name);
  return false;
}
template <class... T, std::size_t... I>
bool convert_all(const Sig& sig, PyObject** objs, std::index_sequence<I...>, const Into<T>&... slots) {
  return (convert_one(sig, static_cast<int>(I), objs[I], slots) && ...);
}
}  // namespace detail

// Binds, then converts every given argument in signature order; the first conversion failure keeps its
// own exception and gains the note naming the parameter.
template <class... T>
bool parse(Sig& sig, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames, const Into<T>&... slots) {
  // Sized for any signature: binding fills one entry per parameter, however many of them are converted.
  PyObject* objs[Sig::kMaxParams];
  if (!sig.bind(args, nargsf, kwnames, objs)) return false;
  return detail::convert_all(sig, objs, std::index_sequence_for<T...>{}, slots...);
}

// Runs the conversion of one already-bound argument with the same note on failure.
template <class T>
bool convert_arg(const Sig& sig, int index, PyObject* obj, bool (*convert)(PyObject*, T*), T* out) {
  if (convert(obj, out)) return true;
  note_while_processing(sig.param(index).name);
  return false;
}

// The two calling conventions of a constructor over one signature: vectorcall for ordinary calls, and the
// classic (tuple, dict) form used when unpickling calls `cls.__new__(cls, **kwargs)`. `FromBound` receives
// the bound arguments (null for absent ones) and builds the instance.
template <Sig& (*SigOf)(), PyObject* (*FromBound)(PyObject**)>
struct Constructor {
  static PyObject* vectorcall(PyObject*, PyObject* const* args, size_t nargsf, PyObject* kw) noexcept {
    try {
      PyObject* bound[Sig::kMaxParams];
      if (!SigOf().bind(args, static_cast<Py_ssize_t>(nargsf), kw, bound)) return nullptr;
      return FromBound(bound);
    } catch (...) {
      translate_current_exception();
      return nullptr;
    }
  }
  static PyObject* tp_new(PyTypeObject*, PyObject* args, PyObject* kwargs) noexcept {
    try {
      PyObject* bound[Sig::kMaxParams];
      if (!SigOf().bind_tuple(args, kwargs, bound)) return nullptr;
      return FromBound(bound);
    } catch (...) {
      translate_current_exception();
      return nullptr;
    }
  }
};

}  // namespace tarnwick::py
