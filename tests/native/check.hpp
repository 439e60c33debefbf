// A minimal assertion helper for the native tests: failures are counted and printed, and main() returns
// the failure count so CTest sees a non-zero exit.
#pragma once
#include <cstdio>
#include <string>

namespace check {
// One counter shared by every check in the program, since an inline variable has a single
// definition across translation units; CHECK_MAIN_RETURN reads it at the end.
inline int failures = 0;
// Records and prints a failure without stopping, so the checks after it still run and report.
inline void fail(const char* file, int line, const std::string& what) {
  ++failures;
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what.c_str());
}
}  // namespace check

// The do/while(0) wrapper makes the macro a single statement, so it works under an unbraced
// if/else; the failure text is the condition as written.
#define CHECK(cond) \
  do { if (!(cond)) ::check::fail(__FILE__, __LINE__, #cond); } while (0)
// Each operand is evaluated exactly once and bound by reference, which also keeps temporaries
// alive; the message shows the expressions, not their values.
#define CHECK_EQ(a, b)                                                                       \
  do {                                                                                       \
    auto&& check_a_ = (a);                                                                   \
    auto&& check_b_ = (b);                                                                   \
    if (!(check_a_ == check_b_)) ::check::fail(__FILE__, __LINE__, #a " == " #b);           \
  } while (0)
// Both sides become std::string, so C strings compare by content rather than by pointer, and the
// message quotes both values.
#define CHECK_STR(a, b)                                                                          \
  do {                                                                                           \
    std::string check_a_(a), check_b_(b);                                                        \
    if (check_a_ != check_b_)                                                                    \
      ::check::fail(__FILE__, __LINE__, std::string(#a) + ": \"" + check_a_ + "\" != \"" + check_b_ + "\""); \
  } while (0)
// The exit status is 0 when no check failed and 1 otherwise.
#define CHECK_MAIN_RETURN() return ::check::failures == 0 ? 0 : 1
