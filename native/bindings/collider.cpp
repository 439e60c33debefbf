// The mutable class Collider. Like SphereCollection it carries an access flag: add, include and
// refine_bounding hold it exclusively for the whole call (argument conversion included), every other method
// holds it shared, so a duck-typed argument that reads or changes the same collider mid-call fails cleanly.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bindings/bulk_queries.hpp"
#include "bindings/classes.hpp"
#include "bindings/shape_convert.hpp"
#include "bindings/sphere_collection.hpp"
#include "collision/bounds.hpp"
#include "collision/collider/collider.hpp"
#include "collision/collider/collider_state.hpp"
#include "bindings/mutable_class.hpp"
#include "module/dispatch.hpp"
#include "module/protocol.hpp"

namespace tarnwick::py {

namespace {

using collision::AnyShape;
using collision::Collider;

// Hooks MutableClass needs: the class id, the Python name and decode, which restores a collider
// from serialized state and passes decode_state's optional string straight through.
struct Traits {
  using Data = Collider;
  static constexpr ClassId kId = ClassId::Collider;
  static constexpr const char* kName = "Collider";
  static std::optional<std::string> decode(std::string_view state, Data* out) {
    return collision::decode_state(state, out);
  }
};
using C = MutableClass<Traits>;
using Record = C::Record;
constexpr const char* kName = Traits::kName;

// The record behind a Collider instance, holding its access flag and the collider value; every
// method below reaches the collider through it.
Record& me(PyObject* o) { return C::me(o); }
PyObject* wrap(Collider c) { return C::wrap(std::move(c)); }

// ---- the collider-like conversion ------------------------------------------------------------------------

// A shape of one class: an exact instance, else that class's attribute set (a point cloud only as an
// instance).
template <class T>
bool to_kind(PyObject* o, T* out) {
  AnyShape any;
  // Point clouds have no attribute-set form: anything but an exact Pointcloud instance fails.
  if constexpr (std::is_same_v<T, collision::Pointcloud>) {
    if (!is_exact(o, ClassId::Pointcloud)) return fail_not_instance(o, "Pointcloud");
    *out = value_of<T>(o);
    return true;
  } else {
    // Only the exact class is copied directly; a subclass or an unrelated object falls to
    // from_attributes, which reads the class's attribute set.
    if (Py_TYPE(o) == type_of(ClassIdOf<T>::value)) {
      *out = value_of<T>(o);
      return true;
    }
    return from_attributes(o, out);
  }
}

// "PyCollider: capsules() is not a sequence of shapes: TypeError: ..." from the pending error. An interrupt
// or a memory error is not a description of the accessor's result and passes through unchanged.
void fail_accessor(const char* accessor) {
  // Only a discardable error is rewritten; anything else stays pending as it is.
  if (!pending_error_is_discardable()) return;
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  Ref t(type), v(value), b(tb);
  std::string detail = "unknown error";
  if (t) {
    // The detail is the exception type's name after its last dot plus its str(), e.g. a class
    // mod.BadShape raised with "oops" gives "BadShape: oops".
    detail = reinterpret_cast<PyTypeObject*>(t.get())->tp_name;
    const char* dot = std::strrchr(detail.c_str(), '.');
    if (dot) detail = dot + 1;
    Ref text(v ? PyObject_Str(v.get()) : nullptr);
    if (text) {
      const char* utf8 = PyUnicode_AsUTF8(text.get());
      if (utf8) detail += std::string(": ") + utf8;
    }
    // If discarding fails, the original error stays pending and no TypeError replaces it.
    if (!discard_trial_error()) return;
  }
  PyErr_Format(PyExc_TypeError, "PyCollider: %s() is not a sequence of shapes: %s", accessor, detail.c_str());
}

// Calls `o.<name>()`. A lookup or call that raises an ordinary error gives null with no error pending: the
// accessor counts as absent. An error that may not be discarded gives null with it pending and sets `failed`.
Ref call_accessor(PyObject* o, const char* name, bool* failed) {
  // The method is looked up first and called only if found, so a non-callable attribute fails at
  // the call rather than at the lookup.
  Ref method(PyObject_GetAttrString(o, name));
  Ref result(method ? PyObject_CallNoArgs(method.get()) : nullptr);
  if (!result && !discard_trial_error()) *failed = true;
  return result;
}

// Adds the Spheres of a spheres() result along three paths: a SphereCollection read in place, a
// list made only of exact Spheres, or any object answering __len__ and __getitem__.
bool add_spheres_from(PyObject* result, Collider* out) {
  if (SphereCollectionRecord* rec = sphere_collection_record(result)) {
    // The collection is read under its own shared access, so one held exclusively by a concurrent
    // change makes this fail instead of reading a half-changed set; the poll lets Ctrl-C stop a
    // long copy.
    SharedAccess access(rec->flag);
    if (!access) return false;
    SignalPoll poll;
    for (std::size_t i = 0; i < rec->value.size(); ++i) {
      if (!poll()) return false;
      collision::add(*out, AnyShape{rec->value.slot(i)});
    }
    return true;
  }
  if (PyList_Check(result)) {
    // Every item is checked before any is added, so a list with one non-Sphere goes to the general
    // path below; an empty list passes and adds nothing.
    bool all_spheres = true;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(result); ++i)
      all_spheres = all_spheres && is_exact(PyList_GET_ITEM(result, i), ClassId::Sphere);
    if (all_spheres) {
      Ref items(PySequence_List(result));  // a snapshot: adding runs no Python code, but be safe
      if (!items) return false;
      SignalPoll poll;
      for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.get()); ++i) {
        if (!poll()) return false;
        collision::add(*out, AnyShape{value_of<collision::Sphere>(PyList_GET_ITEM(items.get(), i))});
      }
      return true;
    }
  }
  // Anything else: whatever its items 0 .. len - 1 yield that is a Sphere. The reported length is only an
  // upper bound: without a __getitem__ there is nothing to read, and an IndexError ends the sequence, so a
  // length that claims more than the object holds costs nothing; a long real sequence stops on Ctrl-C.
  Ref len_obj(PyObject_CallMethod(result, "__len__", nullptr));
  // A failing __len__ is discarded when it may be, and then the result adds nothing but does not
  // fail the conversion.
  if (!len_obj) return discard_trial_error();
  const Py_ssize_t n = PyNumber_AsSsize_t(len_obj.get(), nullptr);
  // A negative length, including the -1 of a failed conversion, goes through the same discard as a
  // failing __len__.
  if (n < 0) return discard_trial_error();
  if (n == 0) return true;
  Ref getitem(PyObject_GetAttrString(result, "__getitem__"));
  if (!getitem) return discard_trial_error();
  SignalPoll poll;
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (!poll()) return false;
    Ref index(PyLong_FromSsize_t(i));
    if (!index) return false;
    Ref item(PyObject_CallOneArg(getitem.get(), index.get()));
    // IndexError ends the scan as a normal end of sequence; any other discardable error skips just
    // that index, and an undiscardable one aborts.
    if (!item) {
      if (PyErr_ExceptionMatches(PyExc_IndexError)) {
        PyErr_Clear();
        break;
      }
      if (!discard_trial_error()) return false;
      continue;
    }
    // Only exact Sphere instances are added; any other item, a Sphere subclass included, is
    // skipped without error.
    if (is_exact(item.get(), ClassId::Sphere)) collision::add(*out, AnyShape{value_of<collision::Sphere>(item.get())});
  }
  return true;
}

// Converts a whole accessor result to items of class T before adding any, so one bad item adds
// nothing from that accessor and is reported through fail_accessor under the accessor's name.
template <class T>
bool add_kind_from(PyObject* result, const char* accessor, Collider* out) {
  std::vector<T> items;
  if (!to_list_of<T>(result, to_kind<T>, &items)) {
    fail_accessor(accessor);
    return false;
  }
  for (const T& item : items) collision::add(*out, AnyShape{item});
  return true;
}

// Reads a duck-typed collider: spheres() first, then the ten other accessors in the table's order,
// each one absent, added or fatal. At least one must exist, and an undiscardable error from any
// lookup or call ends the conversion at once.
bool from_accessors(PyObject* o, Collider* out) {
  bool present = false;
  bool failed = false;
  if (Ref r = call_accessor(o, "spheres", &failed)) {
    present = true;
    if (!add_spheres_from(r.get(), out)) return false;
  }
  // Checked apart from the result because a failed accessor returns null just like an absent one.
  if (failed) return false;
  struct Accessor {
    const char* name;
    bool (*add)(PyObject*, const char*, Collider*);
  };
  static const Accessor kAccessors[] = {
      {"capsules", add_kind_from<collision::Capsule>},   {"cuboids", add_kind_from<collision::Cuboid>},
      {"cylinders", add_kind_from<collision::Cylinder>}, {"planes", add_kind_from<collision::Plane>},
      {"polytopes", add_kind_from<collision::ConvexPolytope>},
      {"polygons", add_kind_from<collision::ConvexPolygon>},
      {"lines", add_kind_from<collision::Line>},         {"rays", add_kind_from<collision::Ray>},
      {"segments", add_kind_from<collision::LineSegment>},
      {"pointclouds", add_kind_from<collision::Pointcloud>},
  };
  for (const Accessor& a : kAccessors) {
    if (Ref r = call_accessor(o, a.name, &failed)) {
      present = true;
      if (!a.add(r.get(), a.name, out)) return false;
    }
    if (failed) return false;
  }
  // Reached only when no accessor exists at all; one that exists counts as present even if it adds
  // nothing.
  if (!present) {
    PyErr_Format(PyExc_TypeError,
                 "expected a Shape, a sequence of Shapes, or a Collider-like object; `%s` exposes none of the "
                 "collider accessors",
                 Py_TYPE(o)->tp_name);
    return false;
  }
  return true;
}

// A Collider (copied), None (empty), one shape, an iterable of shapes, or an object offering the accessors.
bool to_collider(PyObject* o, Collider* out) {
  *out = Collider{};
  // Tried in this order: a Collider, None, one shape, an iterable, the accessors. A Collider is
  // copied under its shared access, so one held exclusively by add or include fails to convert.
  if (C::is_own(o)) {
    SharedAccess access(me(o).flag);
    if (!access) return false;
    *out = me(o).value;
    return true;
  }
  if (o == Py_None) return true;
  AnyShape shape;
  // A single shape is tried before iteration, so a shape class that is also iterable counts as one
  // shape.
  if (to_any_shape(o, &shape)) {
    collision::add(*out, shape);
    return true;
  }
  // Each failed trial must leave a discardable error for the next form to be tried; an interrupt
  // or a memory error ends the conversion here.
  if (!discard_trial_error()) return false;
  Ref it(PyObject_GetIter(o));
  if (it) {
    SignalPoll poll;
    while (Ref item{PyIter_Next(it.get())}) {
      if (!poll()) return false;
      if (!to_any_shape(item.get(), &shape)) {
        // Once iteration has started, a non-shape item fails the whole conversion instead of
        // falling through to the accessors; its ordinary error is replaced by this TypeError.
        if (!pending_error_is_discardable()) return false;
        PyErr_SetString(PyExc_TypeError, "PyCollider: sequence item is not a Shape");
        return false;
      }
      collision::add(*out, shape);
    }
    // PyIter_Next also returns null on error, so a pending error tells a failed iteration from an
    // exhausted one.
    return !PyErr_Occurred();
  }
  // An object that is not iterable falls to the accessor form.
  if (!discard_trial_error()) return false;
  return from_accessors(o, out);
}

// ---- assembly --------------------------------------------------------------------------------------------

Sig s_from_any{kName, "from_any", {{"obstacles"}}, SigKind::Static};
// Static constructor taking every form to_collider accepts, e.g. None gives an empty collider.
PyObject* from_any(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  Collider c;
  if (!parse(s_from_any, args, nargs, kw, into(to_collider, c))) return nullptr;
  return wrap(std::move(c));
}

Sig s_add{kName, "add", {{"shape"}}};
PyObject* add(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  // Exclusive access is taken before the argument is converted, so an argument whose conversion
  // reads or changes this same collider fails instead of seeing it mid-change.
  ExclusiveAccess access(me(self).flag);
  AnyShape shape;
  if (!access || !parse(s_add, args, nargs, kw, into(to_any_shape, shape))) return nullptr;
  collision::add(me(self).value, shape);
  Py_RETURN_NONE;
}

Sig s_include{kName, "include", {{"other"}}};
// Passing this collider as its own argument fails: to_collider's shared access meets the exclusive
// hold taken here.
PyObject* include(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  ExclusiveAccess access(me(self).flag);
  Collider other;
  if (!access || !parse(s_include, args, nargs, kw, into(to_collider, other))) return nullptr;
  collision::include(me(self).value, other);
  Py_RETURN_NONE;
}

// merge and with_any share this body: the argument is converted, self's collider copied and the
// argument included into the copy, so self is unchanged and a new Collider is returned.
template <Sig* S>
PyObject* merged(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  SharedAccess access(me(self).flag);
  Collider other;
  if (!access || !parse(*S, args, nargs, kw, into(to_collider, other))) return nullptr;
  Collider c = me(self).value;
  collision::include(c, other);
  return wrap(std::move(c));
}
Sig s_merge{kName, "merge", {{"other"}}};
Sig s_with_any{kName, "with_any", {{"obstacle"}}};

Sig s_refine_bounding{kName, "refine_bounding", {}};
// Changes the collider in place, so it takes exclusive access like add and include.
PyObject* refine_bounding(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  ExclusiveAccess access(me(self).flag);
  if (!access || !parse(s_refine_bounding, args, nargs, kw)) return nullptr;
  collision::refine_bounding(me(self).value);
  Py_RETURN_NONE;
}

// ---- reading methods -------------------------------------------------------------------------------------

// A method without arguments whose result F computes from the collider under shared access.
template <Sig* S, auto F>
PyObject* reader(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  SharedAccess access(me(self).flag);
  if (!access || !parse(*S, args, nargs, kw)) return nullptr;
  return F(me(self).value);
}

PyObject* mask_of(const Collider& c) { return PyLong_FromLong(c.mask); }
PyObject* spheres_of(const Collider& c) { return new_sphere_collection(c.spheres); }
// A field with an items member is converted through it; any other field is converted whole.
template <auto Member>
PyObject* items_of(const Collider& c) {
  const auto& field = c.*Member;
  if constexpr (requires { field.items; })
    return to_py(field.items);
  else
    return to_py(field);
}
PyObject* broadphase_of(const Collider& c) { return to_py(c.bounding); }
PyObject* aabb_of(const Collider& c) { return to_py(collision::aabb(c)); }

Sig s_mask{kName, "mask", {}};
Sig s_spheres{kName, "spheres", {}};
Sig s_capsules{kName, "capsules", {}};
Sig s_cuboids{kName, "cuboids", {}};
Sig s_cylinders{kName, "cylinders", {}};
Sig s_planes{kName, "planes", {}};
Sig s_polygons{kName, "polygons", {}};
Sig s_polytopes{kName, "polytopes", {}};
Sig s_lines{kName, "lines", {}};
Sig s_rays{kName, "rays", {}};
Sig s_segments{kName, "segments", {}};
Sig s_pointclouds{kName, "pointclouds", {}};
Sig s_broadphase{kName, "broadphase", {}};
Sig s_aabb{kName, "aabb", {}};
Sig s_obb{kName, "obb", {}};

// ---- moves -----------------------------------------------------------------------------------------------

template <Sig* S, class Arg, bool (*Convert)(PyObject*, Arg*), auto Move>
PyObject* mover(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  // Shared access only: each move returns a new Collider built from self's value, with the
  // argument converted at double precision and narrowed to single precision by the move function
  // below.
  SharedAccess access(me(self).flag);
  Arg arg;
  if (!access || !parse(*S, args, nargs, kw, into(Convert, arg))) return nullptr;
  return wrap(Move(me(self).value, arg));
}
Collider translated(const Collider& c, const vm::DVec3& t) { return collision::translated(c, vm::narrow(t)); }
Collider scaled(const Collider& c, const double& f) { return collision::scaled(c, vm::narrow(f)); }
Collider rotated_mat(const Collider& c, const vm::DMat3& m) { return collision::rotated(c, vm::narrow(m)); }
Collider rotated_quat(const Collider& c, const vm::DQuat& q) { return collision::rotated(c, vm::narrow(q)); }
Collider transformed(const Collider& c, const vm::DAffine3& a) { return collision::transformed(c, vm::narrow(a)); }
Sig s_translated{kName, "translated", {{"offset"}}};
Sig s_scaled{kName, "scaled", {{"factor"}}};
Sig s_rotated_mat{kName, "rotated_mat", {{"mat"}}};
Sig s_rotated_quat{kName, "rotated_quat", {{"quat"}}};
Sig s_transformed{kName, "transformed", {{"mat"}}};

// ---- queries ---------------------------------------------------------------------------------------------

Sig s_collides{kName, "collides", {{"shape"}}};
PyObject* collides(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  SharedAccess access(me(self).flag);
  AnyShape shape;
  if (!access || !parse(s_collides, args, nargs, kw, into(to_any_shape, shape))) return nullptr;
  // A point-cloud query shape is refused with ValueError before the collision test runs.
  if (std::holds_alternative<collision::Pointcloud>(shape)) {
    PyErr_SetString(PyExc_ValueError,
                    "Pointcloud cannot query a Collider<Pointcloud>; use individual shape queries instead");
    return nullptr;
  }
  return PyBool_FromLong(collision::collides(me(self).value, shape));
}

Sig s_collides_other{kName, "collides_other", {{"other"}}};
PyObject* collides_other(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  SharedAccess access(me(self).flag);
  Collider other;
  if (!access || !parse(s_collides_other, args, nargs, kw, into(to_collider, other))) return nullptr;
  return PyBool_FromLong(collision::collides_other(me(self).value, other));
}

Sig s_try_stretch_d{kName, "try_stretch_d", {{"translation"}}};
PyObject* try_stretch_d(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  SharedAccess access(me(self).flag);
  vm::Vec3f t;
  if (!access || !parse(s_try_stretch_d, args, nargs, kw, into(to_shape_vec3, t))) return nullptr;
  // try_stretch may give no collider; that case returns None instead of raising.
  std::optional<Collider> r = collision::try_stretch(me(self).value, t);
  if (!r) Py_RETURN_NONE;
  return wrap(std::move(*r));
}

PyObject* repr(PyObject* self) noexcept {
  SharedAccess access(me(self).flag);
  if (!access) return nullptr;
  char text[32];
  // The mask prints as at least four hex digits, e.g. mask 5 gives Collider(mask=0x0005); 32 bytes
  // hold any unsigned value in this format.
  std::snprintf(text, sizeof text, "Collider(mask=0x%04x)", static_cast<unsigned>(me(self).value.mask));
  return PyUnicode_FromString(text);
}

}  // namespace

// Registers every method above, then appends the bulk sphere queries, which hold shared access for
// their whole call.
PyTypeObject* create_collider_type() {
  using K = Collider;
  std::vector<MethodEntry> methods{
      method<from_any>(s_from_any),
      method<add>(s_add),
      method<include>(s_include),
      method<merged<&s_merge>>(s_merge),
      method<merged<&s_with_any>>(s_with_any),
      method<reader<&s_mask, mask_of>>(s_mask),
      method<reader<&s_spheres, spheres_of>>(s_spheres),
      method<reader<&s_capsules, items_of<&K::capsules>>>(s_capsules),
      method<reader<&s_cuboids, items_of<&K::cuboids>>>(s_cuboids),
      method<reader<&s_cylinders, items_of<&K::cylinders>>>(s_cylinders),
      method<reader<&s_planes, items_of<&K::planes>>>(s_planes),
      method<reader<&s_polygons, items_of<&K::polygons>>>(s_polygons),
      method<reader<&s_polytopes, items_of<&K::polytopes>>>(s_polytopes),
      method<reader<&s_lines, items_of<&K::lines>>>(s_lines),
      method<reader<&s_rays, items_of<&K::rays>>>(s_rays),
      method<reader<&s_segments, items_of<&K::segments>>>(s_segments),
      method<reader<&s_pointclouds, items_of<&K::pointclouds>>>(s_pointclouds),
      method<refine_bounding>(s_refine_bounding),
      method<reader<&s_broadphase, broadphase_of>>(s_broadphase),
      method<reader<&s_aabb, aabb_of>>(s_aabb),
      method<reader<&s_obb, aabb_of>>(s_obb),
      method<mover<&s_translated, vm::DVec3, to_vec3, translated>>(s_translated),
      method<mover<&s_scaled, double, to_double, scaled>>(s_scaled),
      method<mover<&s_rotated_mat, vm::DMat3, to_mat3, rotated_mat>>(s_rotated_mat),
      method<mover<&s_rotated_quat, vm::DQuat, to_quat, rotated_quat>>(s_rotated_quat),
      method<mover<&s_transformed, vm::DAffine3, to_affine3, transformed>>(s_transformed),
      method<collides>(s_collides),
      method<collides_other>(s_collides_other),
      method<try_stretch_d>(s_try_stretch_d),
  };
  const std::vector<MethodEntry> bulk = collider_bulk_methods();
  methods.insert(methods.end(), bulk.begin(), bulk.end());
  return C::create(methods, repr);
}

}  // namespace tarnwick::py
