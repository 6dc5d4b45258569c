#pragma once

namespace rodpump {

// The outcome of one step of the design calculation.  A step that meets a
// division by zero, a power without a real value or a result that a 32-bit
// float cannot hold stops and names the failure here; the caller shows the
// message and no results.  The message is always a string literal, so a fault
// costs no allocation.
struct CalculationFault {         // empty message: no fault
  const char* message = nullptr;  // a string literal in plain words
  explicit operator bool() const { return message != nullptr; }
};

}  // namespace rodpump
