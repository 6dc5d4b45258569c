#include "wave/pump_valves.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rodpump {

namespace {

// The chamber's pressure is found to this share of the discharge pressure.
constexpr double pressureTolerance = 1e-12;
constexpr int maximumIterations = 100;
// A few units in the last place of a volume.
constexpr double roundingVolumes = 4 * std::numeric_limits<double>::epsilon();

}  // namespace

Pump::Pump(const PumpChamber& chamber) : chamber_(chamber), pressure_(chamber.dischargePressure) {}

double Pump::chamberVolume(double relative) const {
  return chamber_.clearance + 12 * chamber_.plungerArea * (bottom_ - relative);
}

double Pump::gasVolume(double pressure) const {
  if (gasConstant_ <= 0 || pressure <= 0) return 0;
  if (chamber_.gasExponent == 1) return gasConstant_ / pressure;
  return std::pow(gasConstant_ / pressure, 1 / chamber_.gasExponent);
}

double Pump::contentVolume(double pressure) const {
  const double squeeze = (pressure - chamber_.intakePressure) / chamber_.liquidBulkModulus;
  return liquid_ * (1 - squeeze) + gasVolume(pressure);
}

PumpStep Pump::closedStep(double freePosition, double loadGain, double position) {
  const double Ap = chamber_.plungerArea;
  const double pd = chamber_.dischargePressure;
  const double pi = chamber_.intakePressure;
  const double Fo = chamber_.fluidLoad();
  // Plunger load and position in the barrel at chamber pressure p: the node goes where the load
  // puts it, and the barrel moves down by the stretch of the tubing under the load it takes over.
  const double gain = loadGain + chamber_.tubingCompliance;
  const auto relativeAt = [&](double p) { return freePosition + gain * Ap * (pd - p); };
  const auto mismatch = [&](double p) { return chamberVolume(relativeAt(p)) - contentVolume(p); };
  // The gas goes from the last step's pressure to this one's along p V^n = const.
  const double gasBefore = gasVolume(pressure_), pressureBefore = pressure_;
  const auto tallyGasWork = [&](double p) {
    gasWork_ -= (pressureBefore + p) / 2 * (gasVolume(p) - gasBefore);
  };

  if (mismatch(pd) <= 0) {
    // The contents no longer fit at discharge pressure: the travelling valve opens.
    tallyGasWork(pd);
    if (afterIntake_) {
      liquidTop_ = freePosition;
      ++travellingValveOpenings_;
      const double gas = gasVolume(pd);
      gasShareAtDischarge_ = gas / std::max(contentVolume(pd), gas);
    }
    phase_ = PumpPhase::discharge;
    pressure_ = pd;
    return {freePosition, 0};
  }
  if (mismatch(pi) >= 0) {
    tallyGasWork(pi);
    pressure_ = pi;
    const double currentRelative = position + chamber_.tubingCompliance * Ap * (pd - pressure_);
    if (relativeAt(pi) < currentRelative) {
      // Going up, the chamber has outgrown its contents at intake pressure: the standing valve
      // opens.
      phase_ = PumpPhase::intake;
      intakeVolume_ = chamberVolume(relativeAt(pi));
    }
    // Going down with space left over: gas at no pressure, which holds nothing back.
    return {freePosition + loadGain * Fo, Fo};
  }

  // The pressure between the two where the chamber and its contents agree; the mismatch grows
  // with the pressure, so Newton's steps are kept within a shrinking bracket.
  const double n = chamber_.gasExponent;
  const double K = chamber_.liquidBulkModulus;
  double low = pi, high = pd;
  double p = std::clamp(pressure_, low, high);
  for (int i = 0; i < maximumIterations; ++i) {
    // The gas's volume, a power of the pressure, once for the mismatch and its slope.
    const double gas = gasVolume(p);
    const double squeeze = (p - pi) / K;
    const double chamber = chamberVolume(relativeAt(p)), contents = liquid_ * (1 - squeeze) + gas;
    const double m = chamber - contents;
    // A mismatch within the rounding of the volumes themselves is as near the root as the
    // arithmetic can tell: a Newton step from it only follows the rounding noise.
    if (std::fabs(m) <= roundingVolumes * std::max(std::fabs(chamber), std::fabs(contents))) break;
    if (m > 0)
      high = p;
    else
      low = p;
    const double slope = 12 * Ap * Ap * gain + liquid_ / K + (p > 0 ? gas / (n * p) : 0);
    double next = p - m / slope;
    if (!(next > low && next < high)) next = (low + high) / 2;
    const bool done =
        std::fabs(next - p) <= pressureTolerance * pd || high - low <= pressureTolerance * pd;
    p = next;
    if (done) break;
  }
  tallyGasWork(p);
  pressure_ = p;
  const double load = Ap * (pd - p);
  return {freePosition + loadGain * load, load};
}

PumpStep Pump::step(double freePosition, double loadGain, double position) {
  const double Fo = chamber_.fluidLoad();
  const double pd = chamber_.dischargePressure;
  const double pi = chamber_.intakePressure;
  switch (phase_) {
    case PumpPhase::discharge: {
      const PumpStep s{freePosition, 0};
      if (s.position >= position) return s;
      // The plunger turns up: the travelling valve shuts on the dead volume, holding the
      // contents as they were mixed when it opened.
      bottom_ = position;
      const double gas = gasShareAtDischarge_ * chamber_.clearance;
      gasConstant_ = pd * std::pow(gas, chamber_.gasExponent);
      liquid_ = (chamber_.clearance - gas) / (1 - (pd - pi) / chamber_.liquidBulkModulus);
      afterIntake_ = false;
      phase_ = PumpPhase::closed;
      break;
    }
    case PumpPhase::intake: {
      const PumpStep s{freePosition + loadGain * Fo, Fo};
      if (s.position <= position) return s;
      // The plunger turns down: the standing valve shuts.  What came in since it opened is the
      // fillage's share of liquid, the rest gas at intake pressure.
      const double top = chamberVolume(position + chamber_.tubingCompliance * Fo);
      liquid_ += chamber_.fillage * std::max(0.0, top - intakeVolume_);
      const double gas = std::max(0.0, top - liquid_);
      gasConstant_ = pi * std::pow(gas, chamber_.gasExponent);
      afterIntake_ = true;
      phase_ = PumpPhase::closed;
      break;
    }
    case PumpPhase::closed:
      break;
  }
  return closedStep(freePosition, loadGain, position);
}

}  // namespace rodpump
