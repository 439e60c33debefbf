// The mutable class SphereCollection. It keeps the common protocol (keyword-only pickle state, generic
// __dict__ and __dataclass_fields__, abs_diff_eq) but, unlike the shape classes, carries an access flag:
// push and clear hold it exclusively for the whole call, every other method holds it shared.
#include "bindings/sphere_collection.hpp"

#include <string>
#include <vector>

#include "bindings/bulk_queries.hpp"
#include "bindings/classes.hpp"
#include "bindings/shape_convert.hpp"
#include "collision/collider/spheres_state.hpp"
#include "collision/shape_state.hpp"
#include "module/dispatch.hpp"
#include "module/protocol.hpp"

namespace tarnwick::py {

namespace {

using collision::Sphere;
using collision::SpheresSoA;
using Record = SphereCollectionRecord;

// Gives MutableClass the registry id, the class name and the pickle state codec. decode fills
// `out` through collision::decode_state and passes its optional string result back unchanged.
struct Traits {
  using Data = SpheresSoA;
  static constexpr ClassId kId = ClassId::SphereCollection;
  static constexpr const char* kName = "SphereCollection";
  static std::string encode(const Data& d) { return collision::encode_state(d); }
  static std::optional<std::string> decode(std::string_view state, Data* out) {
    return collision::decode_state(state, out);
  }
};
using C = MutableClass<Traits>;
constexpr const char* kName = Traits::kName;

// The record of `o` holds the sphere set (`value`) and its access `flag`; every method reaches
// both through this reference.
Record& me(PyObject* o) { return C::me(o); }
PyObject* wrap(SpheresSoA set) { return C::wrap(std::move(set)); }

// The sphere kind: an exact Sphere, else the attributes center and radius.
bool to_sphere(PyObject* o, Sphere* out) {
  // An exact Sphere is copied out directly. Any other object, subclasses included, goes through
  // the attribute lookup.
  if (is_exact(o, ClassId::Sphere)) {
    *out = value_of<Sphere>(o);
    return true;
  }
  return from_attributes(o, out);
}

PyObject* index_error() {
  PyErr_SetString(PyExc_IndexError, "SphereCollection index out of range");
  return nullptr;
}

// ---- static constructors ---------------------------------------------------------------------------------

Sig s_with_capacity{kName, "with_capacity", {{"cap"}}, SigKind::Static};
PyObject* with_capacity(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  std::size_t cap;
  // A failed conversion of `cap` leaves the Python error set and returns null before any
  // collection is built.
  if (!parse(s_with_capacity, args, nargs, kw, into(to_index, cap))) return nullptr;
  return wrap(SpheresSoA::with_capacity(cap));
}

// to_list_of applies to_sphere to each element, so a list may mix exact Sphere instances with
// objects that have center and radius attributes.
bool to_sphere_list(PyObject* o, std::vector<Sphere>* out) { return to_list_of<Sphere>(o, to_sphere, out); }
Sig s_from_slice{kName, "from_slice", {{"spheres"}}, SigKind::Static};
PyObject* from_slice(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  std::vector<Sphere> spheres;
  if (!parse(s_from_slice, args, nargs, kw, into(to_sphere_list, spheres))) return nullptr;
  return wrap(SpheresSoA::from_spheres(spheres));
}

// ---- reading methods -------------------------------------------------------------------------------------

Sig s_len{kName, "len", {}};
PyObject* len(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  // The guard is taken before the arguments are parsed; if it tests false, the call returns null
  // without reading the set.
  SharedAccess access(me(self).flag);
  if (!access || !parse(s_len, args, nargs, kw)) return nullptr;
  return PyLong_FromSize_t(me(self).value.size());
}

Sig s_is_empty{kName, "is_empty", {}};
PyObject* is_empty(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  SharedAccess access(me(self).flag);
  if (!access || !parse(s_is_empty, args, nargs, kw)) return nullptr;
  return PyBool_FromLong(me(self).value.empty());
}

// Slots at or beyond the live count are refused like __getitem__ refuses them.
Sig s_get{kName, "get", {{"index"}}};
PyObject* get(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  SharedAccess access(me(self).flag);
  std::size_t index;
  if (!access || !parse(s_get, args, nargs, kw, into(to_index, index))) return nullptr;
  const SpheresSoA& set = me(self).value;
  // No negative wrap-around happens here, unlike mp_subscript. With three spheres, index 3 is
  // refused.
  if (index >= set.size()) return index_error();
  return to_py(set.slot(index));
}

Sig s_any_collides_sphere{kName, "any_collides_sphere", {{"sphere"}}};
PyObject* any_collides_sphere(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  SharedAccess access(me(self).flag);
  Sphere s;
  if (!access || !parse(s_any_collides_sphere, args, nargs, kw, into(to_sphere, s))) return nullptr;
  const SpheresSoA& set = me(self).value;
  // An empty set answers False without calling the collider query.
  return PyBool_FromLong(!set.empty() && set.any_collides_sphere(s));
}

bool to_collection(PyObject* o, PyObject** out) {
  // Only an instance of this class is accepted, unlike to_sphere, which also takes any object with
  // the right attributes.
  if (!C::is_own(o)) return fail_not_instance(o, kName);
  *out = o;
  return true;
}
Sig s_abs_diff_eq{kName, "abs_diff_eq", {{"rhs"}, {"max_abs_diff"}}};
PyObject* abs_diff_eq(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  SharedAccess access(me(self).flag);
  PyObject* rhs;
  float bound;
  if (!access || !parse(s_abs_diff_eq, args, nargs, kw, into(to_collection, rhs), into(to_float32, bound)))
    return nullptr;
  // The right-hand collection's flag is taken only after self's flag and the arguments have been
  // read. When `rhs` is `self`, the same flag is held shared twice.
  SharedAccess rhs_access(me(rhs).flag);
  if (!rhs_access) return nullptr;
  return PyBool_FromLong(collision::abs_diff_eq(me(self).value, me(rhs).value, bound));
}

// ---- changing methods ------------------------------------------------------------------------------------

Sig s_push{kName, "push", {{"sphere"}}};
PyObject* push(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  // The exclusive hold covers argument conversion as well. Python code run while reading center
  // and radius that calls back into this collection finds the flag already taken.
  ExclusiveAccess access(me(self).flag);
  Sphere s;
  if (!access || !parse(s_push, args, nargs, kw, into(to_sphere, s))) return nullptr;
  me(self).value.push(s);
  Py_RETURN_NONE;
}

Sig s_clear{kName, "clear", {}};
PyObject* clear(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  ExclusiveAccess access(me(self).flag);
  if (!access || !parse(s_clear, args, nargs, kw)) return nullptr;
  me(self).value.clear();
  Py_RETURN_NONE;
}

// ---- slots -----------------------------------------------------------------------------------------------

Py_ssize_t mp_length(PyObject* self) noexcept {
  // -1 is the slot's error value when the flag cannot be taken shared.
  SharedAccess access(me(self).flag);
  if (!access) return -1;
  return static_cast<Py_ssize_t>(me(self).value.size());
}

// Negative indices count from the end; anything still outside [0, len) is an IndexError.
PyObject* mp_subscript(PyObject* self, PyObject* key) noexcept {
  try {
    SharedAccess access(me(self).flag);
    if (!access) return nullptr;
    // Any object with __index__ is accepted; on failure, the error is annotated as concerning
    // "index".
    Ref index(PyNumber_Index(key));
    if (!index) {
      note_while_processing("index");
      return nullptr;
    }
    int overflow = 0;
    // Out-of-range values set `overflow` and return -1 with no error set. The PyErr_Occurred test
    // therefore lets them through, and the overflow check below turns them into IndexError.
    long long i = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
    if (i == -1 && PyErr_Occurred()) return nullptr;
    const SpheresSoA& set = me(self).value;
    const auto n = static_cast<long long>(set.size());
    if (overflow) return index_error();
    // With three spheres, key -1 becomes 2 and key -4 becomes -1, which is refused; key 3 is
    // refused as is.
    if (i < 0) i += n;
    if (i < 0 || i >= n) return index_error();
    return to_py(set.slot(static_cast<std::size_t>(i)));
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}

PyObject* repr(PyObject* self) noexcept {
  SharedAccess access(me(self).flag);
  if (!access) return nullptr;
  // Only the length is shown, for example "SphereCollection(len=2)".
  const std::string s = "SphereCollection(len=" + std::to_string(me(self).value.size()) + ")";
  return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

// The third entry, mp_ass_subscript, is null, so item assignment and deletion through subscripts
// are not supported.
PyMappingMethods mapping = {mp_length, mp_subscript, nullptr};

}  // namespace

// Lets other bindings hand out a set as a Python object without going through a constructor
// signature.
PyObject* new_sphere_collection(SpheresSoA set) { return wrap(std::move(set)); }

SphereCollectionRecord* sphere_collection_record(PyObject* o) { return C::is_own(o) ? &C::me(o) : nullptr; }

PyTypeObject* create_sphere_collection_type() {
  // The class's own methods come first; the bulk query methods are appended after them.
  std::vector<MethodEntry> methods{
          method<abs_diff_eq>(s_abs_diff_eq),
          method<with_capacity>(s_with_capacity),
          method<from_slice>(s_from_slice),
          method<len>(s_len),
          method<is_empty>(s_is_empty),
          method<push>(s_push),
          method<get>(s_get),
          method<clear>(s_clear),
          method<any_collides_sphere>(s_any_collides_sphere),
  };
  const std::vector<MethodEntry> bulk = sphere_collection_bulk_methods();
  methods.insert(methods.end(), bulk.begin(), bulk.end());
  return C::create(methods, repr, &mapping);
}

}  // namespace tarnwick::py
