// The Python classes Vec2, Vec3 and Vec4: one class template over the dimension, instantiated three times.
// The value classes are the hottest objects of the library, so the operator slots check exact types first
// and fall back to the general argument conversion only for other operands.
#include <vector>

#include "bindings/classes.hpp"
#include "bindings/value_class.hpp"

namespace tarnwick::py {

using vm::DVec;
using vm::DVec2;
using vm::DVec3;
using vm::DVec4;

// Overload resolution on the record type picks the class id, so any function returning a DVec3 is
// exposed as a Vec3 with no explicit mapping at the call site.
PyObject* to_py(const DVec2& v) { return wrap_as(ClassId::Vec2, v); }
PyObject* to_py(const DVec3& v) { return wrap_as(ClassId::Vec3, v); }
PyObject* to_py(const DVec4& v) { return wrap_as(ClassId::Vec4, v); }

namespace {

// Only the primary template is declared and only 2, 3 and 4 are specialised, so instantiating
// VecClass or VecTraits with any other dimension fails to compile.
template <int N>
struct VecInfo;
template <>
struct VecInfo<2> {
  static constexpr const char* kName = "Vec2";
  static constexpr ClassId kId = ClassId::Vec2;
  static constexpr const char* kExpect = "a sequence of 2 f64 values";
  // The list ends in nullptr so code given only the pointer can find its end; the order matches
  // component indices, x at c[0].
  static inline const char* const kFields[] = {"x", "y", nullptr};
};
template <>
struct VecInfo<3> {
  static constexpr const char* kName = "Vec3";
  static constexpr ClassId kId = ClassId::Vec3;
  static constexpr const char* kExpect = "a sequence of 3 f64 values";
  static inline const char* const kFields[] = {"x", "y", "z", nullptr};
};
template <>
struct VecInfo<4> {
  static constexpr const char* kName = "Vec4";
  static constexpr ClassId kId = ClassId::Vec4;
  static constexpr const char* kExpect = "a sequence of 4 f64 values";
  static inline const char* const kFields[] = {"x", "y", "z", "w", nullptr};
};

// The parameter bundle ValueClass is instantiated with: class id, name, counts, the message for a
// failed conversion, the conversion itself and the constructor signature.
template <int N>
struct VecTraits {
  using Info = VecInfo<N>;
  using Record = DVec<N>;
  static constexpr ClassId kId = Info::kId;
  static constexpr const char* kName = Info::kName;
  static constexpr std::size_t kCount = N, kRows = N, kCols = 0;
  static constexpr const char* kExpect = Info::kExpect;
  static bool convert(PyObject* o, Record* out) { return to_dvec<N>(o, out); }
  // Each branch returns a function-local static, so one Sig per dimension is built on first use
  // and the same reference comes back on every call; every parameter carries the default text
  // "0.0".
  static Sig& ctor_sig() {
    if constexpr (N == 2) {
      static Sig s{kName, "__new__", {{"x", "0.0"}, {"y", "0.0"}}, SigKind::Constructor};
      return s;
    } else if constexpr (N == 3) {
      static Sig s{kName, "__new__", {{"x", "0.0"}, {"y", "0.0"}, {"z", "0.0"}}, SigKind::Constructor};
      return s;
    } else {
      static Sig s{kName, "__new__", {{"x", "0.0"}, {"y", "0.0"}, {"z", "0.0"}, {"w", "0.0"}}, SigKind::Constructor};
      return s;
    }
  }
  // VecTraits names its own specialisation of ValueClass here, which compiles because member
  // function bodies are checked only once the class is complete.
  static bool read_args(PyObject** bound, Record* out) { return ValueClass<VecTraits>::read_components(bound, out); }
};

constexpr const char* kComponent[] = {"x", "y", "z", "w"};
constexpr const char* kWith[] = {"with_x", "with_y", "with_z", "with_w"};

// The extend, truncate and homogeneous helpers are plain record conversions used as method bodies
// by the dimension-specific registrations below.
DVec3 extend2(const DVec2& v, double z) { return {v.c[0], v.c[1], z}; }
DVec4 extend3(const DVec3& v, double w) { return {v.c[0], v.c[1], v.c[2], w}; }
DVec2 truncate3(const DVec3& v) { return {v.c[0], v.c[1]}; }
DVec3 truncate4(const DVec4& v) { return {v.c[0], v.c[1], v.c[2]}; }
// Setting w to 1.0 makes from_homogeneous(to_homogeneous(v)) return v exactly, since dividing by
// 1.0 changes nothing.
DVec4 to_homogeneous(const DVec3& v) { return {v.c[0], v.c[1], v.c[2], 1.0}; }
// Each of x, y, z is divided by w: {2, 4, 6, 2} becomes {1, 2, 3}; a w of 0 gives infinities or
// NaN under IEEE division, with no Python error raised.
DVec3 from_homogeneous(const DVec4& v) { return {v.c[0] / v.c[3], v.c[1] / v.c[3], v.c[2] / v.c[3]}; }

template <int N>
struct VecClass {
  using V = DVec<N>;
  using Info = VecInfo<N>;
  static constexpr const char* kName = Info::kName;

  using VC = ValueClass<VecTraits<N>>;

  // These three forward to ValueClass so the slot code below reads as vector arithmetic over
  // records.
  static const V& me(PyObject* o) { return VC::me(o); }
  static PyObject* wrap(const V& v) { return VC::wrap(v); }
  static bool is_vec(PyObject* o) { return VC::is_own(o); }

  // ---- special methods ---------------------------------------------------------------------------------

  static Py_ssize_t length(PyObject*) noexcept { return N; }
  // Only 0 to N-1 is accepted; negative indices are wrapped by subscript before arriving here, so
  // a negative value reaching this check raises IndexError.
  static PyObject* item(PyObject* self, Py_ssize_t i) noexcept {
    if (i < 0 || i >= N) {
      PyErr_SetString(PyExc_IndexError, "index out of range");
      return nullptr;
    }
    // A null result from PyFloat_FromDouble is returned unchanged, leaving its error set for the
    // caller.
    return PyFloat_FromDouble(me(self).c[i]);
  }
  // Subscripts are read as a C long, so an int beyond that range is the conversion's OverflowError rather
  // than the IndexError the generic sequence path would raise; iteration still goes through `item`.
  static PyObject* subscript(PyObject* self, PyObject* key) noexcept {
    // PyNumber_Index takes any object with __index__, such as bool or an integer subclass, and
    // raises TypeError for a float key.
    PyObject* index = PyNumber_Index(key);
    if (!index) return nullptr;
    long i = PyLong_AsLong(index);
    Py_DECREF(index);
    // -1 is also a legal index, so only a pending error marks a failed conversion.
    if (i == -1 && PyErr_Occurred()) return nullptr;
    // Negative indices wrap once: on a Vec3, -1 becomes 2, while -4 becomes -1 and item rejects
    // it.
    if (i < 0) i += N;
    return item(self, i);
  }

  // Vector operand first, then scalar; the reflected form keeps the operand order. Nothing else is tried:
  // the other operand's own reflected slot is never consulted.
  template <class Op, bool kReflected = true>
  static PyObject* arith(PyObject* a, PyObject* b, const char* message, Op op) {
    // The scratch values are declared outside both branches so each branch can fill them during
    // its trials.
    V vb;
    double s;
    // The other operand is tried from cheapest to most general: same class, exact float, anything
    // to_dvec accepts, then anything to_double accepts; Vec2(1, 2) + [3, 4] succeeds on the
    // to_dvec trial.
    if (is_vec(a)) {
      const V& va = me(a);
      if (is_vec(b)) return wrap(op(va, me(b)));
      // PyFloat_CheckExact rejects float subclasses, which still reach to_double on the last
      // trial.
      if (PyFloat_CheckExact(b)) return wrap(op(va, PyFloat_AS_DOUBLE(b)));
      if (to_dvec<N>(b, &vb)) return wrap(op(va, vb));
      // A failed to_dvec trial leaves a Python error behind; discard_trial_error must clear it
      // before to_double runs, and a false return ends the call with nullptr instead of trying
      // further.
      if (!discard_trial_error()) return nullptr;
      if (to_double(b, &s)) return wrap(op(va, s));
    } else if constexpr (kReflected) {
      const V& v = me(b);
      if (PyFloat_CheckExact(a)) return wrap(op(PyFloat_AS_DOUBLE(a), v));
      if (to_dvec<N>(a, &vb)) return wrap(op(vb, v));
      if (!discard_trial_error()) return nullptr;
      if (to_double(a, &s)) return wrap(op(s, v));
    }
    // Reached after every trial failed, or directly when kReflected is false; the last trial's
    // error is discarded before the operator's TypeError replaces it.
    if (!discard_trial_error()) return nullptr;
    PyErr_SetString(PyExc_TypeError, message);
    return nullptr;
  }
  // The four operators differ only in message and lambda; the generic lambda covers vector-vector,
  // vector-scalar and scalar-vector through the vm operator overloads.
  static PyObject* add(PyObject* a, PyObject* b) {
    return arith(a, b, "unsupported operand type for +", [](const auto& x, const auto& y) { return x + y; });
  }
  static PyObject* sub(PyObject* a, PyObject* b) {
    return arith(a, b, "unsupported operand type for -", [](const auto& x, const auto& y) { return x - y; });
  }
  static PyObject* mul(PyObject* a, PyObject* b) {
    return arith(a, b, "unsupported operand type for *", [](const auto& x, const auto& y) { return x * y; });
  }
  static PyObject* div(PyObject* a, PyObject* b) {
    return arith(a, b, "unsupported operand type for /", [](const auto& x, const auto& y) { return x / y; });
  }
  // A non-vector left operand gets NotImplemented, so 2.0 % v leaves the decision to Python's own
  // operator handling; kReflected false also keeps op(scalar, vector) from being instantiated.
  static PyObject* rem(PyObject* a, PyObject* b) {
    if (!is_vec(a)) Py_RETURN_NOTIMPLEMENTED;
    auto op = [](const auto& x, const auto& y) { return vm::fmod(x, y); };
    return arith<decltype(op), false>(a, b, "unsupported operand type for %", op);
  }
  // A unary slot always receives an instance of its own type, so me(a) is read without a type
  // check.
  static PyObject* neg(PyObject* a) noexcept { return wrap(-me(a)); }
  static PyObject* pos(PyObject* a) noexcept { return wrap(me(a)); }

  // ---- methods with bodies of their own ----------------------------------------------------------------

  template <int I>
  static PyObject* with_component(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    // v is a copy of self's record, so parse writes the new component into the copy and a failed
    // parse returns nullptr with self untouched; Vec3(1, 2, 3).with_y(5) gives (1, 5, 3).
    V v = me(self);
    if (!parse(with_sig<I>(), args, nargs, kw, into(to_double, v.c[I]))) return nullptr;
    return wrap(v);
  }
  template <int I>
  static Sig& with_sig() {
    // One static Sig per dimension and index, whose single parameter is named after the component,
    // so with_z takes z.
    static Sig s{kName, kWith[I], {{kComponent[I]}}};
    return s;
  }

  // ---- method table ------------------------------------------------------------------------------------

#define TW_SIG(var, name, ...) static inline Sig var{kName, name, __VA_ARGS__}
// TW_STATIC_SIG adds SigKind::Static, which the splat and from_homogeneous signatures need since
// those methods take no instance; static inline members give each Sig the static storage needed to
// pass its address as a template argument.
#define TW_STATIC_SIG(var, name, ...) static inline Sig var{kName, name, __VA_ARGS__, SigKind::Static}
  TW_SIG(s_dot, "dot", {{"rhs"}});
  TW_SIG(s_length, "length", {});
  TW_SIG(s_length_squared, "length_squared", {});
  TW_SIG(s_length_recip, "length_recip", {});
  TW_SIG(s_distance, "distance", {{"rhs"}});
  TW_SIG(s_distance_squared, "distance_squared", {{"rhs"}});
  TW_SIG(s_element_sum, "element_sum", {});
  TW_SIG(s_element_product, "element_product", {});
  TW_SIG(s_min_element, "min_element", {});
  TW_SIG(s_max_element, "max_element", {});
  TW_SIG(s_min_position, "min_position", {});
  TW_SIG(s_max_position, "max_position", {});
  TW_SIG(s_normalize, "normalize", {});
  TW_SIG(s_try_normalize, "try_normalize", {});
  TW_SIG(s_normalize_or, "normalize_or", {{"fallback"}});
  TW_SIG(s_normalize_or_zero, "normalize_or_zero", {});
  TW_SIG(s_normalize_and_length, "normalize_and_length", {});
  TW_SIG(s_is_normalized, "is_normalized", {});
  TW_SIG(s_clamp_length, "clamp_length", {{"min"}, {"max"}});
  TW_SIG(s_clamp_length_max, "clamp_length_max", {{"max"}});
  TW_SIG(s_clamp_length_min, "clamp_length_min", {{"min"}});
  TW_SIG(s_project_onto, "project_onto", {{"rhs"}});
  TW_SIG(s_reject_from, "reject_from", {{"rhs"}});
  TW_SIG(s_project_onto_normalized, "project_onto_normalized", {{"rhs"}});
  TW_SIG(s_reject_from_normalized, "reject_from_normalized", {{"rhs"}});
  TW_SIG(s_reflect, "reflect", {{"normal"}});
  TW_SIG(s_refract, "refract", {{"normal"}, {"eta"}});
  TW_SIG(s_lerp, "lerp", {{"rhs"}, {"s"}});
  TW_SIG(s_midpoint, "midpoint", {{"rhs"}});
  TW_SIG(s_move_towards, "move_towards", {{"rhs"}, {"d"}});
  TW_SIG(s_min, "min", {{"rhs"}});
  TW_SIG(s_max, "max", {{"rhs"}});
  TW_SIG(s_clamp, "clamp", {{"min"}, {"max"}});
  TW_SIG(s_saturate, "saturate", {});
  TW_SIG(s_abs, "abs", {});
  TW_SIG(s_signum, "signum", {});
  TW_SIG(s_copysign, "copysign", {{"rhs"}});
  TW_SIG(s_floor, "floor", {});
  TW_SIG(s_ceil, "ceil", {});
  TW_SIG(s_trunc, "trunc", {});
  TW_SIG(s_round, "round", {});
  TW_SIG(s_fract, "fract", {});
  TW_SIG(s_fract_gl, "fract_gl", {});
  TW_SIG(s_exp, "exp", {});
  TW_SIG(s_exp2, "exp2", {});
  TW_SIG(s_ln, "ln", {});
  TW_SIG(s_log2, "log2", {});
  TW_SIG(s_sqrt, "sqrt", {});
  TW_SIG(s_sin, "sin", {});
  TW_SIG(s_cos, "cos", {});
  TW_SIG(s_sin_cos, "sin_cos", {});
  TW_SIG(s_recip, "recip", {});
  TW_SIG(s_powf, "powf", {{"n"}});
  TW_SIG(s_mul_add, "mul_add", {{"a"}, {"b"}});
  TW_SIG(s_step, "step", {{"rhs"}});
  TW_SIG(s_div_euclid, "div_euclid", {{"rhs"}});
  TW_SIG(s_rem_euclid, "rem_euclid", {{"rhs"}});
  TW_SIG(s_is_finite, "is_finite", {});
  TW_SIG(s_is_nan, "is_nan", {});
  TW_STATIC_SIG(s_splat, "splat", {{"v"}});

  // Dimension-specific signatures.
  TW_SIG(s_extend, "extend", {{N == 2 ? "z" : "w"}});
  TW_SIG(s_truncate, "truncate", {});
  TW_SIG(s_to_homogeneous, "to_homogeneous", {});
  TW_STATIC_SIG(s_from_homogeneous, "from_homogeneous", {{"v"}});
  TW_SIG(s_cross, "cross", {{"rhs"}});
  TW_SIG(s_angle_between, "angle_between", {{"rhs"}});
  TW_SIG(s_rotate_x, "rotate_x", {{"angle"}});
  TW_SIG(s_rotate_y, "rotate_y", {{"angle"}});
  TW_SIG(s_rotate_z, "rotate_z", {{"angle"}});
  TW_SIG(s_rotate_axis, "rotate_axis", {{"axis"}, {"angle"}});
  TW_SIG(s_any_orthogonal_vector, "any_orthogonal_vector", {});
  TW_SIG(s_any_orthonormal_vector, "any_orthonormal_vector", {});
  TW_SIG(s_any_orthonormal_pair, "any_orthonormal_pair", {});
  TW_SIG(s_slerp, "slerp", {{"rhs"}, {"s"}});
  TW_SIG(s_rotate_towards, "rotate_towards", {{"rhs"}, {"max_angle"}});
  TW_SIG(s_perp, "perp", {});
  TW_SIG(s_perp_dot, "perp_dot", {{"rhs"}});
  TW_SIG(s_rotate, "rotate", {{"rhs"}});
  TW_SIG(s_angle_to, "angle_to", {{"rhs"}});
#undef TW_SIG
#undef TW_STATIC_SIG

  // The table is built in a fixed order: ValueClass protocol methods, splat and the array and
  // numpy conversions, the shared vm wrappers, then the with_ methods and the dimension-specific
  // ones; create calls this once per type.
  static std::vector<MethodEntry> methods() {
    std::vector<MethodEntry> m = VC::protocol_methods();
    // splat pairs call_static with a Static signature, as from_homogeneous does for Vec3; every
    // other entry in the table uses call_method.
    m.push_back(method<call_static<&s_splat, &vm::splat<N>>>(s_splat));
    m.push_back(VC::from_array_method());
    m.push_back(VC::to_array_method());
    m.push_back(VC::to_list_method());
    m.push_back(VC::to_numpy_method());
    m.push_back(VC::from_numpy_method());
    m.push_back(VC::array_method());
    // The static_cast on vm::signum selects its one-argument vector overload by function pointer
    // type, and sin_cos uses the local helper that returns both results as a pair.
    VC::append(m, {
        method<call_method<&s_dot, &vm::dot<N>>>(s_dot),
        method<call_method<&s_length, &vm::length<N>>>(s_length),
        method<call_method<&s_length_squared, &vm::length_squared<N>>>(s_length_squared),
        method<call_method<&s_length_recip, &vm::length_recip<N>>>(s_length_recip),
        method<call_method<&s_distance, &vm::distance<N>>>(s_distance),
        method<call_method<&s_distance_squared, &vm::distance_squared<N>>>(s_distance_squared),
        method<call_method<&s_element_sum, &vm::element_sum<N>>>(s_element_sum),
        method<call_method<&s_element_product, &vm::element_product<N>>>(s_element_product),
        method<call_method<&s_min_element, &vm::min_element<N>>>(s_min_element),
        method<call_method<&s_max_element, &vm::max_element<N>>>(s_max_element),
        method<call_method<&s_min_position, &vm::min_position<N>>>(s_min_position),
        method<call_method<&s_max_position, &vm::max_position<N>>>(s_max_position),
        method<call_method<&s_normalize, &vm::normalize<N>>>(s_normalize),
        method<call_method<&s_try_normalize, &vm::try_normalize<N>>>(s_try_normalize),
        method<call_method<&s_normalize_or, &vm::normalize_or<N>>>(s_normalize_or),
        method<call_method<&s_normalize_or_zero, &vm::normalize_or_zero<N>>>(s_normalize_or_zero),
        method<call_method<&s_normalize_and_length, &vm::normalize_and_length<N>>>(s_normalize_and_length),
        method<call_method<&s_is_normalized, &vm::is_normalized<N>>>(s_is_normalized),
        method<call_method<&s_clamp_length, &vm::clamp_length<N>>>(s_clamp_length),
        method<call_method<&s_clamp_length_max, &vm::clamp_length_max<N>>>(s_clamp_length_max),
        method<call_method<&s_clamp_length_min, &vm::clamp_length_min<N>>>(s_clamp_length_min),
        method<call_method<&s_project_onto, &vm::project_onto<N>>>(s_project_onto),
        method<call_method<&s_reject_from, &vm::reject_from<N>>>(s_reject_from),
        method<call_method<&s_project_onto_normalized, &vm::project_onto_normalized<N>>>(s_project_onto_normalized),
        method<call_method<&s_reject_from_normalized, &vm::reject_from_normalized<N>>>(s_reject_from_normalized),
        method<call_method<&s_reflect, &vm::reflect<N>>>(s_reflect),
        method<call_method<&s_refract, &vm::refract<N>>>(s_refract),
        method<call_method<&s_lerp, &vm::lerp<N>>>(s_lerp),
        method<call_method<&s_midpoint, &vm::midpoint<N>>>(s_midpoint),
        method<call_method<&s_move_towards, &vm::move_towards<N>>>(s_move_towards),
        method<call_method<&s_min, &vm::min<N>>>(s_min),
        method<call_method<&s_max, &vm::max<N>>>(s_max),
        method<call_method<&s_clamp, &vm::clamp<N>>>(s_clamp),
        method<call_method<&s_saturate, &vm::saturate<N>>>(s_saturate),
        method<call_method<&s_abs, &vm::abs<N>>>(s_abs),
        method<call_method<&s_signum, static_cast<V (*)(const V&)>(&vm::signum<N>)>>(s_signum),
        method<call_method<&s_copysign, &vm::copysign<N>>>(s_copysign),
        method<call_method<&s_floor, &vm::floor<N>>>(s_floor),
        method<call_method<&s_ceil, &vm::ceil<N>>>(s_ceil),
        method<call_method<&s_trunc, &vm::trunc<N>>>(s_trunc),
        method<call_method<&s_round, &vm::round<N>>>(s_round),
        method<call_method<&s_fract, &vm::fract<N>>>(s_fract),
        method<call_method<&s_fract_gl, &vm::fract_gl<N>>>(s_fract_gl),
        method<call_method<&s_exp, &vm::exp<N>>>(s_exp),
        method<call_method<&s_exp2, &vm::exp2<N>>>(s_exp2),
        method<call_method<&s_ln, &vm::ln<N>>>(s_ln),
        method<call_method<&s_log2, &vm::log2<N>>>(s_log2),
        method<call_method<&s_sqrt, &vm::sqrt<N>>>(s_sqrt),
        method<call_method<&s_sin, &vm::sin<N>>>(s_sin),
        method<call_method<&s_cos, &vm::cos<N>>>(s_cos),
        method<call_method<&s_sin_cos, &sin_cos>>(s_sin_cos),
        method<call_method<&s_recip, &vm::recip<N>>>(s_recip),
        method<call_method<&s_powf, &vm::powf<N>>>(s_powf),
        method<call_method<&s_mul_add, &vm::mul_add<N>>>(s_mul_add),
        method<call_method<&s_step, &vm::step<N>>>(s_step),
        method<call_method<&s_div_euclid, &vm::div_euclid<N>>>(s_div_euclid),
        method<call_method<&s_rem_euclid, &vm::rem_euclid<N>>>(s_rem_euclid),
        method<call_method<&s_is_finite, &vm::is_finite<N>>>(s_is_finite),
        method<call_method<&s_is_nan, &vm::is_nan<N>>>(s_is_nan),
    });
    // make_index_sequence<N> expands to indices 0 to N-1, so Vec2 gets only with_x and with_y
    // while Vec4 also gets with_z and with_w.
    add_with_methods(m, std::make_index_sequence<N>{});
    add_dimension_methods(m);
    return m;
  }
  // The comma fold pushes the entries in index order, x first.
  template <std::size_t... I>
  static void add_with_methods(std::vector<MethodEntry>& m, std::index_sequence<I...>) {
    (m.push_back(method<with_component<static_cast<int>(I)>>(with_sig<static_cast<int>(I)>())), ...);
  }
  // sin and cos are computed by two separate vm calls and returned as (sin, cos).
  static std::pair<V, V> sin_cos(const V& v) { return {vm::sin(v), vm::cos(v)}; }

  // There is no generic definition; each of the three dimensions has its own explicit
  // specialisation below.
  static void add_dimension_methods(std::vector<MethodEntry>& m);

  // ---- type creation -----------------------------------------------------------------------------------

  static inline PyGetSetDef getsets[2] = {};
  // The type object keeps only pointers to these slot tables, so they need static storage;
  // zero-initialisation leaves every slot that create does not set as null.
  static inline PyNumberMethods number = {};
  static inline PySequenceMethods sequence = {};
  static inline PyMappingMethods mapping = {};

  static bool fill_constants(PyObject* dict);
  static PyTypeObject* create();
};

// The shared constants are added first, then one unit axis and its negation per component: for
// Vec3 that adds X = (1, 0, 0) through NEG_Z = (0, 0, -1); the first failure returns false, and
// attributes already added stay in dict.
template <int N>
bool VecClass<N>::fill_constants(PyObject* dict) {
  if (!VC::add_filled(dict, {{"ZERO", 0.0}, {"ONE", 1.0}, {"NEG_ONE", -1.0}, {"INFINITY", VC::kInf},
                             {"NEG_INFINITY", -VC::kInf}, {"NAN", VC::kNaN}}))
    return false;
  static const char* const unit[] = {"X", "Y", "Z", "W"};
  static const char* const neg_unit[] = {"NEG_X", "NEG_Y", "NEG_Z", "NEG_W"};
  for (int i = 0; i < N; ++i) {
    // The empty braces zero every component before one of them is set.
    V e{}, ne{};
    e.c[i] = 1.0;
    ne.c[i] = -1.0;
    // The || short-circuits, so NEG_X is not attempted when adding X fails.
    if (!add_class_attr(dict, unit[i], wrap(e)) || !add_class_attr(dict, neg_unit[i], wrap(ne))) return false;
  }
  return true;
}

// The cast picks the two-dimensional overload of vm::rotate_towards, which is also overloaded for
// DVec3 as the Vec3 registration shows.
template <>
void VecClass<2>::add_dimension_methods(std::vector<MethodEntry>& m) {
  m.push_back(method<call_method<&s_extend, &extend2>>(s_extend));
  m.push_back(method<call_method<&s_perp, &vm::perp>>(s_perp));
  m.push_back(method<call_method<&s_perp_dot, &vm::perp_dot>>(s_perp_dot));
  m.push_back(method<call_method<&s_rotate, &vm::rotate>>(s_rotate));
  m.push_back(method<call_method<&s_angle_to, &vm::angle_to>>(s_angle_to));
  m.push_back(method<call_method<&s_rotate_towards,
                                 static_cast<DVec2 (*)(const DVec2&, const DVec2&, double)>(&vm::rotate_towards)>>(
      s_rotate_towards));
}

// Vec4 gains only truncate; it has no extend and no homogeneous conversions, and its s_extend
// signature stays unregistered.
template <>
void VecClass<4>::add_dimension_methods(std::vector<MethodEntry>& m) {
  m.push_back(method<call_method<&s_truncate, &truncate4>>(s_truncate));
}

// Only Vec3 adds the dict and JSON methods and the rotation-based methods from vec3_extra_methods.
template <>
void VecClass<3>::add_dimension_methods(std::vector<MethodEntry>& m) {
  m.push_back(method<call_method<&s_extend, &extend3>>(s_extend));
  m.push_back(method<call_method<&s_truncate, &truncate3>>(s_truncate));
  m.push_back(method<call_method<&s_to_homogeneous, &to_homogeneous>>(
      s_to_homogeneous));
  m.push_back(method<call_static<&s_from_homogeneous, &from_homogeneous>>(s_from_homogeneous));
  m.push_back(method<call_method<&s_cross, &vm::cross>>(s_cross));
  // The cast selects the two-argument overload of vm::angle_between.
  m.push_back(method<call_method<&s_angle_between, static_cast<double (*)(const DVec3&, const DVec3&)>(&vm::angle_between)>>(s_angle_between));
  m.push_back(method<call_method<&s_rotate_x, &vm::rotate_x>>(s_rotate_x));
  m.push_back(method<call_method<&s_rotate_y, &vm::rotate_y>>(s_rotate_y));
  m.push_back(method<call_method<&s_rotate_z, &vm::rotate_z>>(s_rotate_z));
  m.push_back(method<call_method<&s_rotate_axis, &vm::rotate_axis>>(s_rotate_axis));
  m.push_back(method<call_method<&s_any_orthogonal_vector, &vm::any_orthogonal_vector>>(s_any_orthogonal_vector));
  m.push_back(method<call_method<&s_any_orthonormal_vector, &vm::any_orthonormal_vector>>(s_any_orthonormal_vector));
  m.push_back(method<call_method<&s_any_orthonormal_pair, &vm::any_orthonormal_pair>>(s_any_orthonormal_pair));
  m.push_back(method<call_method<&s_slerp, static_cast<DVec3 (*)(const DVec3&, const DVec3&, double)>(&vm::slerp)>>(s_slerp));
  m.push_back(method<call_method<&s_rotate_towards,
                                 static_cast<DVec3 (*)(const DVec3&, const DVec3&, double)>(&vm::rotate_towards)>>(
      s_rotate_towards));
  VC::append(m, VC::dict_json_methods());
  for (const MethodEntry& e : vec3_extra_methods()) m.push_back(e);
}

// begin_type runs first, then the slot tables are filled and attached to the type, and finish
// receives the method table, the field names and fill_constants uncalled.
template <int N>
PyTypeObject* VecClass<N>::create() {
  PyTypeObject* t = VC::begin_type();
  getsets[0] = dict_property(Info::kFields);
  // The binary slots go through binary_trampoline, while neg and pos are installed directly
  // because they already match the unary slot signature.
  number.nb_add = binary_trampoline<add>;
  number.nb_subtract = binary_trampoline<sub>;
  number.nb_multiply = binary_trampoline<mul>;
  number.nb_true_divide = binary_trampoline<div>;
  number.nb_remainder = binary_trampoline<rem>;
  number.nb_negative = neg;
  number.nb_positive = pos;
  sequence.sq_length = length;
  sequence.sq_item = item;
  t->tp_as_number = &number;
  t->tp_as_sequence = &sequence;
  // v[i] resolves through mp_subscript, which is checked before the sequence slots; both length
  // slots answer N.
  mapping.mp_length = length;
  mapping.mp_subscript = subscript;
  t->tp_as_mapping = &mapping;
  t->tp_repr = VC::repr;
  t->tp_str = VC::str;
  t->tp_members = VC::make_component_members(Info::kFields);
  t->tp_getset = getsets;
  return VC::finish(methods(), Info::kFields, fill_constants);
}

}  // namespace

// Each factory instantiates its own VecClass, so the three types never share slot tables, getsets
// or signatures.
PyTypeObject* create_vec2_type() { return VecClass<2>::create(); }
PyTypeObject* create_vec3_type() { return VecClass<3>::create(); }
PyTypeObject* create_vec4_type() { return VecClass<4>::create(); }

}  // namespace tarnwick::py
