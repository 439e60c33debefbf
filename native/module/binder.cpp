/*
 * Implements Sig, the per-callable signature. The constructor stores the parameters and derives
 * the positional and required counts. bind and bind_tuple first place positional arguments, then
 * keywords through find_keyword and place_keyword, and finish_binding then checks required slots
 * and turns None into null for parameters that default to None. Every binding TypeError and the
 * text signature from doc are produced here.
 */
#include "module/binder.hpp"

#include <cstring>

namespace tarnwick::py {

// positional_ counts the leading parameters that are not keyword-only, and required_ counts the
// leading ones without a default: (a, b="0", *, c="None") gives 2 and 1. Both are computed before
// __pickle_state__ is appended, so that parameter can only be passed by keyword.
Sig::Sig(const char* owner, const char* name, std::initializer_list<Param> params, SigKind kind)
    : owner_(owner), name_(name), kind_(kind) {
  for (const Param& p : params) {
    params_[count_] = p;
    default_none_[count_] = p.default_text && std::strcmp(p.default_text, "None") == 0;
    ++count_;
  }
  while (positional_ < count_ && !params_[positional_].keyword_only) ++positional_;
  while (required_ < count_ && !params_[required_].default_text) ++required_;
  if (kind == SigKind::Constructor) {
    params_[count_] = Param{"__pickle_state__", "None"};
    default_none_[count_] = true;
    ++count_;
  }
}

// Built once and cached in doc_: a constructor Vec3 with (x="0") yields "Vec3(x=0, *,
// __pickle_state__=None)\n--\n\n", with '*' inserted before the first keyword-only parameter;
// static methods get no $self.
const char* Sig::doc() {
  if (doc_.empty()) {
    doc_ = kind_ == SigKind::Constructor ? owner_ : name_;
    doc_ += '(';
    bool first = true;
    auto sep = [&] {
      if (!first) doc_ += ", ";
      first = false;
    };
    if (kind_ == SigKind::Method) {
      sep();
      doc_ += "$self";
    }
    for (int i = 0; i < count_; ++i) {
      if (i == positional_) {
        sep();
        doc_ += '*';
      }
      sep();
      doc_ += params_[i].name;
      if (params_[i].default_text) {
        doc_ += '=';
        doc_ += params_[i].default_text;
      }
    }
    doc_ += ")\n--\n\n";
  }
  return doc_.c_str();
}

// For example, "Vec3.dot()" for a method or "Vec3.__new__()" for a constructor.
std::string Sig::display_name() const {
  std::string s = owner_;
  s += '.';
  s += kind_ == SigKind::Constructor ? "__new__" : name_;
  s += "()";
  return s;
}

// Names are interned and hashed lazily; the fallback loop is reached only after the first loop ran
// to the end, so every name is interned by then.
int Sig::find_keyword(PyObject* key) {
  for (int i = 0; i < count_; ++i) {
    if (!interned_[i]) {
      interned_[i] = PyUnicode_InternFromString(params_[i].name);
      if (!interned_[i]) return kLookupFailed;  // out of memory: reported, never taken for "no such name"
      interned_hash_[i] = PyObject_Hash(interned_[i]);
    }
    if (interned_[i] == key) return i;
  }
  // Keys that are not the interned names (an unpickler builds its own str for every load) are matched by
  // their cached hashes first, so only the right name is compared character by character.
  if (!PyUnicode_Check(key)) return -1;
  Py_hash_t h = PyObject_Hash(key);
  // When discard_trial_error() returns true, the key counts as unknown; otherwise the hashing
  // error propagates.
  if (h == -1) return discard_trial_error() ? -1 : kLookupFailed;
  for (int i = 0; i < count_; ++i) {
    if (interned_[i] && interned_hash_[i] == h && PyUnicode_Compare(interned_[i], key) == 0) return i;
  }
  return -1;
}

// For example, with required_ 1, positional_ 3 and 4 given: "X.f() takes from 1 to 3 positional
// arguments but 4 were given".
bool Sig::fail_too_many(Py_ssize_t given) const {
  const char* verb = given == 1 ? "was" : "were";
  if (required_ == positional_)
    PyErr_Format(PyExc_TypeError, "%s takes %d positional arguments but %zd %s given", display_name().c_str(),
                 positional_, given, verb);
  else
    PyErr_Format(PyExc_TypeError, "%s takes from %d to %d positional arguments but %zd %s given",
                 display_name().c_str(), required_, positional_, given, verb);
  return false;
}

bool Sig::fail_missing(PyObject** out) const {
  int missing[kMaxParams];
  int n = 0;
  for (int i = 0; i < required_; ++i)
    if (!out[i]) missing[n++] = i;
  std::string names;
  // Missing a, b and c gives "'a', 'b', and 'c'"; two names give "'a' and 'b'" with no comma.
  for (int k = 0; k < n; ++k) {
    if (k != 0) {
      if (n > 2) names += ',';
      names += k == n - 1 ? " and " : " ";
    }
    names += '\'';
    names += params_[missing[k]].name;
    names += '\'';
  }
  PyErr_Format(PyExc_TypeError, "%s missing %d required positional %s: %s", display_name().c_str(), n,
               n == 1 ? "argument" : "arguments", names.c_str());
  return false;
}

bool Sig::place_keyword(PyObject* key, PyObject* value, PyObject** out) {
  int i = find_keyword(key);
  if (i == kLookupFailed) return false;
  if (i < 0) {
    PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'", display_name().c_str(), key);
    return false;
  }
  // A slot already filled positionally and then named again is rejected; keyword-only slots cannot
  // be filled positionally, because nargs never exceeds positional_.
  if (out[i]) {
    PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%s'", display_name().c_str(), params_[i].name);
    return false;
  }
  out[i] = value;
  return true;
}

bool Sig::finish_binding(PyObject** out) const {
  for (int i = 0; i < required_; ++i)
    if (!out[i]) return fail_missing(out);
  // A required parameter given None keeps it; only defaulted parameters whose default is None map
  // None to null.
  for (int i = required_; i < count_; ++i)
    if (out[i] == Py_None && default_none_[i]) out[i] = nullptr;
  return true;
}

bool Sig::bind(PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames, PyObject** out) {
  // PyVectorcall_NARGS strips the offset flag; keyword values follow the positional ones in args,
  // hence args[nargs + k].
  Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  if (nargs > positional_) return fail_too_many(nargs);
  for (int i = 0; i < count_; ++i) out[i] = i < nargs ? args[i] : nullptr;
  if (kwnames) {
    Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k)
      if (!place_keyword(PyTuple_GET_ITEM(kwnames, k), args[nargs + k], out)) return false;
  }
  return finish_binding(out);
}

// The values stay alive through `args` and `kwargs`, which the caller holds for the whole call.
bool Sig::bind_tuple(PyObject* args, PyObject* kwargs, PyObject** out) {
  Py_ssize_t nargs = PyTuple_GET_SIZE(args);
  if (nargs > positional_) return fail_too_many(nargs);
  for (int i = 0; i < count_; ++i) out[i] = i < nargs ? PyTuple_GET_ITEM(args, i) : nullptr;
  if (kwargs) {
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    // Keywords are placed in dict order, and the first bad key's error is the one reported.
    while (PyDict_Next(kwargs, &pos, &key, &value))
      if (!place_keyword(key, value, out)) return false;
  }
  return finish_binding(out);
}

}  // namespace tarnwick::py
