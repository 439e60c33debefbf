"""Fuzz the pickle state reader through every class constructor.

Each input is handed as `__pickle_state__` to every class that takes one; the reader must either build an
object or raise ValueError, never crash, hang or read outside its input. For coverage feedback from the
native code, build the extension with clang's coverage instrumentation and the address sanitizer, and
preload the sanitizer runtime that ships with atheris:

    pip install atheris
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON
    ninja -C build/fuzz
    LD_PRELOAD="$(python -c 'import atheris; print(atheris.path())')/asan_with_fuzzer.so" \
      ASAN_OPTIONS=detect_leaks=0 PYTHONPATH=build/fuzz:src \
      python fuzz/fuzz_pickle_state.py fuzz/corpus -max_total_time=600 -max_len=1024

The seed corpus (written on first run into the corpus folder when it is empty) holds the states of one
object per class and plain data pickled by Python in every protocol.
"""
import os
import pickle
import sys

import atheris

with atheris.instrument_imports():
    import tarnwick


def state_classes():
    classes = []
    for name in tarnwick.__all__:
        cls = getattr(tarnwick, name)
        sig = getattr(cls, "__text_signature__", None) or ""
        if "__pickle_state__" in sig:
            classes.append(cls)
    return classes


CLASSES = state_classes()


def seeds():
    for cls in CLASSES:
        try:
            obj = cls()
        except Exception:
            continue
        yield obj.__getnewargs_ex__()[1]["__pickle_state__"]
    plain = [[1, 2, 3], (1.5, -2.0, 3), {"center": (1.0, 2.0, 3.0), "radius": 0.5}, [[1.0] * 3] * 3,
             {1, 2}, frozenset({3}), b"abc", bytearray(b"x"), 10**30, "text", None, True]
    for value in plain:
        for proto in range(0, 6):
            yield pickle.dumps(value, protocol=proto)


def write_seed_corpus(folder):
    os.makedirs(folder, exist_ok=True)
    if os.listdir(folder):
        return
    for i, data in enumerate(seeds()):
        with open(os.path.join(folder, f"seed-{i:03d}"), "wb") as f:
            f.write(data)


def test_one_input(data):
    for cls in CLASSES:
        try:
            cls(__pickle_state__=data)
        except ValueError as e:
            if not str(e).startswith("pickle decode failed: "):
                raise


def main():
    corpus = [a for a in sys.argv[1:] if not a.startswith("-")]
    if corpus:
        write_seed_corpus(corpus[0])
    atheris.Setup(sys.argv, test_one_input)
    atheris.Fuzz()


if __name__ == "__main__":
    main()
