"""Fuzz the pickle state reader through every class constructor.

Each input is handed as `__pickle_state__` to every class that takes one; the reader must either build an
object or raise ValueError, never crash, hang or read outside its input. Run from the repository root.

Fuzzing. For coverage feedback from the native code, build the extension with clang's libFuzzer
instrumentation and the address sanitizer, and preload the sanitizer runtime that ships with atheris
(one worker; nice it when the machine is shared):

    pip install atheris            # a virtual environment with --system-site-packages keeps numpy
    CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \\
      -DTARNWICK_FUZZ=ON
    ninja -C build/fuzz
    LD_PRELOAD="$(python -c 'import atheris; print(atheris.path())')/asan_with_fuzzer.so" \\
      ASAN_OPTIONS=detect_leaks=0 PYTHONPATH=build/fuzz:src \\
      nice -n 10 python fuzz/fuzz_pickle_state.py fuzz/corpus -max_total_time=1800 -max_len=4096

The seeds (written into the corpus folder on every run, under names derived from their content, so an
existing corpus gains new ones) are the states of one object per class, plain data pickled by Python in
every protocol, and hand-written protocol-0 programs with every text-literal opcode (FLOAT, INT, LONG,
STRING in both quotings with every escape form, UNICODE with escapes), since Python 3's pickler never
writes some of them.

Line coverage of native/persistence. Build the extension with clang's source-based coverage instead,
replay the corpus with `--replay` (plain Python, atheris is not needed), merge and report:

    CC=clang-14 CXX=clang++-14 cmake -S . -B build/cov -G Ninja -DCMAKE_BUILD_TYPE=Debug \\
      -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \\
      -DCMAKE_MODULE_LINKER_FLAGS="-fprofile-instr-generate"
    ninja -C build/cov
    LLVM_PROFILE_FILE=build/cov/replay.profraw PYTHONPATH=build/cov:src \\
      python fuzz/fuzz_pickle_state.py --replay fuzz/corpus
    llvm-profdata-14 merge -sparse build/cov/replay.profraw -o build/cov/replay.profdata
    llvm-cov-14 report build/cov/_tarnwick*.so -instr-profile=build/cov/replay.profdata native/persistence

The Python classes only reach the tuple form of the state. The record readers (dict and sequence forms,
f32, u32, counts, booleans, optional and nested records) and the debug renderer are reached by the
libFuzzer harness over the plain C++ reader, fuzz/fuzz_state_reader.cpp, which takes the same corpus;
its header shows how to build it for fuzzing and for coverage.
"""
import hashlib
import os
import pickle
import sys

MAX_INT64 = b"9223372036854775807"

# Operand lines of the text opcodes, opcode byte included. Each becomes the first element of a
# protocol-0 tuple of three (the tuple state of Vec3) and one element of a list holding them all.
TEXT_LITERALS = [
    # FLOAT: extreme and boundary exponents, long digit runs, the spellings of inf and nan.
    b"F1e" + MAX_INT64,
    b"F0.0001e-" + MAX_INT64,
    b"F-1e99999999999999999999999999999",
    b"F1e+00000000000000000000000000308",
    b"F0e" + MAX_INT64,
    b"F1.79769313486231580794e308",
    b"F2.4703282292062328e-324",
    b"F-2.4e-324",
    b"F0." + b"0" * 400 + b"1e400",
    b"F9007199254740993." + b"0" * 40 + b"1",
    b"F.5E1",
    b"F5.",
    b"F-inf",
    b"Fnan",
    b"F1e+",
    # INT (01 and 00 are the booleans of protocol 0) and LONG, either side of 64 bits.
    b"I01",
    b"I00",
    b"I" + MAX_INT64,
    b"I-9223372036854775809",
    b"I+0",
    b"L18446744073709551616L",
    b"L-000000000000000000000099999999999999999999999",
    b"L1" + b"0" * 400 + b"L",
    # STRING: both quotings, every escape form, and broken ones.
    rb"S'\a\b\f\n\r\t\v\\\'\"'",
    rb'S"\x41\xfF\101\0\07\777\8\q"',
    rb"S''",
    rb"S'a\'",
    rb"S'\x4g'",
    rb"S'ab" + b'"',
    # UNICODE (raw-unicode-escape): \u, \U, Latin-1 bytes, a backslash that escapes nothing.
    rb"Vx\u20ac\U0001f600\q" + b"\xe9",
    rb"V\\u0041\U0010ffff",
    b"V",
    rb"V\u00",
    rb"V\U00110000",
    rb"V\udc00",
]


def text_literal_seeds():
    for line in TEXT_LITERALS:
        yield b"(" + line + b"\nF0\nF0\nt."
    yield b"(lp0\n" + b"".join(line + b"\na" for line in TEXT_LITERALS) + b"."
    # A dict with text keys and values, read as a record by the native harness.
    yield b"(dp0\nVcenter\n(F1e999\nI2\nL3L\ntsS'radius'\nF0.5\ns."


def seeds(classes):
    for cls in classes:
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
    # A record of the layout that fuzz/fuzz_state_reader.cpp reads, valid in dict and in sequence form.
    probe = {"center": (1.0, 2.0, 3.0), "radius": 0.5, "flag": True, "lanes": 7, "len": 2**64 - 1,
             "items": [{"lo": (1, 2), "hi": 3.0}, ((0.5, 1.5), 10**20)], "transform": None,
             "values": [1.0, 2], "inner": {b"lo": [1.0, 2.0], b"hi": 0}}
    for proto in range(0, 5):
        yield pickle.dumps(probe, protocol=proto)
        yield pickle.dumps(tuple(dict(probe, transform=tuple(range(12))).values()), protocol=proto)
    yield from text_literal_seeds()


def write_seed_corpus(folder, datas):
    os.makedirs(folder, exist_ok=True)
    for data in datas:
        path = os.path.join(folder, "seed-" + hashlib.sha1(data).hexdigest()[:16])
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(data)


def state_classes(module):
    classes = []
    for name in module.__all__:
        cls = getattr(module, name)
        sig = getattr(cls, "__text_signature__", None) or ""
        if "__pickle_state__" in sig:
            classes.append(cls)
    return classes


def make_target(classes):
    def test_one_input(data):
        for cls in classes:
            try:
                cls(__pickle_state__=data)
            except ValueError as e:
                if not str(e).startswith("pickle decode failed: "):
                    raise

    return test_one_input


def replay_files(paths, test_one_input):
    """Runs every file under the given files or folders once, without atheris (for coverage)."""
    count = 0
    for path in paths:
        files = [path] if os.path.isfile(path) else sorted(
            os.path.join(root, name) for root, _, names in os.walk(path) for name in names)
        for name in files:
            with open(name, "rb") as f:
                test_one_input(f.read())
            count += 1
    print(f"replayed {count} inputs", file=sys.stderr)


def fuzz_main(target_and_seeds):
    """`--replay FILES_OR_FOLDERS`, or fuzzing with atheris: the module is imported under atheris'
    instrumentation, the seeds are written into the corpus folder (the first argument that is not an
    option), then the fuzzer runs. `target_and_seeds(module)` gives the target and its seeds."""
    if len(sys.argv) > 1 and sys.argv[1] == "--replay":
        import tarnwick

        replay_files(sys.argv[2:], target_and_seeds(tarnwick)[0])
        return
    import atheris

    with atheris.instrument_imports():
        import tarnwick

    test_one_input, seed_data = target_and_seeds(tarnwick)
    corpus = [a for a in sys.argv[1:] if not a.startswith("-")]
    if corpus:
        write_seed_corpus(corpus[0], seed_data)
    atheris.Setup(sys.argv, test_one_input)
    atheris.Fuzz()


def target_and_seeds(module):
    classes = state_classes(module)
    return make_target(classes), seeds(classes)


if __name__ == "__main__":
    fuzz_main(target_and_seeds)
