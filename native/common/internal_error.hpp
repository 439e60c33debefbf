// The native core reports a broken internal invariant by throwing InternalError; the binding layer turns
// it into the Python-level internal-failure exception at the call boundary, so no C++ exception ever
// reaches the interpreter.
#pragma once
#include <stdexcept>
#include <string>

namespace tarnwick {

struct InternalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tarnwick
