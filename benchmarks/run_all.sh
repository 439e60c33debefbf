#!/usr/bin/env bash
# Every benchmark of this folder in one run, with the machine it ran on: the Python scripts against the
# installed (or PYTHONPATH) tarnwick and the C++ kernels built here. Needs `pip install '.[bench]'`.
#   bash benchmarks/run_all.sh [BUILD_DIR]      (BUILD_DIR defaults to build/bench-native)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench-native}
cmake -S benchmarks/native -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
ninja -C "$build" > /dev/null
echo "== machine"
lscpu | grep -E "^Model name|^CPU\(s\)" || true
grep -o -w -E "avx2|avx512f" /proc/cpuinfo | sort -u | tr '\n' ' '; echo
python -VV
python -c "import numpy, scipy, fcl, glm; print('numpy', numpy.__version__, 'scipy', scipy.__version__, 'PyGLM', glm.version)"
for script in bench_import bench_vector_math bench_collision bench_polytope_stretch bench_collider bench_curves bench_pointcloud; do
  echo "== python benchmarks/$script.py  (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
  extra=()
  [ "$script" = bench_collider ] && extra=(--scale --before benchmarks/collider_scale_before.json)
  python "benchmarks/$script.py" "${extra[@]}"
done
echo "== python benchmarks/bench_bulk.py  (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
python benchmarks/bench_bulk.py --native "$build/bench_bulk"  # its native rows run the scene it generates
for bench in bench_pairs bench_pointcloud; do
  echo "== $build/$bench  (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
  "$build/$bench"
done
