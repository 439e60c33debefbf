"""Per-call cost of the value classes against PyGLM's double-precision types, plain tuples and NumPy.

Run after `pip install '.[bench]'`:  python benchmarks/bench_vector_math.py [--repeat 7] [--number 200000]

Each row times the same statement (timeit, best of --repeat runs of --number executions, no wrapper
function around the call) on tarnwick, PyGLM and (where meaningful) a third baseline, in one process and
one run: tuple-based Python for the vector table, NumPy for the rotation and matrix table.
The ratio columns are baseline time / tarnwick time, so a value above 1 means tarnwick is faster; a
baseline without a counterpart for a row prints nan.
"""
import argparse
import math
import pickle
import timeit

import glm
import numpy as np

import tarnwick as tw


def tuple_add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def tuple_scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def tuple_dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def tuple_length(a):
    return math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def vec3_rows():
    a, b = tw.Vec3(1.0, 2.0, 3.0), tw.Vec3(4.0, 5.0, 6.0)
    ga, gb = glm.dvec3(1.0, 2.0, 3.0), glm.dvec3(4.0, 5.0, 6.0)
    ta, tb = (1.0, 2.0, 3.0), (4.0, 5.0, 6.0)
    V, G = tw.Vec3, glm.dvec3
    pa, pg, pt = pickle.dumps(a), pickle.dumps(ga), pickle.dumps(ta)
    names = dict(locals(), glm=glm, np=np, pickle=pickle, tw=tw, tuple_add=tuple_add,
                 tuple_scale=tuple_scale, tuple_dot=tuple_dot, tuple_length=tuple_length)
    return names, [
        ("Vec3(1.0, 2.0, 3.0)", 'V(1.0, 2.0, 3.0)', 'G(1.0, 2.0, 3.0)', 'tuple((1.0, 2.0, 3.0))'),
        ("a + b", 'a + b', 'ga + gb', 'tuple_add(ta, tb)'),
        ("a * 2.0", 'a * 2.0', 'ga * 2.0', 'tuple_scale(ta, 2.0)'),
        ("a.dot(b)", 'a.dot(b)', 'glm.dot(ga, gb)', 'tuple_dot(ta, tb)'),
        ("a.length()", 'a.length()', 'glm.length(ga)', 'tuple_length(ta)'),
        ("v.x", 'a.x', 'ga.x', 'ta[0]'),
        ("pickle.dumps(v)", 'pickle.dumps(a)', 'pickle.dumps(ga)', 'pickle.dumps(ta)'),
        ("pickle.loads(s)", 'pickle.loads(pa)', 'pickle.loads(pg)', 'pickle.loads(pt)'),
    ]


def rotation_matrix_rows():
    # PyGLM's Euler constructor is dquat(dvec3(a, b, c)): rotations about fixed X, then Y, then Z, which is
    # EulerRot.XYZEx here. It has no Euler constructor for matrices, so that row goes through the quaternion.
    a, b, c = 0.3, -0.7, 1.1
    XYZEx = tw.EulerRot.XYZEx
    v, gv, nv = tw.Vec3(1.0, 2.0, 3.0), glm.dvec3(1.0, 2.0, 3.0), np.array([1.0, 2.0, 3.0])
    q, gq = tw.Quat.from_euler(XYZEx, a, b, c), glm.dquat(glm.dvec3(a, b, c))
    m3 = tw.Mat3.from_euler(XYZEx, a, b, c)
    gm3, nm3 = glm.dmat3(gq), m3.to_numpy()
    m4 = tw.Mat4.from_scale_rotation_translation(tw.Vec3(1.0, 2.0, 0.5), q, tw.Vec3(4.0, -5.0, 6.0))
    gm4 = glm.translate(glm.dmat4(1.0), glm.dvec3(4.0, -5.0, 6.0)) * glm.dmat4(gq) * glm.scale(
        glm.dmat4(1.0), glm.dvec3(1.0, 2.0, 0.5))
    nm4 = m4.to_numpy()
    af = tw.Affine3.from_scale_rotation_translation(tw.Vec3(1.0, 2.0, 0.5), q, tw.Vec3(4.0, -5.0, 6.0))
    af_lin, af_t = af.to_numpy()[:, :3].copy(), af.to_numpy()[:, 3].copy()
    Q, M3 = tw.Quat, tw.Mat3
    names = dict(locals(), glm=glm, np=np, pickle=pickle, tw=tw, tuple_add=tuple_add,
                 tuple_scale=tuple_scale, tuple_dot=tuple_dot, tuple_length=tuple_length)
    return names, [
        ("q * v", 'q * v', 'gq * gv', None),
        ("q * q", 'q * q', 'gq * gq', None),
        ("m3 * v", 'm3 * v', 'gm3 * gv', 'nm3 @ nv'),
        ("m4 * m4", 'm4 * m4', 'gm4 * gm4', 'nm4 @ nm4'),
        ("Mat3.from_euler", 'M3.from_euler(XYZEx, a, b, c)', 'glm.dmat3(glm.dquat(glm.dvec3(a, b, c)))', None),
        ("Quat.from_euler", 'Q.from_euler(XYZEx, a, b, c)', 'glm.dquat(glm.dvec3(a, b, c))', None),
        ("m4.inverse()", 'm4.inverse()', 'glm.inverse(gm4)', 'np.linalg.inv(nm4)'),
        # PyGLM has no affine type; NumPy composes the 3x3 parts and moves the translation.
        ("Affine3 * Affine3", 'af * af', None, '(af_lin @ af_lin, af_lin @ af_t + af_t)'),
    ]


def best(stmt, names, number, repeat):
    return min(timeit.repeat(stmt, globals=names, number=number, repeat=repeat)) / number


def run(table, number, repeat, third="tuple"):
    names, rows = table
    print(f"{'operation':<28}{'tarnwick ns':>13}{'PyGLM ns':>11}{third + ' ns':>11}{'PyGLM/tw':>10}{third + '/tw':>10}")
    worst = math.inf
    for name, ours, glm_fn, plain in rows:
        t = best(ours, names, number, repeat)
        g = best(glm_fn, names, number, repeat) if glm_fn else math.nan
        p = best(plain, names, number, repeat) if plain else math.nan
        if glm_fn:
            worst = min(worst, g / t)
        print(f"{name:<28}{t * 1e9:>13.1f}{g * 1e9:>11.1f}{p * 1e9:>11.1f}{g / t:>10.2f}{p / t:>10.2f}")
    print(f"worst PyGLM/tarnwick ratio: {worst:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--number", type=int, default=200_000)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    run(vec3_rows(), args.number, args.repeat)
    print()
    run(rotation_matrix_rows(), args.number, args.repeat, third="NumPy")


if __name__ == "__main__":
    main()
