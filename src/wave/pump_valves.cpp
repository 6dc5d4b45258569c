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

Pump::Pump(const PumpChamber& chamber)
    : chamber_(chamber),
      pressure_(chamber.dischargePressure),
      hasStop_(chamber.plungerStop.has_value()) {}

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

double Pump::stopped(double relative, double gain) const {
  if (!chamber_.plungerStop || !(relative > *chamber_.plungerStop)) return relative;
  // The overlap the plunger would have with the stop is shared between the contact and the
  // give of the rods' end and the tubing (in series): k (x - stop) = (free - x) / gain.
  const double stop = *chamber_.plungerStop, k = chamber_.stopStiffness;
  return (relative + gain * k * stop) / (1 + gain * k);
}

Pump::Placement Pump::placement(double freePosition, double loadGain, double relative,
                                double load) const {
  double push = 0;
  if (chamber_.plungerStop && relative > *chamber_.plungerStop)
    push = chamber_.stopStiffness * (relative - *chamber_.plungerStop);
  const double net = load - push;
  return {{freePosition + loadGain * net, net}, relative, push};
}

PumpStep Pump::placed(const Placement& at) {
  stopPush_ = at.push;
  deepest_ = std::max(deepest_, at.relative);
  sinceTop_ = std::max(sinceTop_, at.relative);
  return kept(at.step);
}

template <bool faults>
PumpStep Pump::closedStep(double freePosition, double loadGain, double position, double timeStep) {
  const double Ap = chamber_.plungerArea;
  const double pd = chamber_.dischargePressure;
  const double pi = chamber_.intakePressure;
  const double Fo = chamber_.fluidLoad();
  const double K = chamber_.liquidBulkModulus;
  // Plunger load and position in the barrel at chamber pressure p: the node goes where the load
  // puts it, and the barrel moves down by the stretch of the tubing under the load it takes over.
  const double gain = loadGain + chamber_.tubingCompliance;
  const auto freeRelativeAt = [&](double p) { return freePosition + gain * Ap * (pd - p); };
  const auto relativeAt = [&](double p) {
    if constexpr (faults)
      return stopped(freeRelativeAt(p), gain);
    else
      return freeRelativeAt(p);
  };
  // Liquid leaks in past the travelling valve and out past the standing valve over the step at
  // the pressure the step ends at (implicit, so that a leak faster than the chamber's own
  // response still settles), in^3 at intake pressure.
  const double leakIn = chamber_.travellingValveLeak * timeStep;
  const double leakOut = chamber_.standingValveLeak * timeStep;
  // The liquid in the chamber at the end of the step.
  const auto liquidAt = [&](double p) {
    if constexpr (faults)
      return liquid_ + (leakIn * (pd - p) - leakOut * (p - pi));
    else
      return liquid_;
  };
  const auto contentsAt = [&](double p) {
    const double squeeze = (p - pi) / K;
    return liquidAt(p) * (1 - squeeze) + gasVolume(p);
  };
  const auto mismatch = [&](double p) { return chamberVolume(relativeAt(p)) - contentsAt(p); };
  const auto tallyLeak = [&](double p) {
    if constexpr (!faults) return;
    const double in = leakIn * (pd - p), out = leakOut * (p - pi);
    flows_.travellingValveLeak += in;
    flows_.standingValveLeak += out;
    liquid_ = std::max(0.0, liquid_ + (in - out));
  };
  // The gas goes from the last step's pressure to this one's along p V^n = const.
  const double gasBefore = gasVolume(pressure_), pressureBefore = pressure_;
  const auto tallyGasWork = [&](double p) {
    gasWork_ -= (pressureBefore + p) / 2 * (gasVolume(p) - gasBefore);
  };

  if (mismatch(pd) <= 0) {
    // The contents no longer fit at discharge pressure: the travelling valve opens.
    tallyGasWork(pd);
    const double relative = relativeAt(pd);
    flows_.discharge += contentsAt(pd) - chamberVolume(relative);
    tallyLeak(pd);
    if (afterIntake_) {
      liquidTop_ = freePosition;
      ++travellingValveOpenings_;
      const double gas = gasVolume(pd);
      gasShareAtDischarge_ = gas / std::max(contentVolume(pd), gas);
      deepest_ = relative;
    }
    openedAt_ = relative;
    openLeak_ = 0;
    phase_ = PumpPhase::discharge;
    pressure_ = pd;
    return placed(placement(freePosition, loadGain, relative, 0));
  }
  if (mismatch(pi) >= 0) {
    tallyGasWork(pi);
    pressure_ = pi;
    const double relative = relativeAt(pi);
    const double currentRelative = position + chamber_.tubingCompliance * Ap * (pd - pressure_);
    if (relative < currentRelative) {
      // Going up, the chamber has outgrown its contents at intake pressure: the standing valve
      // opens.
      phase_ = PumpPhase::intake;
      intakeVolume_ = chamberVolume(relative);
      openLeak_ = 0;
      lastBottom_ = deepest_;
      // A plunger that has come down more than half the travel counted so far has begun a new
      // stroke, from the lowest point it came to; a bounce at the top has not.
      if (sinceTop_ > (strokeBottom_ + countedTop_) / 2) {
        strokeBottom_ = sinceTop_;
        countedTop_ = sinceTop_;
      }
    }
    // Going down with space left over: gas at no pressure, which holds nothing back.
    tallyLeak(pi);
    return placed(placement(freePosition, loadGain, relative, Fo));
  }

  // The pressure between the two where the chamber and its contents agree; the mismatch grows
  // with the pressure, so Newton's steps are kept within a shrinking bracket.
  const double n = chamber_.gasExponent;
  const double stop = chamber_.plungerStop ? *chamber_.plungerStop : 0;
  const double stopGain = gain / (1 + gain * chamber_.stopStiffness);
  double low = pi, high = pd;
  double p = std::clamp(pressure_, low, high);
  for (int i = 0; i < maximumIterations; ++i) {
    // The gas's volume, a power of the pressure, once for the mismatch and its slope.
    const double gas = gasVolume(p);
    const double squeeze = (p - pi) / K;
    const double liquid = liquidAt(p);
    const double freeRelative = freeRelativeAt(p);
    const bool touching = faults && hasStop_ && freeRelative > stop;
    const double chamber = chamberVolume(faults ? stopped(freeRelative, gain) : freeRelative);
    const double contents = liquid * (1 - squeeze) + gas;
    const double m = chamber - contents;
    // A mismatch within the rounding of the volumes themselves is as near the root as the
    // arithmetic can tell: a Newton step from it only follows the rounding noise.
    if (std::fabs(m) <= roundingVolumes * std::max(std::fabs(chamber), std::fabs(contents))) break;
    if (m > 0)
      high = p;
    else
      low = p;
    double slope =
        12 * Ap * Ap * (touching ? stopGain : gain) + liquid / K + (p > 0 ? gas / (n * p) : 0);
    if constexpr (faults) slope += (leakIn + leakOut) * (1 - squeeze);
    double next = p - m / slope;
    if (!(next > low && next < high)) next = (low + high) / 2;
    const bool done =
        std::fabs(next - p) <= pressureTolerance * pd || high - low <= pressureTolerance * pd;
    p = next;
    if (done) break;
  }
  tallyGasWork(p);
  tallyLeak(p);
  pressure_ = p;
  return placed(placement(freePosition, loadGain, relativeAt(p), Ap * (pd - p)));
}

PumpStep Pump::step(double freePosition, double loadGain, double position, double timeStep) {
  const double Fo = chamber_.fluidLoad();
  const double pd = chamber_.dischargePressure;
  const double pi = chamber_.intakePressure;
  const double Ap = chamber_.plungerArea;
  const double compliance = chamber_.tubingCompliance;
  const double gain = loadGain + compliance;
  // The plunger's place in the barrel now, from the node's and the last step's load.
  const double relativeNow = position + compliance * lastLoad_;
  switch (phase_) {
    case PumpPhase::discharge: {
      // The chamber, at discharge pressure, sends up what the plunger displaces (counted when
      // the valve shuts), less what leaks back to the intake past the standing valve.
      double displaced = 0;
      if (!hasStop_ && chamber_.standingValveLeak == 0) {
        if (freePosition >= position) return kept({freePosition, 0});
      } else {
        const Placement at = placement(freePosition, loadGain, stopped(freePosition, gain), 0);
        const double leak = chamber_.standingValveLeak * (pd - pi) * timeStep;
        displaced =
            12 * Ap * ((at.step.position - position) + compliance * (at.step.load - lastLoad_));
        if (displaced >= leak) {
          flows_.standingValveLeak += leak;
          openLeak_ += leak;
          return placed(at);
        }
      }
      flows_.discharge += 12 * Ap * (relativeNow - openedAt_) - openLeak_;
      sinceTop_ = std::max(sinceTop_, relativeNow);
      // The plunger turns up, or slows below what leaks past the standing valve: the
      // travelling valve shuts on the chamber, holding the contents as they were mixed when it
      // opened.  At a turn that is at the bottom, on the dead volume; a plunger still going
      // down has the rest of the way to go to the bottom, where the stroke before turned.
      bottom_ = displaced > 0 ? std::max(relativeNow, lastBottom_) : relativeNow;
      const double volume = chamberVolume(relativeNow);
      const double gas = gasShareAtDischarge_ * volume;
      gasConstant_ = pd * std::pow(gas, chamber_.gasExponent);
      liquid_ = (volume - gas) / (1 - (pd - pi) / chamber_.liquidBulkModulus);
      afterIntake_ = false;
      phase_ = PumpPhase::closed;
      break;
    }
    case PumpPhase::intake: {
      // The chamber, at intake pressure, takes in what the plunger makes room for (counted when
      // the valve shuts), less what leaks in past the travelling valve.
      if (!hasStop_ && chamber_.travellingValveLeak == 0) {
        const PumpStep s{freePosition + loadGain * Fo, Fo};
        if (s.position <= position) return kept(s);
      } else {
        const Placement at =
            placement(freePosition, loadGain, stopped(freePosition + gain * Fo, gain), Fo);
        const double leak = chamber_.travellingValveLeak * (pd - pi) * timeStep;
        const double growth =
            12 * Ap * ((position - at.step.position) + compliance * (lastLoad_ - at.step.load));
        if (growth >= leak) {
          flows_.travellingValveLeak += leak;
          openLeak_ += leak;
          return placed(at);
        }
      }
      // The plunger turns down, or slows below what leaks in past the travelling valve: the
      // standing valve shuts.  What came in since it opened is the leak's liquid and what the
      // standing valve let in: all liquid in a full barrel; in one part filled, liquid as the
      // fillage's share of the barrel the plunger has swept since the stroke's lowest point
      // above what earlier openings of the stroke counted (a plunger that bounces at the top
      // passes through no new liquid), and never more than the valve let in; the rest gas at
      // intake pressure.
      const double top = chamberVolume(position + compliance * Fo);
      const double admitted = std::max(0.0, top - intakeVolume_ - openLeak_);
      double liquid = admitted;
      if (chamber_.fillage < 1) {
        const double swept = 12 * Ap * std::max(0.0, countedTop_ - relativeNow);
        liquid = std::min(admitted, chamber_.fillage * swept);
      }
      countedTop_ = std::min(countedTop_, relativeNow);
      sinceTop_ = relativeNow;
      flows_.intake += admitted;
      flows_.liquidIntake += liquid;
      liquid_ += openLeak_ + liquid;
      const double gas = std::max(0.0, top - liquid_);
      gasConstant_ = pi * std::pow(gas, chamber_.gasExponent);
      afterIntake_ = true;
      phase_ = PumpPhase::closed;
      break;
    }
    case PumpPhase::closed:
      break;
  }
  return hasStop_ || chamber_.travellingValveLeak > 0 || chamber_.standingValveLeak > 0
             ? closedStep<true>(freePosition, loadGain, position, timeStep)
             : closedStep<false>(freePosition, loadGain, position, timeStep);
}

}  // namespace rodpump
