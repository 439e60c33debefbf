/*
 * Parses text that must hold exactly one JSON array of a fixed number of numbers into a caller's
 * buffer of doubles, and on failure writes a message ending in a line and column. A Reader keeps
 * the text, a byte position and an optional error string. parse_array drives the walk, and
 * read_element passes each element through lex_number and then number_value. Every helper returns
 * false on failure, after fail_after has written the message, so each caller simply stops.
 * fail_wrong_type lexes the value it finds so that the message can name what was there.
 */
#include "common/json_array.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "common/number_text.hpp"

namespace tarnwick::text {
namespace {

// peek returns this past the end of the text; bytes come back as 0..255, so it never matches a
// real byte.
constexpr int kEnd = -1;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The lexeme of a JSON number, already checked against the grammar.
struct NumberToken {
  // A half-open byte range [begin, end) in the reader's text.
  std::size_t begin;
  std::size_t end;
  bool integer;  // no fraction and no exponent
};

class Reader {
 public:
  // error may be null; failures then return false without building a message.
  Reader(std::string_view text, std::string* error) : text_(text), error_(error) {}

  bool parse_array(std::size_t count, const char* expectation, double* out);

 private:
  // The cast to unsigned char keeps bytes above 0x7F positive and distinct from kEnd.
  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : kEnd; }
  // Only the four JSON whitespace bytes are skipped.
  void skip_whitespace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
      ++pos_;
    }
  }

  // Failure reported at the end of what has been consumed.
  bool fail_here(std::string_view what) { return fail_after(pos_, what); }
  // Failure reported at the next character (or at the end of the input when there is none).
  bool fail_next(std::string_view what) { return fail_after(std::min(pos_ + 1, text_.size()), what); }
  bool fail_after(std::size_t consumed, std::string_view what);

  bool expect_literal(std::string_view rest);
  bool lex_number(NumberToken& token);
  bool number_value(const NumberToken& token, double& value);
  bool read_string(std::string& value);
  bool read_element(double& value);
  bool fail_wrong_type(std::string_view expected);

  std::string_view text_;
  std::string* error_;
  std::size_t pos_ = 0;
};

bool Reader::fail_after(std::size_t consumed, std::string_view what) {
  // With no error string the line scan is skipped entirely.
  if (error_ == nullptr) return false;
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < consumed; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  // 24 bytes hold any 64-bit value in decimal, which needs at most 20 digits.
  char digits[24];
  std::string& e = *error_;
  e.assign(what);
  e.append(" at line ");
  e.append(digits, std::to_chars(digits, digits + sizeof digits, line).ptr);
  e.append(" column ");
  e.append(digits, std::to_chars(digits, digits + sizeof digits, consumed - line_start).ptr);
  return false;
}

// Consumes the remaining letters of null, true or false (the first one is consumed by the caller).
bool Reader::expect_literal(std::string_view rest) {
  for (const char want : rest) {
    if (pos_ == text_.size()) return fail_here("EOF while parsing a value");
    // The wrong byte is consumed before failing, so the column lands on it.
    if (text_[pos_++] != want) return fail_here("expected ident");
  }
  return true;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?  The first character that breaks the grammar is the error.
bool Reader::lex_number(NumberToken& token) {
  token.begin = pos_;
  // Stays true unless a fraction or an exponent is lexed.
  token.integer = true;
  if (peek() == '-') ++pos_;
  if (peek() == '0') {
    ++pos_;
    // A leading zero followed by a digit is rejected at that digit, so "01" fails with its column
    // on the '1'.
    if (is_digit(peek())) return fail_next("invalid number");
  } else if (is_digit(peek())) {
    while (is_digit(peek())) ++pos_;
  } else {
    return fail_next("invalid number");
  }
  if (peek() == '.') {
    ++pos_;
    token.integer = false;
    // A point needs at least one digit after it: "1." and "1.e5" both fail here.
    if (!is_digit(peek())) return fail_next("invalid number");
    while (is_digit(peek())) ++pos_;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++pos_;
    token.integer = false;
    if (peek() == '+' || peek() == '-') ++pos_;
    if (!is_digit(peek())) return fail_next("invalid number");
    while (is_digit(peek())) ++pos_;
  }
  token.end = pos_;
  return true;
}

}  // namespace

// Out-of-range values are at least 10^308 or below 10^-323, so the decimal position of the leading
// non-zero digit decides. The exponent is read with a cap: any exponent past 10^17 already decides
// the side whatever the digits are (the digit count of a text in memory is far below that), and the
// sum then stays well inside 64 bits.
bool decimal_overflows(std::string_view number) {
  // The lexer only emits '-', but a leading '+' is skipped as well.
  std::size_t i = !number.empty() && (number[0] == '-' || number[0] == '+') ? 1 : 0;
  // Worked trace: "123.4" sets 1 at the '1' and adds one for each later integer digit, giving 3.
  // For "0.005" each fractional zero before the 5 subtracts one, giving -2, so 10^-2 > 0.005 >=
  // 10^-3.
  std::int64_t magnitude = 0;  // 10^magnitude > |value| >= 10^(magnitude-1)
  bool seen_nonzero = false;
  bool in_fraction = false;
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    const char c = number[i];
    if (c == '.') {
      in_fraction = true;
    } else if (!seen_nonzero) {
      if (c != '0') {
        seen_nonzero = true;
        if (!in_fraction) magnitude = 1;
      } else if (in_fraction) {
        --magnitude;
      }
    } else if (!in_fraction) {
      ++magnitude;
    }
  }
  std::int64_t exponent = 0;
  if (i < number.size()) {
    ++i;  // the 'e'
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    // The loop stops once exponent reaches 10^17 and ignores the remaining digits. exponent * 10 +
    // 9 is then at most about 10^18, which stays below the int64 limit.
    for (; i < number.size() && exponent < 100'000'000'000'000'000; ++i) exponent = exponent * 10 + (number[i] - '0');
    if (negative) exponent = -exponent;
  }
  // A positive sum means overflow, as in "1e400" (1 + 400). Otherwise the value underflowed, as in
  // "1e-400" (1 - 400).
  return magnitude + exponent > 0;
}

namespace {

bool Reader::number_value(const NumberToken& token, double& value) {
  const char* first = text_.data() + token.begin;
  const char* last = text_.data() + token.end;
  const auto result = std::from_chars(first, last, value);
  // from_chars reports result_out_of_range for overflow and underflow alike and leaves value
  // unset. decimal_overflows tells the two apart: overflow fails, and underflow becomes zero.
  if (result.ec == std::errc::result_out_of_range) {
    if (decimal_overflows(std::string_view(first, token.end - token.begin))) return fail_here("number out of range");
    // The sign survives underflow, so "-1e-400" yields -0.0.
    value = *first == '-' ? -0.0 : 0.0;
  }
  return true;
}

// Reads a string whose opening quote has been consumed, decoding escapes into UTF-8.
bool Reader::read_string(std::string& value) {
  for (;;) {
    if (pos_ == text_.size()) return fail_here("EOF while parsing a string");
    const unsigned char c = static_cast<unsigned char>(text_[pos_++]);
    if (c == '"') return true;
    // Raw bytes below 0x20 must be escaped. Other bytes, including non-ASCII ones, are copied
    // unchanged.
    if (c < 0x20) return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    if (c != '\\') {
      value.push_back(static_cast<char>(c));
      continue;
    }
    if (pos_ == text_.size()) return fail_here("EOF while parsing a string");
    const char escape = text_[pos_++];
    switch (escape) {
      case '"': value.push_back('"'); continue;
      case '\\': value.push_back('\\'); continue;
      case '/': value.push_back('/'); continue;
      case 'b': value.push_back('\b'); continue;
      case 'f': value.push_back('\f'); continue;
      case 'n': value.push_back('\n'); continue;
      case 'r': value.push_back('\r'); continue;
      case 't': value.push_back('\t'); continue;
      case 'u': break;
      default: return fail_here("invalid escape");
    }
    // Reads exactly four hex digits in either case, failing at the first byte that is not one.
    auto hex4 = [&](std::uint32_t& unit) {
      unit = 0;
      for (int k = 0; k < 4; ++k) {
        if (pos_ == text_.size()) return fail_here("EOF while parsing a string");
        const char h = text_[pos_++];
        int digit;
        if (h >= '0' && h <= '9') digit = h - '0';
        else if (h >= 'a' && h <= 'f') digit = h - 'a' + 10;
        else if (h >= 'A' && h <= 'F') digit = h - 'A' + 10;
        else return fail_here("invalid escape");
        unit = unit * 16 + static_cast<std::uint32_t>(digit);
      }
      return true;
    };
    std::uint32_t code;
    if (!hex4(code)) return false;
    // A low surrogate is accepted only straight after a high one.
    if (code >= 0xDC00 && code <= 0xDFFF) return fail_here("lone trailing surrogate in hex escape");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (pos_ == text_.size()) return fail_here("EOF while parsing a string");
      if (text_.substr(pos_, 2) != "\\u") return fail_next("lone leading surrogate in hex escape");
      pos_ += 2;
      std::uint32_t low;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    // Standard UTF-8 with one to four bytes, chosen by the code point's range.
    if (code < 0x80) {
      value.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      value.push_back(static_cast<char>(0xC0 | (code >> 6)));
      value.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      value.push_back(static_cast<char>(0xE0 | (code >> 12)));
      value.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      value.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      value.push_back(static_cast<char>(0xF0 | (code >> 18)));
      value.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      value.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      value.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
}

// Quotes a string for an error message, escaping what would make the message ambiguous or unprintable.
void append_quoted(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out.append("\\u{");
          if (c >= 0x10) out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
          out.push_back('}');
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

// Reads the value at the current position to describe it, then fails with
// "invalid type: <what was found>, expected <expected>".
bool Reader::fail_wrong_type(std::string_view expected) {
  // A scalar value found here is consumed so the column falls after it. If that value is itself
  // malformed, the lexer's or the string reader's own error is reported instead.
  std::string found;
  const int c = peek();
  switch (c) {
    case kEnd: return fail_next("EOF while parsing a value");
    // Arrays and maps are not read; the error points at their opening bracket.
    case '[': return fail_next("invalid type: sequence, expected " + std::string(expected));
    case '{': return fail_next("invalid type: map, expected " + std::string(expected));
    case 'n':
      ++pos_;
      if (!expect_literal("ull")) return false;
      found = "null";
      break;
    case 't':
      ++pos_;
      if (!expect_literal("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      ++pos_;
      if (!expect_literal("alse")) return false;
      found = "boolean `false`";
      break;
    case '"':
      ++pos_;
      {
        std::string value;
        if (!read_string(value)) return false;
        found = "string ";
        append_quoted(found, value);
      }
      break;
    default: {
      if (c != '-' && !is_digit(c)) return fail_next("expected value");
      NumberToken token;
      if (!lex_number(token)) return false;
      const char* first = text_.data() + token.begin;
      const char* last = text_.data() + token.end;
      // Integers that fit 64 bits are shown as integers; "-0" and larger magnitudes only exist as doubles.
      if (token.integer) {
        std::int64_t i = 0;
        std::uint64_t u = 0;
        // A negative integer must fit int64 and must not be zero, so "-0" is described as floating
        // point. Integers beyond the 64-bit ranges, e.g. 18446744073709551616, also fall through
        // to floating point.
        const bool fits = *first == '-' ? std::from_chars(first, last, i).ec == std::errc() && i != 0
                                         : std::from_chars(first, last, u).ec == std::errc();
        if (fits) {
          found.assign("integer `").append(first, last).push_back('`');
          break;
        }
      }
      double value;
      if (!number_value(token, value)) return false;
      found = "floating point `";
      append_json_number(found, value);
      found.push_back('`');
    }
  }
  return fail_here("invalid type: " + found + ", expected " + std::string(expected));
}

bool Reader::read_element(double& value) {
  const int c = peek();
  // Anything that cannot start a number is described as the wrong type against "f64".
  if (c != '-' && !is_digit(c)) return fail_wrong_type("f64");
  NumberToken token;
  return lex_number(token) && number_value(token, value);
}

// Exactly `count` elements are read into out, which must hold that many. With count 0 only "[]" is
// accepted.
bool Reader::parse_array(std::size_t count, const char* expectation, double* out) {
  skip_whitespace();
  if (peek() != '[') {
    if (peek() == kEnd) return fail_next("EOF while parsing a value");
    return fail_wrong_type(expectation);
  }
  ++pos_;
  for (std::size_t n = 0; n < count; ++n) {
    skip_whitespace();
    const int c = peek();
    if (c == ']') {
      // The ']' is consumed first so the column points at it. For "[1,2]" with count 3 the message
      // is "invalid length 2, expected ..." followed by the expectation.
      ++pos_;
      std::string what = "invalid length ";
      char digits[24];
      what.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
      what.append(", expected ").append(expectation);
      return fail_here(what);
    }
    if (c == kEnd) return fail_next("EOF while parsing a list");
    // A comma is required before every element except the first.
    if (n > 0) {
      if (c != ',') return fail_next("expected `,` or `]`");
      ++pos_;
      skip_whitespace();
      // "[1,]" is reported as a trailing comma, at the ']'.
      if (peek() == ']') return fail_next("trailing comma");
    }
    if (!read_element(out[n])) return false;
  }
  skip_whitespace();
  switch (peek()) {
    case ']': ++pos_; break;
    case kEnd: return fail_next("EOF while parsing a list");
    case ',': {
      // One element too many is reported at the first character after its separator.
      ++pos_;
      skip_whitespace();
      if (peek() == ']') return fail_next("trailing comma");
      return fail_next("trailing characters");
    }
    default: return fail_next("trailing characters");
  }
  skip_whitespace();
  // Only whitespace may follow the closing bracket.
  if (pos_ != text_.size()) return fail_next("trailing characters");
  return true;
}

}  // namespace

// out is filled one element at a time, so after a failure the entries before the failing element
// may already hold values. Returns true only when the whole text parsed.
bool parse_json_number_array(std::string_view text, std::size_t count, const char* expectation, double* out,
                             std::string* error) {
  return Reader(text, error).parse_array(count, expectation, out);
}

}  // namespace tarnwick::text
