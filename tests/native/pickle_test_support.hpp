// Helpers shared by the pickle tests.
#pragma once
#include <string>
#include <string_view>

#include "persistence/state_reader.hpp"

namespace pickle_test {

// Hex digits to bytes; whitespace is skipped so long fixtures can be wrapped.
inline std::string from_hex(std::string_view hex) {
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string out;
  int high = -1;
  for (char c : hex) {
    if (c == ' ' || c == '\n') continue;
    if (high < 0) {
      high = nibble(c);
    } else {
      out += static_cast<char>(high * 16 + nibble(c));
      high = -1;
    }
  }
  return out;
}

inline std::string to_hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    out += "0123456789abcdef"[c >> 4];
    out += "0123456789abcdef"[c & 15];
  }
  return out;
}

// The Python repr of the decoded value, or the failure description; tables of inputs can then
// state either outcome as one expected string.
inline std::string render(std::string_view bytes) {
  std::string out;
  if (auto failure = tarnwick::persistence::debug_render(bytes, &out)) return *failure;
  return out;
}

}  // namespace pickle_test
