/*
 * Decodes the operand text of the protocol-0 FLOAT, STRING and UNICODE opcodes into a double, a
 * byte string or a UTF-8 string. Each decoder returns nullopt on malformed text, so the caller can
 * report the literal itself. The two string decoders share hex_value; each decoder walks its input
 * once, left to right, into a fresh result, and none depends on another or on call order.
 */
#include "persistence/pickle_literals.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/json_array.hpp"
#include "persistence/utf8.hpp"

namespace tarnwick::persistence {
namespace {

// Maps one hexadecimal digit in either case to 0..15, and anything else to -1, so callers reject
// bad digits with a single sign test.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<double> parse_float_literal(std::string_view text) {
  bool negative = false;
  std::string_view body = text;
  // One optional sign is stripped here and reapplied at the end, since from_chars accepts no
  // leading '+'.
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // An empty body, or a second sign as in "+-1", is rejected before from_chars sees it.
  if (body.empty() || body[0] == '+' || body[0] == '-') return std::nullopt;
  double value = 0;
  const char* end = body.data() + body.size();
  const auto result = std::from_chars(body.data(), end, value);
  const bool out_of_range = result.ec == std::errc::result_out_of_range;
  // from_chars must consume the whole body; trailing text or any error other than out-of-range
  // makes the literal malformed.
  if (result.ptr != end || (result.ec != std::errc{} && !out_of_range)) return std::nullopt;
  // On out-of-range the parsed value is replaced: infinity when decimal_overflows(body) holds,
  // otherwise zero, and the sign is applied afterwards, so "-1e999" gives -inf.
  if (out_of_range) value = text::decimal_overflows(body) ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -value : value;
}

std::optional<std::string> decode_quoted_bytes(std::string_view text) {
  // The text needs at least two characters, with the same quote, single or double, at both ends;
  // quotes inside the body are copied like any other byte.
  if (text.size() < 2 || text.front() != text.back() || (text.front() != '\'' && text.front() != '"')) {
    return std::nullopt;
  }
  const std::string_view body = text.substr(1, text.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i++];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last body character has nothing to escape, so the literal is malformed.
    if (i == body.size()) return std::nullopt;
    // The operand is one line, so no escaped newline (a line continuation) can occur here.
    const char e = body[i++];
    switch (e) {
      case '\\': case '\'': case '"': out += e; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case 'x': {
        // \x takes exactly two hex digits: \x41 yields byte 0x41, while \x4g or a cut-off \x4 is
        // rejected.
        if (body.size() - i < 2 || hex_value(body[i]) < 0 || hex_value(body[i + 1]) < 0) return std::nullopt;
        out += static_cast<char>(hex_value(body[i]) * 16 + hex_value(body[i + 1]));
        i += 2;
        break;
      }
      default:
        // Octal escapes take one to three digits and keep only the low byte, so \101 gives 65 and
        // \777 (511) gives 255.
        if (e >= '0' && e <= '7') {
          unsigned value = static_cast<unsigned>(e - '0');
          for (int n = 1; n < 3 && i < body.size() && body[i] >= '0' && body[i] <= '7'; ++n) {
            value = value * 8 + static_cast<unsigned>(body[i++] - '0');
          }
          out += static_cast<char>(value & 0xFF);
        } else {
          // Unknown escapes keep their backslash.
          out += '\\';
          out += e;
        }
    }
  }
  return out;
}

std::optional<std::string> decode_raw_unicode_escape(std::string_view text) {
  std::string out;
  auto latin1 = [](char c) { return static_cast<char32_t>(static_cast<unsigned char>(c)); };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i++];
    // A backslash that ends the text is kept as a plain character here, unlike in
    // decode_quoted_bytes.
    if (c != '\\' || i == text.size()) {
      append_utf8(out, latin1(c));
      continue;
    }
    const char e = text[i++];
    if (e != 'u' && e != 'U') {
      out += '\\';
      append_utf8(out, latin1(e));
      continue;
    }
    const std::size_t count = e == 'u' ? 4 : 8;
    if (text.size() - i < count) return std::nullopt;
    char32_t cp = 0;
    for (std::size_t n = 0; n < count; ++n) {
      const int digit = hex_value(text[i++]);
      if (digit < 0) return std::nullopt;
      cp = cp * 16 + static_cast<char32_t>(digit);
    }
    // Values above U+10FFFF are rejected along with the surrogate range.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    append_utf8(out, cp);
  }
  return out;
}

}  // namespace tarnwick::persistence
