#include "wave/pump_valves.h"

namespace rodpump {

namespace {

// Share of the gas-filled travel over which the squeezed gas lets the load go.
constexpr float cushionShare = 0.1f;

}  // namespace

Pump::Pump(float fluidLoad, float tubingCompliance, float fillage)
    : fluidLoad_(fluidLoad), tubingCompliance_(tubingCompliance), fillage_(fillage) {}

void Pump::hold(Displacement anchor, float anchorLoad, float compliance) {
  anchor_ = anchor;
  anchorLoad_ = anchorLoad;
  compliance_ = compliance;
}

PumpStep Pump::heldStep(long double freePosition, long double loadGain) const {
  // The node's equation with the load anchorLoad + (anchor - position) / compliance, solved for
  // the new position; multiplied through by the compliance so that 0 holds the plunger still.
  const long double C = compliance_;
  const long double g = loadGain;
  const long double z = (C * (freePosition + g * anchorLoad_) + g * anchor_) / (C + g);
  const Displacement position = static_cast<Displacement>(z);
  const long double held = position;
  return {position, static_cast<float>((held - freePosition) / g)};
}

PumpStep Pump::step(long double freePosition, long double loadGain, Displacement position) {
  const long double Fo = fluidLoad_;
  const auto loaded = [&](long double load) {
    return PumpStep{static_cast<Displacement>(freePosition + loadGain * load),
                    static_cast<float>(load)};
  };
  switch (phase_) {
    case PumpPhase::discharge: {
      const PumpStep s = loaded(0.0f);
      if (s.position >= position) return s;
      // The plunger turns up: the travelling valve shuts.
      phase_ = PumpPhase::pickup;
      hold(position, 0.0f, tubingCompliance_);
      break;
    }
    case PumpPhase::intake: {
      const PumpStep s = loaded(Fo);
      if (s.position < strokeTop_) strokeTop_ = s.position;
      if (s.position <= position) return s;
      // The plunger turns down: the standing valve shuts.
      if (fillage_ == 1.0f || fluidLoad_ == 0.0f) {
        phase_ = PumpPhase::release;
        hold(position, fluidLoad_, tubingCompliance_);
        break;
      }
      phase_ = PumpPhase::compression;
      const long double top = strokeTop_;
      const long double gas = (1.0f - fillage_) * (static_cast<long double>(intakeStart_) - top);
      cushionStart_ = static_cast<Displacement>(top + (1.0f - cushionShare) * gas);
      // Over the cushion the load falls from Fo to 0, with the tubing's stretch in series.
      compliance_ = static_cast<float>(cushionShare * gas / Fo + tubingCompliance_);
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
  const auto heldAt = [&](long double load) {
    const long double C = compliance_;
    return static_cast<Displacement>(anchor_ + (anchorLoad_ - load) * C);
  };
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
  if (s.load <= 0.0f) {
    if (phase_ == PumpPhase::release) {
      liquidTop_ = heldAt(0.0f);
      ++travellingValveOpenings_;
    }
    phase_ = PumpPhase::discharge;
    return loaded(0.0f);
  }
  return s;
}

}  // namespace rodpump
