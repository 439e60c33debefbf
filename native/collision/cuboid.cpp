// Oriented boxes: point queries, and the sphere, capsule and box pairs.
//
// A box flagged axis-aligned is treated as having the unit axes, so its queries use the offset from the
// center directly instead of projecting it (containment always projects). Boxes against boxes run the
// separating-axis test; capsules against boxes sample eight axis points (the two ends and the six slab
// crossings), four at a time.
#include <cmath>
#include <utility>

#include "collision/batch4.hpp"
#include "collision/pair_tests.hpp"

namespace tarnwick::collision {

using vm::kMaxF;
using vm::f32::dot;
using vm::f32::fmax_rule;
using vm::f32::fmin_rule;

namespace {

Vec3f to_box_frame(const Cuboid& b, Vec3f v) { return {dot(b.axes[0], v), dot(b.axes[1], v), dot(b.axes[2], v)}; }

// Offset of p from the box center in the box frame (as is, for an axis-aligned box).
Vec3f box_offset(const Cuboid& b, Vec3f p) {
  const Vec3f o = p - b.center;
  return b.axis_aligned ? o : to_box_frame(b, o);
}

float gap_sq(float o, float h) {
  const float g = std::fabs(o) - h;
  return g > 0.0f ? g * g : 0.0f;
}

// max(0, x) then min(1, x): the slab parameter clamped to the segment.
float clamp_slab(float x) { return fmin_rule(fmax_rule(x, 0.0f), 1.0f); }

// The segment p1 + t dir in the box frame, relative to the center.
BoxSegment box_segment(Vec3f p1, Vec3f dir, const Cuboid& b) {
  BoxSegment s{p1 - b.center, dir, b.half_extents};
  if (!b.axis_aligned) {
    s.d = to_box_frame(b, s.d);
    s.dir = to_box_frame(b, s.dir);
  }
  return s;
}

bool aligned_boxes_overlap(const Cuboid& a, const Cuboid& b) {
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(b.center[k] - a.center[k]) <= a.half_extents[k] + b.half_extents[k])) return false;
  return true;
}

// Separating axes: the three face normals of each box, then the nine edge cross products. The epsilon on
// the absolute rotation keeps near-parallel edges, whose cross product is close to zero, from reporting a
// false separation.
bool oriented_boxes_overlap(const Cuboid& a, const Cuboid& b) {
  constexpr float eps = 1e-6f;
  float r[3][3], ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = dot(a.axes[i], b.axes[j]);
      ar[i][j] = std::fabs(r[i][j]) + eps;
    }
  const Vec3f d = b.center - a.center;
  const float t[3] = {dot(d, a.axes[0]), dot(d, a.axes[1]), dot(d, a.axes[2])};
  const Vec3f ha = a.half_extents, hb = b.half_extents;

  for (int i = 0; i < 3; ++i)
    if (std::fabs(t[i]) > ha[i] + hb.x * ar[i][0] + hb.y * ar[i][1] + hb.z * ar[i][2]) return false;
  for (int j = 0; j < 3; ++j)
    if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) >
        hb[j] + ha.x * ar[0][j] + ha.y * ar[1][j] + ha.z * ar[2][j])
      return false;
  // Axis A_i x B_j: m < n are the A indices other than i, k < l the B indices other than j.
  constexpr int kOther[3][2] = {{1, 2}, {0, 2}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    const int m = kOther[i][0], n = kOther[i][1];
    for (int j = 0; j < 3; ++j) {
      const int k = kOther[j][0], l = kOther[j][1];
      // The projected offset along A_i x B_j: T_{i+2} R[i+1][j] - T_{i+1} R[i+2][j], indices mod 3.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      const float sep = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      const float ra = ha[m] * ar[n][j] + ha[n] * ar[m][j];
      const float rb = hb[k] * ar[i][l] + hb[l] * ar[i][k];
      if (sep > ra + rb) return false;
    }
  }
  return true;
}

}  // namespace

float cuboid_point_dist_sq(const Cuboid& b, Vec3f p) {
  const Vec3f o = box_offset(b, p);
  return gap_sq(o.x, b.half_extents.x) + gap_sq(o.y, b.half_extents.y) + gap_sq(o.z, b.half_extents.z);
}

bool cuboid_contains_point(const Cuboid& b, Vec3f p) {
  const Vec3f o = to_box_frame(b, p - b.center);
  return std::fabs(o.x) <= b.half_extents.x && std::fabs(o.y) <= b.half_extents.y &&
         std::fabs(o.z) <= b.half_extents.z;
}

float cuboid_bounding_radius(const Cuboid& b) { return vm::f32::length(b.half_extents); }

// Sign triples (x, y, z) counting up from (-, -, -) with z changing fastest.
void cuboid_corners(const Cuboid& b, Vec3f (&out)[8]) {
  for (int i = 0; i < 8; ++i) {
    const float hx = (i & 4) ? b.half_extents.x : -b.half_extents.x;
    const float hy = (i & 2) ? b.half_extents.y : -b.half_extents.y;
    const float hz = (i & 1) ? b.half_extents.z : -b.half_extents.z;
    out[i] = b.center + b.axes[0] * hx + b.axes[1] * hy + b.axes[2] * hz;
  }
}

// The segment p1 + t dir is judged at t = 0, 1 and where it crosses the six face planes of the box
// (clamped to the segment); the first four answer on their own when one is within reach.
bool axis_cuboid_candidates_hit(Vec3f p1, Vec3f dir, float radius, const Cuboid& b) {
  const BoxSegment s = box_segment(p1, dir, b);
  float enter[3], leave[3];
  for (int k = 0; k < 3; ++k) {
    const float inv = std::fabs(s.dir[k]) > kEpsF ? 1.0f / s.dir[k] : kMaxF;
    enter[k] = clamp_slab((s.h[k] - s.d[k]) * inv);
    leave[k] = clamp_slab((-s.h[k] - s.d[k]) * inv);
  }
  const float r2 = radius * radius;
  const float first[4] = {0.0f, 1.0f, enter[0], leave[0]};
  if (box_candidates_within(s, first, r2)) return true;
  const float second[4] = {enter[1], leave[1], enter[2], leave[2]};
  return box_candidates_within(s, second, r2) != 0;
}

namespace {

float box_dist_sq_at(const BoxSegment& s, float t) {
  return gap_sq(s.d.x + t * s.dir.x, s.h.x) + gap_sq(s.d.y + t * s.dir.y, s.h.y) + gap_sq(s.d.z + t * s.dir.z, s.h.z);
}

// Slab clipping of the segment over [0, 1]; only a direction component of exactly zero is parallel.
bool segment_crosses_box(const BoxSegment& s) {
  float lo = 0.0f, hi = 1.0f;
  for (int k = 0; k < 3; ++k) {
    if (s.dir[k] != 0.0f) {
      const float t1 = (s.h[k] - s.d[k]) / s.dir[k], t2 = (-s.h[k] - s.d[k]) / s.dir[k];
      lo = fmax_rule(lo, fmin_rule(t1, t2));
      hi = fmin_rule(hi, fmax_rule(t1, t2));
      if (!(lo <= hi)) return false;
    } else if (!(std::fabs(s.d[k]) <= s.h[k])) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Along the segment the squared distance to the box is a sum of one-sided squares, one per axis: convex,
// and quadratic between the parameters where the segment crosses a face plane. Its minimum lies at one of
// those parameters or the ends (the candidates, already judged by the caller) or at the stationary point
// of one quadratic piece, which is what is added here. Both ends beyond the same face by more than the
// radius settle it at once. A segment through the box itself counts whatever the radius, so a zero radius
// is not lost to the rounding of a squared distance that should be zero.
bool axis_cuboid_within(Vec3f p1, Vec3f dir, float radius, const Cuboid& b) {
  const BoxSegment s = box_segment(p1, dir, b);
  const float r2 = radius * radius;
  for (int k = 0; k < 3; ++k) {
    const float reach = s.h[k] + std::fabs(radius);
    const float q0 = s.d[k], q1 = s.d[k] + s.dir[k];
    if ((q0 > reach && q1 > reach) || (q0 < -reach && q1 < -reach)) return false;
  }
  float cuts[8];
  int n = 0;
  cuts[n++] = 0.0f;
  for (int k = 0; k < 3; ++k) {
    if (s.dir[k] == 0.0f) continue;
    const float t1 = (s.h[k] - s.d[k]) / s.dir[k], t2 = (-s.h[k] - s.d[k]) / s.dir[k];
    if (t1 > 0.0f && t1 < 1.0f) cuts[n++] = t1;
    if (t2 > 0.0f && t2 < 1.0f) cuts[n++] = t2;
  }
  cuts[n++] = 1.0f;
  for (int i = 2; i < n - 1; ++i)
    for (int j = i; j > 1 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
  for (int i = 0; i + 1 < n; ++i) {
    const float lo = cuts[i], hi = cuts[i + 1];
    if (!(lo < hi)) continue;
    const float mid = 0.5f * (lo + hi);
    float num = 0.0f, den = 0.0f;
    for (int k = 0; k < 3; ++k) {
      const float q = s.d[k] + mid * s.dir[k];
      if (q > s.h[k]) {
        num += s.dir[k] * (s.d[k] - s.h[k]);
        den += s.dir[k] * s.dir[k];
      } else if (q < -s.h[k]) {
        num += s.dir[k] * (s.d[k] + s.h[k]);
        den += s.dir[k] * s.dir[k];
      }
    }
    if (!(den > 0.0f)) continue;
    const float t = -num / den;
    if (t > lo && t < hi && box_dist_sq_at(s, t) <= r2) return true;
  }
  return radius >= 0.0f && segment_crosses_box(s);
}

bool sphere_cuboid_collides(const Sphere& a, const Cuboid& b) {
  return cuboid_point_dist_sq(b, a.center) <= a.radius * a.radius;
}

// A z-aligned capsule against an axis-aligned box is a fixed lateral gap plus the gap between two
// z-ranges, which is exact without sampling.
bool capsule_cuboid_collides(const Capsule& a, const Cuboid& b) {
  if (a.z_aligned && b.axis_aligned) {
    const Vec3f d = a.p1 - b.center, h = b.half_extents;
    const float gx = fmax_rule(std::fabs(d.x) - h.x, 0.0f), gy = fmax_rule(std::fabs(d.y) - h.y, 0.0f);
    const float lateral = gx * gx + gy * gy;
    const float r2 = a.radius * a.radius;
    if (r2 < lateral) return false;
    const float z0 = d.z, z1 = d.z + a.dir.z;
    const float lo = fmin_rule(z0, z1), hi = fmax_rule(z0, z1);
    const float gap = -h.z > hi ? -h.z - hi : (h.z < lo ? lo - h.z : 0.0f);
    return r2 >= lateral + gap * gap;
  }
  return axis_cuboid_candidates_hit(a.p1, a.dir, a.radius, b) || axis_cuboid_within(a.p1, a.dir, a.radius, b);
}

bool capsule_cuboid_collides_prefiltered(const Capsule& a, const Cuboid& b) {
  const Sphere s = axis_bounding_sphere(a);
  if (spheres_disjoint(s.center, s.radius, b.center, cuboid_bounding_radius(b))) return false;
  return capsule_cuboid_collides(a, b);
}

bool cuboid_cuboid_collides(const Cuboid& a, const Cuboid& b) {
  if (a.axis_aligned && b.axis_aligned) return aligned_boxes_overlap(a, b);
  return oriented_boxes_overlap(a, b);
}

bool cuboid_cuboid_collides_prefiltered(const Cuboid& a, const Cuboid& b) {
  if (a.axis_aligned && b.axis_aligned) return aligned_boxes_overlap(a, b);
  if (spheres_disjoint(a.center, cuboid_bounding_radius(a), b.center, cuboid_bounding_radius(b))) return false;
  return oriented_boxes_overlap(a, b);
}

}  // namespace tarnwick::collision
