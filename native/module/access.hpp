// The access flag of the classes that change in place. A changing call takes exclusive access for its
// whole duration (argument conversion included), every other call shared access; a conflicting call fails
// at once, never waits, so Python code run by a conversion (a duck-typed argument reading the same
// object) cannot observe or cause a half-done change.
#pragma once
#include "module/ref.hpp"

namespace tarnwick::py {

struct AccessFlag {
  int state = 0;  // > 0: that many shared holders; -1: one exclusive holder
};

// Shared access; fails with RuntimeError "Already mutably borrowed" while a changing call holds the flag.
class SharedAccess {
 public:
  explicit SharedAccess(AccessFlag& flag) : flag_(flag.state >= 0 ? &flag : nullptr) {
    if (flag_)
      ++flag_->state;
    else
      PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
  }
  ~SharedAccess() {
    if (flag_) --flag_->state;
  }
  SharedAccess(const SharedAccess&) = delete;
  SharedAccess& operator=(const SharedAccess&) = delete;
  explicit operator bool() const { return flag_ != nullptr; }

 private:
  AccessFlag* flag_;
};

// Exclusive access; fails with RuntimeError "Already borrowed" while any other call holds the flag.
class ExclusiveAccess {
 public:
  explicit ExclusiveAccess(AccessFlag& flag) : flag_(flag.state == 0 ? &flag : nullptr) {
    if (flag_)
      flag_->state = -1;
    else
      PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
  }
  ~ExclusiveAccess() {
    if (flag_) flag_->state = 0;
  }
  ExclusiveAccess(const ExclusiveAccess&) = delete;
  ExclusiveAccess& operator=(const ExclusiveAccess&) = delete;
  explicit operator bool() const { return flag_ != nullptr; }

 private:
  AccessFlag* flag_;
};

}  // namespace tarnwick::py
