#include "wave/pump_valves.h"

namespace rodpump {

namespace {

// Share of the gas-filled travel over which the squeezed gas lets the load go.
constexpr double cushionShare = 0.1;

}  // namespace

Pump::Pump(double fluidLoad, double tubingCompliance, double fillage)
    : fluidLoad_(fluidLoad), tubingCompliance_(tubingCompliance), fillage_(fillage) {}

void Pump::hold(double anchor, double anchorLoad, double compliance) {
  anchor_ = anchor;
  anchorLoad_ = anchorLoad;
  compliance_ = compliance;
}

PumpStep Pump::heldStep(double freePosition, double loadGain) const {
  // The node's equation with the load anchorLoad + (anchor - position) / compliance, solved for
  // the new position; multiplied through by the compliance so that 0 holds the plunger still.
  const double C = compliance_;
  const double g = loadGain;
  const double position = (C * (freePosition + g * anchorLoad_) + g * anchor_) / (C + g);
  return {position, (position - freePosition) / g};
}

PumpStep Pump::step(double freePosition, double loadGain, double position) {
  const double Fo = fluidLoad_;
  const auto loaded = [&](double load) { return PumpStep{freePosition + loadGain * load, load}; };
  switch (phase_) {
    case PumpPhase::discharge: {
      const PumpStep s = loaded(0);
      if (s.position >= position) return s;
      // The plunger turns up: the travelling valve shuts.
      phase_ = PumpPhase::pickup;
      hold(position, 0, tubingCompliance_);
      break;
    }
    case PumpPhase::intake: {
      const PumpStep s = loaded(Fo);
      if (s.position < strokeTop_) strokeTop_ = s.position;
      if (s.position <= position) return s;
      // The plunger turns down: the standing valve shuts.
      if (fillage_ == 1 || fluidLoad_ == 0) {
        phase_ = PumpPhase::release;
        hold(position, fluidLoad_, tubingCompliance_);
        break;
      }
      phase_ = PumpPhase::compression;
      const double gas = (1 - fillage_) * (intakeStart_ - strokeTop_);
      cushionStart_ = strokeTop_ + (1 - cushionShare) * gas;
      // Over the cushion the load falls from Fo to 0, with the tubing's stretch in series.
      compliance_ = cushionShare * gas / Fo + tubingCompliance_;
      return s;
    }
    case PumpPhase::compression: {
      const PumpStep s = loaded(Fo);
      if (s.position < strokeTop_) {
        // Back up past the top: the standing valve opens again.
        phase_ = PumpPhase::intake;
        strokeTop_ = s.position;
        return s;
      }
      if (s.position < cushionStart_) return s;
      phase_ = PumpPhase::release;
      hold(cushionStart_, fluidLoad_, compliance_);
      break;
    }
    case PumpPhase::pickup:
    case PumpPhase::release:
      break;
  }

  // Where the held plunger's load reaches `load`, between steps.
  const auto heldAt = [&](double load) { return anchor_ + (anchorLoad_ - load) * compliance_; };
  const PumpStep s = heldStep(freePosition, loadGain);
  if (s.load >= fluidLoad_) {
    // The standing valve opens; a plunger pulled back up during a release goes on with the same
    // intake stroke.
    if (phase_ == PumpPhase::pickup) {
      intakeStart_ = heldAt(Fo);
      strokeTop_ = intakeStart_;
    }
    phase_ = PumpPhase::intake;
    return loaded(Fo);
  }
  if (s.load <= 0) {
    if (phase_ == PumpPhase::release) {
      liquidTop_ = heldAt(0);
      ++travellingValveOpenings_;
    }
    phase_ = PumpPhase::discharge;
    return loaded(0);
  }
  return s;
}

}  // namespace rodpump
