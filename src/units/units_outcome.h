#pragma once

#include <string>
#include <utility>
#include <variant>

namespace rodpump {

enum class UnitsFault {
  badDesignation,      // not of the form TYPE-GEARBOX-STRUCTURE-STROKE
  unknownDesignation,  // well formed, but not in the catalog
  noSuchCrankHole,     // a hole number the unit does not have
  badGeometry,         // a dimension that is not a positive length, or a linkage that cannot turn
  badStroke,           // a simple-harmonic stroke that is not a positive length
  negativeCounterbalance,
  emptyCard,
};

struct UnitsError {
  UnitsFault reason;
  std::string message;  // in plain words, for the engineer
};

// Either a value or why it could not be had.  Every function of the layer that takes outside
// input answers this way; what it returns as a value has been checked and cannot fail later.
template <class T>
class UnitsOutcome {
 public:
  UnitsOutcome(T value) : value_(std::move(value)) {}
  UnitsOutcome(UnitsError error) : value_(std::move(error)) {}
  bool ok() const { return std::holds_alternative<T>(value_); }
  const T& value() const { return std::get<T>(value_); }
  const UnitsError& error() const { return std::get<UnitsError>(value_); }

 private:
  std::variant<T, UnitsError> value_;
};

}  // namespace rodpump
