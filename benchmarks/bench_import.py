"""Import time of tarnwick (all classes) against PyGLM's `import glm`, from `python -X importtime`.

Run after `pip install '.[bench]'`:  python benchmarks/bench_import.py [--repeat 15]

Each import runs in a fresh interpreter (`python -X importtime -c "import tarnwick"`, then the same for glm),
alternating, --repeat times; the table gives the median of each figure in microseconds:
  - the cumulative time of the top-level package (what a user waits for);
  - for tarnwick, the extension module `_tarnwick` itself (class creation, its own share) and, inside it,
    the standard modules it imports (`dataclasses` and what that pulls in);
  - the time of one `dataclasses.make_dataclass` call per class that has fields, timed in-process, which is
    the part of the extension's own share spent in the dataclass machinery.
The ratio is glm / tarnwick: above 1 means tarnwick imports faster.
"""
import argparse
import dataclasses
import statistics
import subprocess
import sys
import time


def import_times(module):
    """{module name: (self us, cumulative us)} of one fresh import."""
    out = subprocess.run([sys.executable, "-X", "importtime", "-c", f"import {module}"],
                         capture_output=True, text=True, check=True).stderr
    times = {}
    for line in out.splitlines():
        if not line.startswith("import time:") or "|" not in line or "self [us]" in line:
            continue
        self_us, cumulative, name = line[len("import time:"):].split("|")
        times[name.strip()] = (int(self_us), int(cumulative))
    return times


def make_dataclass_cost(field_lists, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        for fields in field_lists:
            dataclasses.make_dataclass("_Probe", fields)
        best = min(best, time.perf_counter() - start)
    return best * 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=15)
    args = parser.parse_args()

    tw_total, tw_ext, tw_ext_self, glm_total = [], [], [], []
    for _ in range(args.repeat):
        t = import_times("tarnwick")
        tw_total.append(t["tarnwick"][1])
        tw_ext.append(t["_tarnwick"][1])
        tw_ext_self.append(t["_tarnwick"][0])
        glm_total.append(import_times("glm")["glm"][1])

    import tarnwick

    field_lists = [list(cls.__dataclass_fields__) for cls in map(lambda n: getattr(tarnwick, n), tarnwick.__all__)
                   if getattr(cls, "__dataclass_fields__", None)]
    dc = make_dataclass_cost(field_lists, 5)
    med = statistics.median
    print(f"import time, median of {args.repeat} fresh interpreters (us)")
    print(f"  import tarnwick (cumulative)          {med(tw_total):8.0f}")
    print(f"    _tarnwick (cumulative)              {med(tw_ext):8.0f}")
    print(f"    _tarnwick own share (self)          {med(tw_ext_self):8.0f}")
    print(f"      of which {len(field_lists)} make_dataclass calls   {dc:8.0f}  (in-process, best of 5)")
    print(f"    standard modules it imports         {med(tw_ext) - med(tw_ext_self):8.0f}")
    print(f"  import glm (cumulative)               {med(glm_total):8.0f}   ratio glm/tarnwick "
          f"{med(glm_total) / med(tw_total):5.2f}")


if __name__ == "__main__":
    main()
