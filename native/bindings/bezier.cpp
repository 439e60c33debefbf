// The Python classes QuadraticBezier and CubicBezier.
#include "bindings/classes.hpp"
#include "bindings/curve_class.hpp"

namespace tarnwick::py {

using curves::Bezier;
using vm::Vec3f;

PyObject* to_py(const curves::QuadraticBezier& r) { return wrap_as(ClassId::QuadraticBezier, r); }
PyObject* to_py(const curves::CubicBezier& r) { return wrap_as(ClassId::CubicBezier, r); }

namespace {

// Per-class constants and hooks for a Bezier of N control points: N == 3 selects the
// QuadraticBezier id, name and messages, and every other N selects the CubicBezier ones, so only 3
// and 4 are instantiated below.
template <int N>
struct BezierTraits {
  using Record = Bezier<N>;
  static constexpr ClassId kId = N == 3 ? ClassId::QuadraticBezier : ClassId::CubicBezier;
  static constexpr const char* kName = N == 3 ? "QuadraticBezier" : "CubicBezier";
  static constexpr const char* kRequired =
      N == 3 ? "QuadraticBezier requires p0, p1, p2 arguments" : "CubicBezier requires p0, p1, p2, p3 arguments";
  static constexpr const char* kCountMessage = N == 3 ? "QuadraticBezier requires exactly 3 control points"
                                                      : "CubicBezier requires exactly 4 control points";
  static Sig& ctor_sig() {
    if constexpr (N == 3) {
      static Sig s{kName, "__new__", {{"p0", "None"}, {"p1", "None"}, {"p2", "None"}}, SigKind::Constructor};
      return s;
    } else {
      static Sig s{kName, "__new__", {{"p0", "None"}, {"p1", "None"}, {"p2", "None"}, {"p3", "None"}},
                   SigKind::Constructor};
      return s;
    }
  }
  using Args = Record;
  // Converts only the arguments that were passed; an absent one (null) leaves its point as it was,
  // and has_required decides whether all N are present. A failed conversion stops at that point
  // and returns false.
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    for (int i = 0; i < N; ++i)
      if (b[i] && !convert_arg(s, i, b[i], to_shape_vec3, &a->points[i])) return false;
    return true;
  }
  static bool has_required(PyObject** b) {
    for (int i = 0; i < N; ++i)
      if (!b[i]) return false;
    return true;
  }
  // Args is the record itself, so the converted points are the result unchanged.
  static Record build(const Args& a) { return a; }
  // Builds a record from any object whose points attribute converts to a list of Vec3f; the count
  // must equal N, so a list of three points given to CubicBezier raises ValueError with
  // kCountMessage.
  static bool rhs_from_attributes(PyObject* o, Record* out) {
    std::vector<Vec3f> points;
    if (!attribute_as(o, "points", to_vec3f_list, &points)) return false;
    if (points.size() != N) {
      PyErr_SetString(PyExc_ValueError, kCountMessage);
      return false;
    }
    for (int i = 0; i < N; ++i) out->points[i] = points[i];
    return true;
  }
  static bool abs_diff_eq(const Record& a, const Record& b, float bound) {
    return points_abs_diff_eq(a.points, b.points, bound);
  }
  // Only the class and the point count, never the coordinates.
  static void repr(std::string& s, const Record&) { s += N == 3 ? "QuadraticBezier(3 points)" : "CubicBezier(4 points)"; }
};

template <int N>
struct BezierClass {
  using C = RecordClass<BezierTraits<N>>;
  using M = CurveMethods<C>;

  static std::vector<Vec3f> points(const Bezier<N>& b) { return M::control_points(b); }
  static std::pair<Bezier<N>, Bezier<N>> split(const Bezier<N>& b, float t) { return curves::split(b, t); }
  static inline Sig s_split{C::kName, "split", {{"t"}}};
  static constexpr const char* const kFields[] = {"points", nullptr};

  // Method order: the record protocol methods, then the shared curve methods, then split; points
  // is the one property and kFields names it for the record machinery.
  static PyTypeObject* create() {
    std::vector<MethodEntry> methods = C::protocol_methods();
    const std::vector<MethodEntry> family = M::methods();
    methods.insert(methods.end(), family.begin(), family.end());
    methods.push_back(method<call_method<&s_split, &split>>(s_split));
    return C::create(methods, {C::template property<points>("points")}, kFields);
  }
};

}  // namespace

PyTypeObject* create_quadratic_bezier_type() { return BezierClass<3>::create(); }
PyTypeObject* create_cubic_bezier_type() { return BezierClass<4>::create(); }

}  // namespace tarnwick::py
