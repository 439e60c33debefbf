// Generic method bodies. Most methods of the value classes are "convert the arguments, call one native
// function, wrap the result"; `call_method<sig, fn>` and `call_static<sig, fn>` derive the converters from
// the native function's parameter types and the wrapper from its result type, so a binding file lists
// only the signature and the function.
#pragma once
#include "module/binder.hpp"
#include "module/convert.hpp"

#include "collision/convex.hpp"
#include "collision/pointcloud/pointcloud.hpp"
#include "collision/shapes.hpp"
#include "curves/records.hpp"

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick::py {

// ---- results ---------------------------------------------------------------------------------------------

inline PyObject* to_py(double v) { return PyFloat_FromDouble(v); }
inline PyObject* to_py(bool v) { return PyBool_FromLong(v); }
inline PyObject* to_py(int v) { return PyLong_FromLong(v); }
PyObject* to_py(const vm::DVec2& v);
PyObject* to_py(const vm::DVec3& v);
PyObject* to_py(const vm::DVec4& v);
PyObject* to_py(const vm::DQuat& v);
PyObject* to_py(const vm::DMat3& v);
PyObject* to_py(const vm::DMat4& v);
PyObject* to_py(const vm::DAffine3& v);
// Single-precision values are widened exactly.
inline PyObject* to_py(float v) { return PyFloat_FromDouble(v); }
inline PyObject* to_py(const vm::Vec3f& v) { return to_py(vm::widen(v)); }
// Shape records become new instances of their classes (defined with the shape bindings).
PyObject* to_py(const collision::Sphere& r);
PyObject* to_py(const collision::Capsule& r);
PyObject* to_py(const collision::Cuboid& r);
PyObject* to_py(const collision::Cylinder& r);
PyObject* to_py(const collision::Line& r);
PyObject* to_py(const collision::Ray& r);
PyObject* to_py(const collision::LineSegment& r);
PyObject* to_py(const collision::Plane& r);
// Curve records and the two small curve value records (defined with the curve bindings).
PyObject* to_py(const curves::Interval& r);
PyObject* to_py(const curves::Nearest& r);
PyObject* to_py(const curves::QuadraticBezier& r);
PyObject* to_py(const curves::CubicBezier& r);
PyObject* to_py(const curves::Polyline& r);
PyObject* to_py(const curves::Spline& r);
PyObject* to_py(const collision::ConvexPolytope& r);
PyObject* to_py(const collision::ConvexPolygon& r);
PyObject* to_py(const collision::Pointcloud& r);

template <class T>
PyObject* to_py(const std::optional<T>& v) {
  if (!v) Py_RETURN_NONE;
  return to_py(*v);
}
// A shape of any kind becomes a new instance of its class.
template <class... T>
PyObject* to_py(const std::variant<T...>& v) {
  return std::visit([](const auto& x) { return to_py(x); }, v);
}
template <class T>
PyObject* to_py(const std::vector<T>& v) {
  Ref list(PyList_New(static_cast<Py_ssize_t>(v.size())));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < v.size(); ++i) {
    PyObject* item = to_py(v[i]);
    if (!item) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
  }
  return list.release();
}
template <class A, class B>
PyObject* to_py(const std::pair<A, B>& v) {
  Ref a(to_py(v.first));
  if (!a) return nullptr;
  Ref b(to_py(v.second));
  if (!b) return nullptr;
  return PyTuple_Pack(2, a.get(), b.get());
}
template <class... T>
PyObject* to_py(const std::tuple<T...>& v) {
  Ref items[sizeof...(T)];
  PyObject* tuple = nullptr;
  std::apply(
      [&](const T&... e) {
        std::size_t i = 0;
        bool ok = ((items[i] = Ref(to_py(e)), static_cast<bool>(items[i++])) && ...);
        if (!ok) return;
        tuple = PyTuple_New(sizeof...(T));
        if (!tuple) return;
        for (std::size_t k = 0; k < sizeof...(T); ++k) PyTuple_SET_ITEM(tuple, k, items[k].release());
      },
      v);
  return tuple;
}

// ---- argument converters by native type ------------------------------------------------------------------

template <class T>
struct ArgOf;
template <> struct ArgOf<double> { static constexpr auto convert = &to_double; };
template <> struct ArgOf<float> { static constexpr auto convert = &to_float32; };
template <> struct ArgOf<vm::Vec3f> { static constexpr auto convert = &to_shape_vec3; };
template <> struct ArgOf<vm::DVec2> { static constexpr auto convert = &to_vec2; };
template <> struct ArgOf<vm::DVec3> { static constexpr auto convert = &to_vec3; };
template <> struct ArgOf<vm::DVec4> { static constexpr auto convert = &to_vec4; };
template <> struct ArgOf<std::size_t> { static constexpr auto convert = &to_index; };
template <> struct ArgOf<vm::DQuat> { static constexpr auto convert = &to_quat; };
template <> struct ArgOf<vm::DMat3> { static constexpr auto convert = &to_mat3; };
template <> struct ArgOf<vm::DMat4> { static constexpr auto convert = &to_mat4; };
template <> struct ArgOf<vm::DAffine3> { static constexpr auto convert = &to_affine3; };
template <> struct ArgOf<vm::EulerOrder> { static constexpr auto convert = &to_euler_order; };

// ---- function traits -------------------------------------------------------------------------------------

template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<std::decay_t<A>...>;
};

namespace detail {
template <class Tuple, std::size_t... I>
bool parse_into(Sig& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kw, Tuple& vals,
                std::index_sequence<I...>) {
  return parse(sig, args, nargs, kw, into(ArgOf<std::tuple_element_t<I, Tuple>>::convert, std::get<I>(vals))...);
}
template <class T, class... Rest>
struct DropFirst;
template <class T, class... Rest>
struct DropFirst<std::tuple<T, Rest...>> {
  using type = std::tuple<Rest...>;
};
}  // namespace detail

// A method of a value class whose native function takes the receiver's record first.
template <Sig* S, auto F>
PyObject* call_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  using Traits = FnTraits<decltype(F)>;
  using SelfT = std::tuple_element_t<0, typename Traits::Args>;
  using Rest = typename detail::DropFirst<typename Traits::Args>::type;
  Rest vals{};
  if (!detail::parse_into(*S, args, nargs, kw, vals, std::make_index_sequence<std::tuple_size_v<Rest>>{}))
    return nullptr;
  const SelfT& me = value_of<SelfT>(self);
  return to_py(std::apply([&](auto&... a) { return F(me, a...); }, vals));
}

// A static constructor: every parameter comes from the arguments.
template <Sig* S, auto F>
PyObject* call_static(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  using Traits = FnTraits<decltype(F)>;
  typename Traits::Args vals{};
  if (!detail::parse_into(*S, args, nargs, kw, vals,
                          std::make_index_sequence<std::tuple_size_v<typename Traits::Args>>{}))
    return nullptr;
  return to_py(std::apply([&](auto&... a) { return F(a...); }, vals));
}

}  // namespace tarnwick::py
