#include "wave/diagnosis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>

#include "roddata/rod_string_table.h"
#include "wave/rod_grid.h"

namespace rodpump {

namespace {

using Complex = std::complex<double>;

constexpr int minimumPoints = 50;
// Samples of a stroke the series are taken from and the pump card is read on: four a degree.
constexpr int samplesPerStroke = 1440;
constexpr int samplesPerDegree = samplesPerStroke / 360;

std::string number(double x) {
  std::string s = std::to_string(x);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// One stroke of a periodic series at evenly spaced angles from the window's start.
struct Stroke {
  std::vector<double> position;  // in
  std::vector<double> load;      // lb
};

// The readings of the last 360 degrees from `start`, the angle of reading `first`, joined end to
// start, read at even angles by straight lines between neighbours.
Stroke resample(const std::vector<double>& angle, const std::vector<double>& position,
                const std::vector<double>& load, std::size_t first, double start) {
  const std::size_t n = angle.size() - first;
  Stroke s;
  s.position.resize(samplesPerStroke);
  s.load.resize(samplesPerStroke);
  std::size_t j = 0;  // the reading at or before the sample, counted from `first`
  for (int k = 0; k < samplesPerStroke; ++k) {
    const double a = start + 360.0 * k / samplesPerStroke;
    while (j + 1 < n && angle[first + j + 1] <= a) ++j;
    const std::size_t i0 = first + j;
    const bool wraps = j + 1 >= n;
    const std::size_t i1 = wraps ? first : i0 + 1;
    const double a0 = angle[i0];
    const double a1 = angle[i1] + (wraps ? 360 : 0);
    const double t = a1 > a0 ? (a - a0) / (a1 - a0) : 0;
    s.position[k] = position[i0] + t * (position[i1] - position[i0]);
    s.load[k] = load[i0] + t * (load[i1] - load[i0]);
  }
  return s;
}

// The unit phasors of the harmonics at the samples of a stroke, e^{-i k 2 pi j / M} for k = 0 ..
// `harmonics`, j = 0 .. M - 1, row by row.  Their cosines and sines are nearly all of the series'
// and the synthesis' cost, so they are worked out once per size; each is the value of the angle
// -2 pi k j / M evaluated in that order, so the sums below add exactly the terms they always did.
class HarmonicTable {
 public:
  HarmonicTable(int harmonics, int samples)
      : harmonics_(harmonics),
        samples_(samples),
        cosine_(static_cast<std::size_t>(harmonics + 1) * samples),
        sine_(cosine_.size()) {
    for (int k = 0; k <= harmonics; ++k)
      for (int j = 0; j < samples; ++j) {
        const Complex e = std::polar(1.0, -2 * std::numbers::pi * k * j / samples);
        cosine_[index(k, j)] = e.real();
        sine_[index(k, j)] = e.imag();
      }
  }
  int harmonics() const { return harmonics_; }
  int samples() const { return samples_; }
  const double* cosines(int k) const { return cosine_.data() + index(k, 0); }
  const double* sines(int k) const { return sine_.data() + index(k, 0); }

 private:
  std::size_t index(int k, int j) const { return static_cast<std::size_t>(k) * samples_ + j; }
  int harmonics_;
  int samples_;
  std::vector<double> cosine_, sine_;
};

// The table for the harmonics a diagnosis keeps by default, built on first use and shared by
// every diagnosis after it (it is never changed, so threads may read it together); a run that
// asks for more harmonics builds its own.
const HarmonicTable& harmonicTableFor(int harmonics, std::optional<HarmonicTable>& own) {
  static const HarmonicTable usual(DiagnosisNumerics{}.harmonics, samplesPerStroke);
  if (harmonics <= usual.harmonics()) return usual;
  return own.emplace(harmonics, samplesPerStroke);
}

// Complex Fourier coefficients X_k = (1/M) sum x_j e^{-i k 2 pi j / M}, k = 0 .. K, of two
// series of the same samples at once; each sum runs over j in order.
void seriesOfBoth(const HarmonicTable& table, const std::vector<double>& x,
                  const std::vector<double>& y, int K, std::vector<Complex>& X,
                  std::vector<Complex>& Y) {
  const int M = table.samples();
  X.assign(K + 1, 0);
  Y.assign(K + 1, 0);
  for (int k = 0; k <= K; ++k) {
    const double* cs = table.cosines(k);
    const double* sn = table.sines(k);
    double xr = 0, xi = 0, yr = 0, yi = 0;
    for (int j = 0; j < M; ++j) {
      xr += x[j] * cs[j];
      xi += x[j] * sn[j];
      yr += y[j] * cs[j];
      yi += y[j] * sn[j];
    }
    X[k] = Complex(xr, xi) / static_cast<double>(M);
    Y[k] = Complex(yr, yi) / static_cast<double>(M);
  }
}

// x_j = X_0 + sum_k 2 Re(X_k e^{i k 2 pi j / M}) at every sample, the terms added in k's order.
// The table's phasor for -k j is the conjugate of the one for k j, so the real part of the
// product is a c + b s with the table's (c, s); only a product that comes out not a number takes
// the complex product's own route for infinite factors.
std::vector<double> synthesis(const HarmonicTable& table, const std::vector<Complex>& c) {
  const int M = table.samples();
  std::vector<double> x(M, c[0].real());
  for (std::size_t k = 1; k < c.size(); ++k) {
    const double* cs = table.cosines(static_cast<int>(k));
    const double* sn = table.sines(static_cast<int>(k));
    const double a = c[k].real(), b = c[k].imag();
    for (int j = 0; j < M; ++j) x[j] += 2 * (a * cs[j] + b * sn[j]);
  }
  for (int j = 0; j < M; ++j) {
    if (!std::isnan(x[j])) continue;
    double s = c[0].real();
    for (std::size_t k = 1; k < c.size(); ++k) {
      const int i = static_cast<int>(k);
      s += 2 * (c[k] * Complex(table.cosines(i)[j], -table.sines(i)[j])).real();
    }
    x[j] = s;
  }
  return x;
}

double median(std::vector<double> v) {
  if (v.empty()) return std::nan("");
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

}  // namespace

const char* conditionName(PumpCondition condition) {
  switch (condition) {
    case PumpCondition::full:
      return "full";
    case PumpCondition::fluidPound:
      return "fluid_pound";
    case PumpCondition::gasInterference:
      return "gas_interference";
    case PumpCondition::unclear:
      break;
  }
  return "unclear";
}

namespace {

// Angles, deg, of readings by their positions: `angleOf(share, rising)` is the angle in [0, 360]
// from the bottom at which the rod stands at that share of the stroke, rising or falling; whole
// turns are added so that the angles rise with the readings, stroke after stroke.
template <class AngleOf>
std::vector<double> anglesOfPositions(const std::vector<double>& position, AngleOf angleOf) {
  std::vector<double> angle(position.size());
  if (position.empty()) return angle;
  const auto [low, high] = std::minmax_element(position.begin(), position.end());
  const double stroke = *high - *low;
  double turns = 0, before = 0;
  for (std::size_t i = 0; i < position.size(); ++i) {
    const double share = stroke > 0 ? (position[i] - *low) / stroke : 0;
    // Rising or falling from the neighbours on either side.
    const double ahead = position[std::min(i + 1, position.size() - 1)];
    const double behind = position[i > 0 ? i - 1 : 0];
    const bool rising = ahead - behind > 0 || (ahead == behind && share < 0.5);
    double a = angleOf(share, rising);
    if (i > 0 && a + turns < before - 180) turns += 360;
    a += turns;
    angle[i] = a;
    before = a;
  }
  return angle;
}

}  // namespace

std::vector<double> crankAnglesOfSimpleHarmonicMotion(const std::vector<double>& position) {
  return anglesOfPositions(position, [](double share, bool rising) {
    const double up = std::acos(std::clamp(1 - 2 * share, -1.0, 1.0)) * 180 / std::numbers::pi;
    return rising ? up : 360 - up;
  });
}

std::vector<double> crankAnglesOfUnit(const UnitKinematics& unit,
                                      const std::vector<double>& position) {
  const double bottom = unit.bottomAngle();
  const double upstroke = unit.upstrokeAngle();
  const double stroke = unit.stroke();
  return anglesOfPositions(position, [&](double share, bool rising) {
    // Between the dead points, where crank and pitman are in line, the rod's height is monotone:
    // rising over the upstroke's crank travel, falling over the rest of the turn.
    const double height = share * stroke;
    double lo = rising ? 0 : upstroke;
    double hi = rising ? upstroke : 2 * std::numbers::pi;
    for (int i = 0; i < 200 && hi - lo > 1e-14; ++i) {
      const double mid = (lo + hi) / 2;
      if ((unit.position(bottom + mid) < height) == rising)
        lo = mid;
      else
        hi = mid;
    }
    return (lo + hi) / 2 * 180 / std::numbers::pi;
  });
}

std::vector<double> crankAnglesOfTimes(const std::vector<double>& time, double strokesPerMinute) {
  std::vector<double> angle(time.size());
  for (std::size_t i = 0; i < time.size(); ++i)
    angle[i] = 360 * strokesPerMinute / 60 * (time[i] - time.front());
  return angle;
}

DiagnosisOutcome diagnosePump(const WaveCase& well, const MeasuredCard& card,
                              const DiagnosisNumerics& numerics) {
  const std::vector<double>& angle = card.crankAngle;
  const std::vector<double>& position = card.position;
  const std::vector<double>& load = card.load;
  const std::size_t n = angle.size();
  if (position.size() != n || load.size() != n)
    return DiagnosisError{DiagnosisFault::columns,
                          "the card needs a position, a load and a crank angle at every point"};
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(angle[i]) || !std::isfinite(position[i]) || !std::isfinite(load[i]))
      return DiagnosisError{DiagnosisFault::notFinite,
                            "point " + std::to_string(i + 1) + " is not a number"};
    if (i > 0 && !(angle[i] > angle[i - 1]))
      return DiagnosisError{DiagnosisFault::anglesNotRising,
                            "the crank angle of point " + std::to_string(i + 1) +
                                " does not exceed the one before it"};
  }
  if (n < static_cast<std::size_t>(minimumPoints))
    return DiagnosisError{DiagnosisFault::tooFewPoints, "the card has " + std::to_string(n) +
                                                            " points; a stroke needs at least " +
                                                            std::to_string(minimumPoints)};

  // The last whole stroke, or the whole card when it is one stroke with a gap to its start.
  const double span = angle.back() - angle.front();
  std::size_t first = 0;
  while (angle.back() - angle[first] >= 360) ++first;
  const std::size_t points = n - first;
  if (points < static_cast<std::size_t>(minimumPoints))
    return DiagnosisError{DiagnosisFault::tooFewPoints,
                          "the last stroke has " + std::to_string(points) +
                              " points; a stroke needs at least " + std::to_string(minimumPoints)};
  double widestGap = 0, largestLoadStep = 0, largestPositionStep = 0;
  for (std::size_t i = first + 1; i < n; ++i) {
    widestGap = std::max(widestGap, angle[i] - angle[i - 1]);
    largestLoadStep = std::max(largestLoadStep, std::fabs(load[i] - load[i - 1]));
    largestPositionStep = std::max(largestPositionStep, std::fabs(position[i] - position[i - 1]));
  }
  const double closingGap = 360 - (angle.back() - angle[first]);
  if (span < 360 && closingGap > std::max(2 * widestGap, 360.0 / minimumPoints))
    return DiagnosisError{DiagnosisFault::noStroke,
                          "the crank angles span " + number(span) + " degrees, not a whole stroke"};
  const auto [lowPosition, highPosition] =
      std::minmax_element(position.begin() + first, position.end());
  const auto [lowLoad, highLoad] = std::minmax_element(load.begin() + first, load.end());
  const double stroke = *highPosition - *lowPosition;
  if (!(stroke > 0))
    return DiagnosisError{DiagnosisFault::noStroke, "the polished rod does not move"};
  // The card closes when its end meets its start as nearly as neighbouring points meet.
  const double closingLoad = std::fabs(load.back() - load[first]);
  const double closingPosition = std::fabs(position.back() - position[first]);
  if (closingLoad > std::max(2 * largestLoadStep, 0.1 * (*highLoad - *lowLoad)) ||
      closingPosition > std::max(2 * largestPositionStep, 0.1 * stroke))
    return DiagnosisError{DiagnosisFault::notClosed,
                          "the card does not close: its last point is " + number(closingLoad) +
                              " lb and " + number(closingPosition) + " in from its first"};

  // The well's string, as the predictive model takes it.
  if (!(well.pumpDepth > 0) || !(well.strokesPerMinute > 0) || !(well.specificGravity > 0) ||
      !(0.128 * well.specificGravity < 1) || !(well.damping >= 0) || !(well.plungerDiameter > 0) ||
      !(well.tubingConstant >= 0))
    return DiagnosisError{DiagnosisFault::well,
                          "the well needs a pump depth, a plunger, a pumping speed, a specific "
                          "gravity below 7.8, a damping of 0 or more and a tubing constant"};
  RodStringData rodString;
  lookupRodString(well.rodNumber, well.plungerDiameter, rodString);
  if (!isCombinationInTable(rodString))
    return DiagnosisError{DiagnosisFault::well,
                          "rod number " + std::to_string(static_cast<int>(well.rodNumber)) +
                              " with this plunger is not in the rod string table"};
  const double L = well.pumpDepth;
  const double N = well.strokesPerMinute;
  const double D = well.plungerDiameter;
  const std::vector<Taper> tapers = tapersOf(rodString, L);
  double travelTime = 0;
  for (const Taper& t : tapers) travelTime += t.length / t.waveSpeed;
  const double c = well.damping * std::numbers::pi * (L / travelTime) / (2 * L);
  const double buoyancy = 1 - 0.128 * well.specificGravity;
  const double omega = 2 * std::numbers::pi * N / 60;  // rad/s of the first harmonic

  // The surface as series: displacement in ft down, load in lb.
  const Stroke surface = resample(angle, position, load, first, angle[first]);
  std::vector<double> down(samplesPerStroke);
  for (int j = 0; j < samplesPerStroke; ++j) down[j] = -surface.position[j] / 12;
  // Straight lines through sparse readings carry no harmonic a few readings long; what a
  // series takes from them beyond about a sixth of the readings is their noise, which the
  // string's transfer down to the pump amplifies with the harmonic's order.
  const int readable = static_cast<int>(points / 6);
  const int K = std::max(1, std::min({numerics.harmonics, readable, samplesPerStroke / 2 - 1}));
  std::optional<HarmonicTable> ownTable;
  const HarmonicTable& table = harmonicTableFor(K, ownTable);
  std::vector<Complex> U, F;
  seriesOfBoth(table, down, surface.load, K, U, F);

  // Down every taper: the mean carries the buoyant weight below and stretches statically; each
  // harmonic k solves EA U'' = m (i c w - w^2) U, w = k omega, exactly over the taper.
  for (const Taper& t : tapers) {
    const double EA = t.stiffness;
    const double m = t.weightPerFoot / gravity;
    const double x = t.length;
    const double w = buoyancy * t.weightPerFoot;
    U[0] += (F[0].real() * x - w * x * x / 2) / EA;
    F[0] -= w * x;
    for (int k = 1; k <= K; ++k) {
      const double wk = k * omega;
      const Complex kappa = std::sqrt(m * wk * Complex(wk, -c) / EA);
      const Complex cs = std::cos(kappa * x), sn = std::sin(kappa * x);
      const Complex u0 = U[k], f0 = F[k];
      U[k] = u0 * cs + f0 / (EA * kappa) * sn;
      F[k] = -EA * kappa * u0 * sn + f0 * cs;
    }
  }

  std::vector<double> height = synthesis(table, U);
  for (double& h : height) h *= -12;
  const std::vector<double> pumpLoad = synthesis(table, F);
  const auto lowest = std::min_element(height.begin(), height.end());
  const auto highest = std::max_element(height.begin(), height.end());
  const double bottom = *lowest;
  for (double& h : height) h -= bottom;
  const int iLow = static_cast<int>(lowest - height.begin());
  const int iHigh = static_cast<int>(highest - height.begin());

  Diagnosis d;
  d.grossPlungerStroke = height[iHigh];
  for (int j = 0; j < samplesPerStroke; j += samplesPerDegree)
    d.pumpCard.push_back({angle[first] + 360.0 * j / samplesPerStroke, height[j], pumpLoad[j]});
  d.peakLoad = *highLoad;
  d.minimumLoad = *lowLoad;
  double surfaceWork = 0, pumpWork = 0;  // in-lb, lifting counted positive
  for (int j = 0; j < samplesPerStroke; ++j) {
    const int next = (j + 1) % samplesPerStroke;
    surfaceWork +=
        (surface.load[j] + surface.load[next]) / 2 * (surface.position[next] - surface.position[j]);
    pumpWork += (pumpLoad[j] + pumpLoad[next]) / 2 * (height[next] - height[j]);
  }
  d.polishedRodHorsepower = surfaceWork * N / (12 * 33000);
  d.pumpHorsepower = pumpWork * N / (12 * 33000);

  // The upstroke runs from the lowest sample to the highest, the downstroke back.
  const double gross = d.grossPlungerStroke;
  // Below 3 % of the travel the plunger may already be picking up the load.
  std::vector<double> upper, lower;
  for (int j = iLow; j != iHigh; j = (j + 1) % samplesPerStroke)
    if (height[j] >= 0.2 * gross && height[j] <= 0.8 * gross) upper.push_back(pumpLoad[j]);
  for (int j = iHigh; j != iLow; j = (j + 1) % samplesPerStroke)
    if (height[j] >= 0.03 * gross && height[j] <= 0.1 * gross) lower.push_back(pumpLoad[j]);
  const double upperLevel = median(upper), lowerLevel = median(lower);
  const double Fo = upperLevel - lowerLevel;
  d.fluidLoad = std::isfinite(Fo) ? Fo : 0;

  // Walking up the downstroke from 5 % above its bottom: the travelling valve opened at the last
  // reading still a fifth of the fluid load above the lower level, the release started at the last
  // one within a tenth of the upper level; ringing of the load about either level before is passed.
  double releaseStart = -1, valveOpens = -1;
  for (int j = iLow; j != iHigh; j = (j + samplesPerStroke - 1) % samplesPerStroke) {
    if (height[j] < 0.05 * gross) continue;  // the pickup's edge, smeared by the series
    if (valveOpens < 0 && pumpLoad[j] > lowerLevel + 0.2 * Fo) valveOpens = height[j];
    if (valveOpens >= 0 && pumpLoad[j] > lowerLevel + 0.9 * Fo) {
      releaseStart = height[j];
      break;
    }
  }
  if (releaseStart < 0) releaseStart = gross;
  // Through free tubing the load falls along the tubing's stretch e, a fifth of which lies
  // between the reading found and the valve.
  const double tubingStretch = d.fluidLoad * well.tubingConstant * L;
  if (valveOpens >= 0) d.netPlungerStroke = std::max(0.0, valveOpens - 0.2 * tubingStretch);
  d.fillage = gross > 0 ? d.netPlungerStroke / gross : 0;
  d.pumpDisplacement = 0.1166 * d.netPlungerStroke * N * D * D;

  if (!(Fo > 0.02 * d.peakLoad) || valveOpens < 0 || !(gross > 0)) {
    d.condition = PumpCondition::unclear;
  } else if (gross - valveOpens - tubingStretch <= 0.05 * gross) {
    d.condition = PumpCondition::full;
  } else {
    const double spread = (releaseStart - valveOpens - 0.8 * tubingStretch) / (gross - valveOpens);
    d.condition = spread < 0.3 ? PumpCondition::fluidPound : PumpCondition::gasInterference;
  }
  return d;
}

}  // namespace rodpump
