// The JSON reader of the value classes: one array of exactly N numbers, with positioned error texts.
#include "common/json_array.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "check.hpp"

using tarnwick::text::parse_json_number_array;

namespace {

constexpr const char* kVec3 = "a sequence of 3 f64 values";

// Parses `text` as three numbers and returns the error text, or "" on success.
std::string error_of(const std::string& text, std::size_t count = 3, const char* expectation = kVec3) {
  double out[16];
  std::string error;
  if (parse_json_number_array(text, count, expectation, out, &error)) return "";
  CHECK(!error.empty());
  return error;
}

void accepted_arrays() {
  struct Case {
    const char* text;
    double x, y, z;
  };
  const Case cases[] = {
      {"[1,2,3]", 1, 2, 3},
      {" \t\r\n[ 1 ,\n 2 , 3 ]\n ", 1, 2, 3},
      {"[-0,0.5,-1.25e2]", -0.0, 0.5, -125},
      {"[1E2,1e+2,1e-2]", 100, 100, 0.01},
      // Correct rounding where a naive digit-by-digit conversion drifts.
      {"[0.1,2.2250738585072011e-308,9007199254740993]", 0.1, 2.2250738585072011e-308, 9007199254740992.0},
      // Integers too large for 64 bits are read as doubles; values below the smallest subnormal become zero.
      {"[123456789012345678901234567890,1e-400,-1e-400]", 1.2345678901234568e29, 0.0, -0.0},
  };
  for (const Case& c : cases) {
    double out[3] = {7, 7, 7};
    std::string error;
    CHECK(parse_json_number_array(c.text, 3, kVec3, out, &error));
    CHECK_STR(error, "");
    const double want[3] = {c.x, c.y, c.z};
    if (std::memcmp(out, want, sizeof out) != 0) ::check::fail(__FILE__, __LINE__, std::string("values of ") + c.text);
  }

  double none[1];
  CHECK(parse_json_number_array(" [ ] ", 0, "an empty sequence", none, nullptr));
  // A null error pointer is allowed on failure too.
  CHECK(!parse_json_number_array("[1]", 3, kVec3, none, nullptr));
}

void rejected_texts() {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      // Wrong length: the closing bracket is read before the length is reported.
      {"[1,2]", "invalid length 2, expected a sequence of 3 f64 values at line 1 column 5"},
      {"[]", "invalid length 0, expected a sequence of 3 f64 values at line 1 column 2"},
      {"[1,\n2 ]", "invalid length 2, expected a sequence of 3 f64 values at line 2 column 3"},
      {"[1,2,3,4]", "trailing characters at line 1 column 8"},
      {"[1,2,3 4]", "trailing characters at line 1 column 8"},
      {"[1,2,3,]", "trailing comma at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      // Elements of the wrong type.
      {"[null,2,3]", "invalid type: null, expected f64 at line 1 column 5"},
      {"[1,true,3]", "invalid type: boolean `true`, expected f64 at line 1 column 7"},
      {"[1,2,false]", "invalid type: boolean `false`, expected f64 at line 1 column 10"},
      {"[\"abc\",2,3]", "invalid type: string \"abc\", expected f64 at line 1 column 6"},
      {"[\"a\\\"\\n\\u00e9\",2,3]", "invalid type: string \"a\\\"\\n\xc3\xa9\", expected f64 at line 1 column 14"},
      {"[[1],2,3]", "invalid type: sequence, expected f64 at line 1 column 2"},
      {"[1,{},3]", "invalid type: map, expected f64 at line 1 column 4"},
      // Something other than an array.
      {"5", "invalid type: integer `5`, expected a sequence of 3 f64 values at line 1 column 1"},
      {" -12 ", "invalid type: integer `-12`, expected a sequence of 3 f64 values at line 1 column 4"},
      {"1.5", "invalid type: floating point `1.5`, expected a sequence of 3 f64 values at line 1 column 3"},
      {"-0", "invalid type: floating point `-0.0`, expected a sequence of 3 f64 values at line 1 column 2"},
      {"null", "invalid type: null, expected a sequence of 3 f64 values at line 1 column 4"},
      {"\"abc\"", "invalid type: string \"abc\", expected a sequence of 3 f64 values at line 1 column 5"},
      {"{\"x\":1}", "invalid type: map, expected a sequence of 3 f64 values at line 1 column 1"},
      // Syntax.
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n ", "EOF while parsing a value at line 2 column 1"},
      {"oops", "expected value at line 1 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"[nulx]", "expected ident at line 1 column 5"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,2,3", "EOF while parsing a list at line 1 column 6"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[,1]", "expected value at line 1 column 2"},
      {"[1,2,3]x", "trailing characters at line 1 column 8"},
      {"[1,2,3]\n\n  ]", "trailing characters at line 3 column 3"},
      {"[1,\n  2,\n  x]", "expected value at line 3 column 3"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"[\"a\\q\"]", "invalid escape at line 1 column 5"},
      {"[\"\\ud800\"]", "lone leading surrogate in hex escape at line 1 column 9"},
      // Number grammar: the error points at the first character that breaks it.
      {"[01,2,3]", "invalid number at line 1 column 3"},
      {"[1.,2,3]", "invalid number at line 1 column 4"},
      {"[-,2,3]", "invalid number at line 1 column 3"},
      {"[1e,2,3]", "invalid number at line 1 column 4"},
      {"[1e+]", "invalid number at line 1 column 5"},
      {"[+1,2,3]", "expected value at line 1 column 2"},
      {"[.5,2,3]", "expected value at line 1 column 2"},
      {"-", "invalid number at line 1 column 1"},
      {"[1,2,1e400]", "number out of range at line 1 column 10"},
      {"[1,2,-0.0001e99999999999999999999999]", "number out of range at line 1 column 36"},
  };
  for (const Case& c : cases) CHECK_STR(error_of(c.text), c.error);

  // The expectation text is the caller's and is printed verbatim.
  CHECK_STR(error_of("[1]", 9, "a sequence of 9 f64values"),
            "invalid length 1, expected a sequence of 9 f64values at line 1 column 3");
}

}  // namespace

int main() {
  accepted_arrays();
  rejected_texts();
  CHECK_MAIN_RETURN();
}
