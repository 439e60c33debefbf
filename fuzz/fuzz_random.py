"""Random and mutated inputs for the target of fuzz/fuzz_inputs.py, without coverage feedback, for a fixed time.

For machines without clang's fuzzer toolchain: it runs against the gcc sanitizer build of the test suite,

    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 PYTHONMALLOC=malloc \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LD_PRELOAD="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so)" \
      PYTHONPATH=src:build/asan nice -n 5 python fuzz/fuzz_random.py SECONDS SEED

from the repository root. Five in six inputs go to the trials path (hostile arguments, mutated from its
seeds or grown from nothing), the rest are mutated seeds of every path. An input that makes the target
report a finding is written to finding-SEED-COUNT in the working directory before the run stops; a
sanitizer report aborts the process.
"""
import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.getcwd(), "fuzz"))
import fuzz_inputs as fi  # noqa: E402
import tarnwick  # noqa: E402

seconds, seed = float(sys.argv[1]), int(sys.argv[2])
rng = random.Random(seed)
test, seeds = fi.target_and_seeds(tarnwick)
seeds = [s for s in seeds if len(s) < 600]
trial_seeds = [s for s in seeds if s[0] == fi.TRIALS]
count = trials = 0
deadline = time.monotonic() + seconds
while True:
    if count % 1024 == 0 and time.monotonic() > deadline:
        break
    is_trial = rng.random() < 5 / 6
    if is_trial:
        base = bytearray(rng.choice(trial_seeds)[1:]) if rng.random() < 0.5 else bytearray()
        trials += 1
    else:
        base = bytearray(rng.choice(seeds))
    for _ in range(rng.randrange(1, 12)):
        op = rng.randrange(4)
        if op == 0 or not base:
            base[rng.randrange(len(base) + 1):0] = os.urandom(rng.randrange(1, 24))
        elif op == 1:
            base[rng.randrange(len(base))] = rng.randrange(256)
        elif op == 2:
            i = rng.randrange(len(base))
            del base[i:i + rng.randrange(1, 8)]
        else:
            base[rng.randrange(len(base))] ^= 1 << rng.randrange(8)
    data = bytes([fi.TRIALS]) + bytes(base) if is_trial else bytes(base)
    try:
        test(data)
    except fi.Finding:
        with open(f"finding-{seed}-{count}", "wb") as f:
            f.write(data)
        raise
    count += 1
print(f"executions {count} (about {trials} built for the trials path) in {seconds:.0f} s, seed {seed}")
