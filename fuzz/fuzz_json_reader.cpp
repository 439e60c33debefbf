// libFuzzer harness over the JSON number-array reader and the JSON number writer (no Python). The first
// byte picks the element count (0 to 15), the rest is the text. Reading may fail; it must not crash, read
// outside the text or hit undefined behaviour, a failure must carry a position, and every array it
// accepts must survive the round trip: written back with the JSON number format and read again, it gives
// the same doubles bit for bit (non-finite values are written as null, which the reader refuses).
// fuzz/fuzz_inputs.py checks the same reader through the classes against Python's json module.
//
// From the repository root, one worker:
//
//   mkdir -p build/fuzz-cpp
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
//     -Inative fuzz/fuzz_json_reader.cpp native/common/*.cpp -o build/fuzz-cpp/json_reader_fuzzer
//   nice -n 10 build/fuzz-cpp/json_reader_fuzzer build/fuzz-cpp/json-corpus -max_total_time=1800 \
//     -max_len=512
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/json_array.hpp"
#include "common/number_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0] % 16;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  double values[16];
  std::string error;
  if (!tarnwick::text::parse_json_number_array(text, count, "a sequence of values", values, &error)) {
    if (error.find(" at line ") == std::string::npos) std::abort();  // a failure without a position
    return 0;
  }
  std::string written = "[";
  bool finite = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) written += ',';
    tarnwick::text::append_json_number(written, values[i]);
    finite = finite && std::isfinite(values[i]);
  }
  written += ']';
  double again[16];
  const bool ok = tarnwick::text::parse_json_number_array(written, count, "a sequence of values", again, nullptr);
  if (ok != finite) std::abort();  // a written array that does not read back, or nulls that did
  if (ok && std::memcmp(values, again, count * sizeof(double)) != 0) std::abort();  // digits lost
  return 0;
}
