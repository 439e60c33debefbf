// libFuzzer harness over the plain C++ state reader (no Python): every input goes through the debug
// renderer, the tuple readers of the value classes, the canonical fast path and a record layout that
// uses every field reader (f32 and f64 tuples, f32, u32, counts, booleans, lists, an optional value and
// nested records, in dict and sequence form). Decoding may fail; it must not crash, leak, read outside
// the input or hit undefined behaviour, and the fast path must agree with the general one.
//
// It takes the same corpus as fuzz/fuzz_pickle_state.py (run that once to write the seeds). From the
// repository root, one worker:
//
//   mkdir -p build/fuzz-cpp
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
//     -Inative fuzz/fuzz_state_reader.cpp native/persistence/*.cpp native/common/*.cpp \
//     -o build/fuzz-cpp/state_reader_fuzzer
//   nice -n 10 build/fuzz-cpp/state_reader_fuzzer fuzz/corpus -max_total_time=1800 -max_len=4096
//
// Line coverage of native/persistence: build the same harness with source-based coverage instead of
// the sanitizers, replay the corpus once (-runs=0) and report:
//
//   clang++-14 -std=c++20 -g -O0 -fsanitize=fuzzer -fprofile-instr-generate -fcoverage-mapping \
//     -Inative fuzz/fuzz_state_reader.cpp native/persistence/*.cpp native/common/*.cpp \
//     -o build/fuzz-cpp/state_reader_cov
//   LLVM_PROFILE_FILE=build/fuzz-cpp/replay.profraw build/fuzz-cpp/state_reader_cov -runs=0 fuzz/corpus
//   llvm-profdata-14 merge -sparse build/fuzz-cpp/replay.profraw -o build/fuzz-cpp/replay.profdata
//   llvm-cov-14 report build/fuzz-cpp/state_reader_cov -instr-profile=build/fuzz-cpp/replay.profdata \
//     native/persistence
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "persistence/state_reader.hpp"

namespace {

using namespace tarnwick::persistence;

constexpr std::string_view kItemFields[] = {"lo", "hi"};
constexpr RecordLayout kItem{"Item", "struct Item with 2 elements", kItemFields};

constexpr std::string_view kProbeFields[] = {"center", "radius", "flag", "lanes", "len",
                                             "items", "transform", "values", "inner"};
constexpr RecordLayout kProbe{"Probe", "struct Probe with 9 elements", kProbeFields};

void read_item(Node n) {
  read_record(n, kItem, [](std::size_t field, Node value) {
    if (field == 0) {
      double lo[2];
      read_f64_tuple(value, 2, "an array of length 2", lo);
    } else {
      read_f64(value);
    }
  });
}

void read_probe(Node root) {
  read_record(root, kProbe, [](std::size_t field, Node value) {
    switch (field) {
      case 0: {
        float center[3];
        read_f32_tuple(value, 3, "a sequence of 3 f32 values", center);
        break;
      }
      case 1: read_f32(value); break;
      case 2: read_bool(value); break;
      case 3: read_u32(value); break;
      case 4: read_count(value); break;
      case 5: read_list(value, read_item); break;
      case 6:
        if (!is_none(value)) {
          float transform[12];
          read_f32_tuple(value, 12, "a sequence of 12 f32values", transform);
        }
        break;
      case 7: read_list(value, [](Node item) { read_f64(item); }); break;
      case 8: read_item(value); break;
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::string rendered;
  debug_render(bytes, &rendered);

  double general[4] = {};
  const bool general_ok = !decode_state(bytes, [&](Node root) {
    read_f64_tuple(root, 3, "a sequence of 3 f64 values", general);
  });
  double fast[3] = {};
  if (decode_f64_tuple_canonical(bytes, 3, fast) && (!general_ok || std::memcmp(fast, general, sizeof fast) != 0)) {
    std::abort();  // the fast path accepted what the general reader rejects or reads differently
  }
  decode_state(bytes, [&](Node root) { read_f64_tuple(root, 4, "a sequence of 4 f64 values", general); });
  decode_state(bytes, read_probe);
  return 0;
}
