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
#include <cstdint>
#include <limits>
#include <unordered_map>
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

namespace {

bool has_nan(Vec3f v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

bool any_same_direction(const std::vector<Plane>& planes, Vec3f n) {
  for (const Plane& pl : planes)
    if (dot(pl.normal, n) > kSameDirection) return true;
  return false;
}

// The face normals a candidate side face could repeat, filed so that a candidate reads only a few of them.
//
// A candidate is a unit vector u, and it repeats a face whose normal p gives dot(p, u) > 0.9999 in single
// precision. The float dot product is within 1.8e-7 |p| |u| of the exact one, so with |u| in [0.99999,
// 1.00001]:
// - a normal shorter than 0.9998 never qualifies, nor does one with a NaN;
// - a normal of length up to 1.0001 that qualifies lies within 0.0205 of u as a point in space, so it is
//   filed under the 27 cells of a 0.025 grid around its own cell, and u reads only the cell it falls in;
// - a longer normal qualifies over a wide cap of directions. It is filed by testing its exact range over
//   every grid cell near the unit sphere: cells where every u qualifies (with a margin for the rounding)
//   are marked covered, cells its cap boundary crosses list it;
// - a normal with a component beyond 1e30 (or infinite) is read by every candidate.
// Every answer is the one a scan of all faces gives; only which faces are read changes.
class FaceDirections {
 public:
  static bool unit_candidate(Vec3f u) {
    const double n2 = double(u.x) * u.x + double(u.y) * u.y + double(u.z) * u.z;
    return n2 >= 0.99998 && n2 <= 1.00002;
  }

  void add(Vec3f n) {
    if (has_nan(n)) return;
    const double len = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    if (!(len >= kShortest)) return;
    if (len <= kUnitLongest) {
      const int ix = cell_of(n.x), iy = cell_of(n.y), iz = cell_of(n.z);
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dz = -1; dz <= 1; ++dz) cell(ix + dx, iy + dy, iz + dz).normals.push_back(n);
      return;
    }
    const double l1 = std::fabs(double(n.x)) + std::fabs(double(n.y)) + std::fabs(double(n.z));
    if (!(l1 <= 1e30)) {
      everywhere_.push_back(n);
      return;
    }
    file_wide(n, l1);
  }

  // Only for unit candidates (unit_candidate(u)).
  bool repeats(Vec3f u) const {
    if (!slots_.empty()) {
      const std::int32_t slot = slots_[index(cell_of(u.x), cell_of(u.y), cell_of(u.z))];
      if (slot >= 0) {
        const Cell& c = cells_[static_cast<std::size_t>(slot)];
        if (c.covered) return true;
        for (const Vec3f& n : c.normals)
          if (dot(n, u) > kSameDirection) return true;
      }
    }
    for (const Vec3f& n : everywhere_)
      if (dot(n, u) > kSameDirection) return true;
    return false;
  }

 private:
  static constexpr double kCell = 0.025;
  static constexpr double kShortest = 0.9998;
  static constexpr double kUnitLongest = 1.0001;
  static constexpr int kReach = 42;  // |coordinate| <= 1.0001 stays within cells -41 .. 40
  static constexpr int kSide = 2 * kReach;

  struct Cell {
    bool covered = false;
    std::vector<Vec3f> normals;
  };

  static int cell_of(float c) { return static_cast<int>(std::floor(double(c) / kCell)); }
  static std::size_t index(int ix, int iy, int iz) {
    return (static_cast<std::size_t>(ix + kReach) * kSide + static_cast<std::size_t>(iy + kReach)) * kSide +
           static_cast<std::size_t>(iz + kReach);
  }
  Cell& cell(int ix, int iy, int iz) {
    if (slots_.empty()) slots_.assign(static_cast<std::size_t>(kSide) * kSide * kSide, -1);
    std::int32_t& slot = slots_[index(ix, iy, iz)];
    if (slot < 0) {
      slot = static_cast<std::int32_t>(cells_.size());
      cells_.emplace_back();
    }
    return cells_[static_cast<std::size_t>(slot)];
  }

  // The cells a unit candidate can fall in: those whose box reaches the shell of radii 0.99999 .. 1.00001.
  void list_shell() {
    if (!shell_.empty()) return;
    for (int ix = -kReach; ix < kReach; ++ix)
      for (int iy = -kReach; iy < kReach; ++iy)
        for (int iz = -kReach; iz < kReach; ++iz) {
          double near2 = 0.0, far2 = 0.0;
          for (int c : {ix, iy, iz}) {
            const double lo = c * kCell, hi = lo + kCell;
            const double n = lo > 0.0 ? lo : (hi < 0.0 ? -hi : 0.0);
            const double f = std::fmax(std::fabs(lo), std::fabs(hi));
            near2 += n * n;
            far2 += f * f;
          }
          if (near2 <= 1.00003 && far2 >= 0.99997) shell_.push_back({ix, iy, iz});
        }
  }

  void file_wide(Vec3f n, double l1) {
    list_shell();
    // The float dot product of n with a unit candidate is within 1.8e-7 |n|_1 of the exact one.
    const double margin = 2e-7 * l1 + 1e-9;
    const double half = 0.5 * kCell * l1;
    for (const std::array<int, 3>& c : shell_) {
      const double centre = double(n.x) * (c[0] + 0.5) * kCell + double(n.y) * (c[1] + 0.5) * kCell +
                            double(n.z) * (c[2] + 0.5) * kCell;
      if (centre + half + margin <= kSameDirection) continue;
      Cell& filed = cell(c[0], c[1], c[2]);
      if (centre - half - margin > kSameDirection)
        filed.covered = true;
      else if (!filed.covered)
        filed.normals.push_back(n);
    }
  }

  std::vector<std::int32_t> slots_;  // a dense grid of indices into cells_, made on first use
  std::vector<Cell> cells_;
  std::vector<std::array<int, 3>> shell_;
  std::vector<Vec3f> everywhere_;
};

// Below this many faces every candidate simply reads every face: filing costs more than it saves there.
constexpr std::size_t kFiledFaces = 80;

}  // namespace

// A face whose normal turns towards t is pushed forward by n.t; one turned away stays. The new side faces
// are spanned by t and an edge between a forward and a backward face (approximated here by the cross
// product of the two face normals, taken for every such pair); a candidate that is flat across the swept
// vertices or repeats a face already present adds nothing.
//
// There are up to count^2 candidates. Reading every face and every vertex for each would cost count^3;
// instead the repeat test goes first, through FaceDirections, and only a candidate that repeats nothing
// reads the vertices. Two kinds of candidate need neither: one with a NaN component projects every vertex
// to NaN (the range stays empty, so it is never flat) and repeats no face, and a zero vector (the cross
// product overflowed) repeats no face and projects the same way each time it recurs.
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

  const bool filed = count >= kFiledFaces;
  FaceDirections faces;
  if (filed)
    for (const Plane& pl : out.planes) faces.add(pl.normal);
  std::unordered_map<std::uint32_t, Range> zero_ranges;  // by the sign bits of a zero candidate

  const auto consider = [&](Vec3f n) {
    if (has_nan(n)) {
      out.planes.push_back(Plane{n, -kInf});
      return;
    }
    const bool zero = n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
    if (!zero) {
      const bool repeated = filed && FaceDirections::unit_candidate(n) ? faces.repeats(n)
                                                                       : any_same_direction(out.planes, n);
      if (repeated) return;
    }
    Range r;
    if (zero) {
      const std::uint32_t signs = std::uint32_t(std::signbit(n.x)) | std::uint32_t(std::signbit(n.y)) << 1 |
                                  std::uint32_t(std::signbit(n.z)) << 2;
      auto it = zero_ranges.find(signs);
      r = it != zero_ranges.end() ? it->second : (zero_ranges[signs] = projection_range(out.vertices, n));
    } else {
      r = projection_range(out.vertices, n);
    }
    if (std::fabs(r.hi - r.lo) <= kFlatExtent) return;
    out.planes.push_back(Plane{n, r.hi});
    if (filed) faces.add(n);
  };

  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = i + 1; j < count; ++j) {
      if (along[i] * along[j] >= 0.0f) continue;
      const Vec3f e = cross(p.planes[i].normal, p.planes[j].normal);
      if (length_sq(e) < kParallelSq) continue;
      const Vec3f m = cross(e, t);
      const float m2 = length_sq(m);
      if (m2 < kParallelSq) continue;
      const Vec3f u = m / std::sqrt(m2);
      consider(u);
      consider(-u);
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
