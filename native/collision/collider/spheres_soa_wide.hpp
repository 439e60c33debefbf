// The wide kernels of the sphere set, each in its own translation unit compiled for its instruction set
// through function attributes, so the library itself builds and runs on any x86-64. Only call them where
// the processor reports the set (wide_form_supported).
#pragma once
#include "collision/collider/spheres_soa.hpp"

#if defined(__x86_64__) || defined(__i386__)
#define TARNWICK_WIDE_KERNELS 1

namespace tarnwick::collision::soa_kernels {

bool any_collides_sphere_w8(const View& v, Vec3f c, float rho);
void translate_w8(const MutView& v, Vec3f t);
void rotate_mat_w8(const MutView& v, const Mat3f& m);
void transform_w8(const MutView& v, const Affine3f& a);
void scale_w8(const MutView& v, float f);

bool any_collides_sphere_w16(const View& v, Vec3f c, float rho);
void translate_w16(const MutView& v, Vec3f t);
void rotate_mat_w16(const MutView& v, const Mat3f& m);
void transform_w16(const MutView& v, const Affine3f& a);
void scale_w16(const MutView& v, float f);

}  // namespace tarnwick::collision::soa_kernels
#endif
