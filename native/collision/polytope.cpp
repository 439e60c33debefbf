// Convex polytopes: construction with the enclosing box, moves, bounds, the sweep and the pickle state.
//
// The box frame comes from a fixed number of plane rotations of the vertex covariance. The rotation angle
// used here does not zero the pivot element, so the iteration is not a converging eigen-solver; it only
// has to produce an orthonormal frame, and every orthonormal frame yields a box that encloses the
// vertices (its extents are the vertex projections on the frame's axes). What the iteration fixes is the
// exact frame, and so the exact box, for a given vertex list.
#include "collision/polytope.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "collision/bounds.hpp"
#include "collision/shape_state.hpp"

namespace tarnwick::collision {

using vm::f32::cross;
using vm::f32::dot;
using vm::f32::length;
using vm::f32::length_sq;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kRotationRounds = 50;
constexpr float kOffDiagonalFloor = 1e-10f;
// Candidate side faces of a sweep: a direction closer than this to an existing face normal is that face.
constexpr float kSameDirection = 0.9999f;
constexpr float kFlatExtent = 1e-6f;
constexpr float kParallelSq = 1e-10f;

// Smallest and largest n.v over the vertices; NaN products are skipped, and no vertex gives (inf, -inf).
struct Range {
  float lo = kInf, hi = -kInf;
};
Range projection_range(const std::vector<Vec3f>& vertices, Vec3f n) {
  Range r;
  for (const Vec3f& v : vertices) {
    const float p = dot(n, v);
    if (p < r.lo) r.lo = p;
    if (p > r.hi) r.hi = p;
  }
  return r;
}

// v times the reciprocal of its length, or zero when that reciprocal is not a positive finite number.
Vec3f unit_or_zero(Vec3f v) {
  const float r = 1.0f / length(v);
  return r > 0.0f && std::isfinite(r) ? v * r : Vec3f{0, 0, 0};
}

// The plane rotation of rows and columns p, q by (c, s): x_p <- c x_p + s x_q, x_q <- c x_q - s x_p.
void rotate_pair(float& xp, float& xq, float c, float s) {
  const float a = xp, b = xq;
  xp = c * a + s * b;
  xq = c * b - s * a;
}

std::array<Vec3f, 3> covariance_frame(const std::vector<Vec3f>& vertices) {
  const float n = static_cast<float>(vertices.size());
  Vec3f sum{0, 0, 0};
  for (const Vec3f& v : vertices) sum = sum + v;
  const Vec3f mean = sum / n;

  float a[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) {
      float s = 0.0f;
      for (const Vec3f& v : vertices) s += (v[i] - mean[i]) * (v[j] - mean[j]);
      a[i][j] = a[j][i] = s / n;
    }

  std::array<Vec3f, 3> axes = {Vec3f{1, 0, 0}, Vec3f{0, 1, 0}, Vec3f{0, 0, 1}};
  for (int round = 0; round < kRotationRounds; ++round) {
    const float a01 = std::fabs(a[0][1]), a02 = std::fabs(a[0][2]), a12 = std::fabs(a[1][2]);
    float largest = a01;
    if (a02 > largest) largest = a02;
    if (a12 > largest) largest = a12;
    if (largest < kOffDiagonalFloor) break;
    int p = 0, q = 1;
    if (a12 > a01 && a12 > a02) {
      p = 1, q = 2;
    } else if (a02 > a01) {
      p = 0, q = 2;
    }
    const float theta = 0.5f * std::atan2(a[q][q] - a[p][p], a[p][q]);
    const float c = std::cos(theta), s = std::sin(theta);
    for (int k = 0; k < 3; ++k) rotate_pair(a[p][k], a[q][k], c, s);
    for (int k = 0; k < 3; ++k) rotate_pair(a[k][p], a[k][q], c, s);
    for (int k = 0; k < 3; ++k) rotate_pair(axes[p][k], axes[q][k], c, s);
  }
  for (Vec3f& axis : axes) axis = unit_or_zero(axis);
  return axes;
}

// The box with the given axes spanning the vertex projections on each of them.
Cuboid spanning_box(const std::vector<Vec3f>& vertices, const std::array<Vec3f, 3>& axes) {
  Cuboid box{};
  Vec3f center{0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const Range r = projection_range(vertices, axes[k]);
    center = center + axes[k] * (r.hi + r.lo) * 0.5f;
    box.axes[k] = axes[k];
    box.half_extents[k] = (r.hi - r.lo) * 0.5f;
  }
  box.center = center;
  box.axis_aligned = axes_aligned(box.axes);
  return box;
}

// One affine map (linear part `lin`, translation t) applied to every part of the polytope.
template <class Linear>
ConvexPolytope moved(const ConvexPolytope& src, Linear lin, Vec3f t) {
  const PolytopeData& p = *src;
  PolytopeData out;
  out.planes.reserve(p.planes.size());
  for (const Plane& pl : p.planes) {
    const Vec3f n = lin(pl.normal);
    out.planes.push_back(Plane{n, pl.d + dot(n, t)});
  }
  out.vertices.reserve(p.vertices.size());
  for (const Vec3f& v : p.vertices) out.vertices.push_back(lin(v) + t);
  out.obb = p.obb;
  out.obb.center = lin(p.obb.center) + t;
  for (int k = 0; k < 3; ++k) out.obb.axes[k] = lin(p.obb.axes[k]);
  out.obb.axis_aligned = axes_aligned(out.obb.axes);
  return ConvexPolytope(std::move(out));
}

}  // namespace

Cuboid principal_axes_box(const std::vector<Vec3f>& vertices) {
  if (vertices.empty()) return unit_axes_box({0, 0, 0}, {0, 0, 0});
  return spanning_box(vertices, covariance_frame(vertices));
}

ConvexPolytope make_polytope(std::vector<Plane> planes, std::vector<Vec3f> vertices) {
  const Cuboid box = principal_axes_box(vertices);
  return ConvexPolytope(PolytopeData{std::move(planes), std::move(vertices), box});
}

ConvexPolytope make_polytope_with_obb(std::vector<Plane> planes, std::vector<Vec3f> vertices, const Cuboid& obb) {
  return ConvexPolytope(PolytopeData{std::move(planes), std::move(vertices), obb});
}

// ---- moves and bounds ------------------------------------------------------------------------------------

ConvexPolytope translated(const ConvexPolytope& p, Vec3f offset) {
  return moved(p, [](Vec3f v) { return v; }, offset);
}
ConvexPolytope rotated(const ConvexPolytope& p, const Mat3f& m) {
  return moved(p, [&](Vec3f v) { return m * v; }, Vec3f{0, 0, 0});
}
ConvexPolytope rotated(const ConvexPolytope& p, const Quatf& q) {
  return moved(p, [&](Vec3f v) { return vm::f32::rotate(q, v); }, Vec3f{0, 0, 0});
}
ConvexPolytope transformed(const ConvexPolytope& p, const Affine3f& a) {
  return moved(p, [&](Vec3f v) { return a.m * v; }, a.t);
}

ConvexPolytope scaled(const ConvexPolytope& src, float f) {
  const PolytopeData& p = *src;
  PolytopeData out;
  out.planes.reserve(p.planes.size());
  for (const Plane& pl : p.planes) out.planes.push_back(Plane{pl.normal, pl.d * f});
  out.vertices.reserve(p.vertices.size());
  for (const Vec3f& v : p.vertices) out.vertices.push_back(v * f);
  out.obb = p.obb;
  out.obb.center = p.obb.center * f;
  out.obb.half_extents = p.obb.half_extents * f;
  return ConvexPolytope(std::move(out));
}

Cuboid obb(const ConvexPolytope& p) { return p->obb; }
Cuboid aabb(const ConvexPolytope& p) { return p->obb.axis_aligned ? p->obb : aabb(p->obb); }
Sphere broadphase(const ConvexPolytope& p) { return Sphere{p->obb.center, length(p->obb.half_extents)}; }

// ---- sweep -----------------------------------------------------------------------------------------------

// A face whose normal turns towards t is pushed forward by n.t; one turned away stays. The new side faces
// are spanned by t and an edge between a forward and a backward face (approximated here by the cross
// product of the two face normals, taken for every such pair); a candidate that is flat across the swept
// vertices or repeats a face already present adds nothing.
ConvexPolytope stretched(const ConvexPolytope& src, Vec3f t) {
  const PolytopeData& p = *src;
  PolytopeData out;
  out.vertices.reserve(p.vertices.size() * 2);
  for (const Vec3f& v : p.vertices) {
    out.vertices.push_back(v);
    out.vertices.push_back(v + t);
  }

  const std::size_t count = p.planes.size();
  std::vector<float> along(count);
  out.planes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Plane& pl = p.planes[i];
    along[i] = dot(pl.normal, t);
    out.planes.push_back(Plane{pl.normal, pl.d + std::fmax(along[i], 0.0f)});
  }

  std::vector<Vec3f> candidates;
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = i + 1; j < count; ++j) {
      if (along[i] * along[j] >= 0.0f) continue;
      const Vec3f e = cross(p.planes[i].normal, p.planes[j].normal);
      if (length_sq(e) < kParallelSq) continue;
      const Vec3f m = cross(e, t);
      const float m2 = length_sq(m);
      if (m2 < kParallelSq) continue;
      const Vec3f u = m / std::sqrt(m2);
      candidates.push_back(u);
      candidates.push_back(-u);
    }

  for (const Vec3f& n : candidates) {
    const Range r = projection_range(out.vertices, n);
    if (std::fabs(r.hi - r.lo) <= kFlatExtent) continue;
    bool repeated = false;
    for (const Plane& pl : out.planes)
      if (dot(pl.normal, n) > kSameDirection) {
        repeated = true;
        break;
      }
    if (!repeated) out.planes.push_back(Plane{n, r.hi});
  }

  out.obb = p.obb;
  out.obb.center = p.obb.center + t * 0.5f;
  for (int k = 0; k < 3; ++k)
    out.obb.half_extents[k] = p.obb.half_extents[k] + std::fabs(dot(p.obb.axes[k], t)) * 0.5f;
  return ConvexPolytope(std::move(out));
}

ConvexPolytope swept(const ConvexPolytope& p, Vec3f t, float plane_offset) {
  ConvexPolytope s = stretched(p, t);
  if (plane_offset == 0.0f) return s;
  PolytopeData out = *s;
  for (Plane& pl : out.planes) pl.d = pl.d - plane_offset;
  return ConvexPolytope(std::move(out));
}

// ---- pickle state ----------------------------------------------------------------------------------------

void write_record(persistence::StateWriter& w, const ConvexPolytope& r) {
  w.begin_record();
  w.key("planes");
  w.begin_list();
  for (const Plane& pl : r->planes) {
    w.begin_tuple();
    write_vec3f(w, pl.normal);
    w.f32(pl.d);
    w.end_tuple();
  }
  w.end_list();
  w.key("vertices");
  w.begin_list();
  for (const Vec3f& v : r->vertices) write_vec3f(w, v);
  w.end_list();
  w.key("obb");
  write_record(w, r->obb);
  w.end_record();
}

void read_record(persistence::Node n, ConvexPolytope* out) {
  static constexpr std::array<std::string_view, 3> kFields{"planes", "vertices", "obb"};
  static constexpr persistence::RecordLayout kLayout{"ConvexPolytope", "struct ConvexPolytope with 3 elements",
                                                     std::span<const std::string_view>(kFields.data(), 3)};
  PolytopeData data{};
  persistence::read_record(n, kLayout, [&](std::size_t field, persistence::Node v) {
    switch (field) {
      case 0: {
        const persistence::Sequence items = persistence::read_list(v);
        data.planes.reserve(items.size());
        for (persistence::Node item : items) {
          Plane pl{};
          persistence::read_fixed(item, 2, "a tuple of size 2", [&](std::size_t i, persistence::Node x) {
            if (i == 0)
              pl.normal = read_vec3f(x);
            else
              pl.d = persistence::read_f32(x);
          });
          data.planes.push_back(pl);
        }
        break;
      }
      case 1: {
        const persistence::Sequence items = persistence::read_list(v);
        data.vertices.reserve(items.size());
        for (persistence::Node item : items) data.vertices.push_back(read_vec3f(item));
        break;
      }
      case 2: read_record(v, &data.obb); break;
    }
  });
  *out = ConvexPolytope(std::move(data));
}

}  // namespace tarnwick::collision
