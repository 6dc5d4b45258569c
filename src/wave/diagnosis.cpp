#include "wave/diagnosis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <optional>

#include "roddata/rod_string_table.h"
#include "wave/rod_grid.h"
#include "wave/rod_string.h"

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

// The series of the rods' displacement (ft down) and load (lb) at the pump, carried down from the
// surface's through the surveyed hole.  The string is cut into segments of at most 100 ft, and
// across each, for harmonic k of the stroke (w = k omega), the damped wave equation with the drag
// q as a load spread along it,
//   EA U'' + EA kappa^2 U = -Q,   EA kappa^2 = m w (w - i c),
// is solved exactly for the segment's drag Q_k: U = -Q / (EA kappa^2) + the free string's
// transfer of what is left; the mean carries the buoyant weight along the hole, w cos(i), and
// the mean drag.  Without drag this is the vertical carry-down segment by segment.
//
// The drag depends on the motion it shapes: it is found by iteration.  The first carry-down has
// none; each next one takes, at every segment, the drag of the string the one before found:
// -mu N sign(u_t) per foot at the segment's two ends, averaged, as series of the stroke's
// harmonics, with N the predictive model's side load (wave/rod_grid.h) at the ends' tension,
// the hole's curvature averaged over a segment's length about them, and sign(u_t) softened to
// u_t / max(|u_t|, v0), v0 a hundredth of the surface's fastest speed.  The iteration ends when
// the pump load moves by less than 0.1 % of its range.
struct CarriedDown {
  std::vector<Complex> U;  // ft down
  std::vector<Complex> F;  // lb
};
CarriedDown carryDownInHole(const std::vector<Taper>& tapers, const Hole& hole, double friction,
                            double buoyancy, double c, double omega,
                            const std::vector<Complex>& surfaceU,
                            const std::vector<Complex>& surfaceF) {
  const int K = static_cast<int>(surfaceU.size()) - 1;
  // The drag is worked out on a sample a degree: its series keeps no more harmonics than the
  // surface's, which a degree resolves many times over.
  const int M = 360;
  const HarmonicTable table(K, M);
  // The end of a segment: the side load's terms there, N^2 = a T^2 + 2 b T + cc.
  struct End {
    double a, b, cc;
  };
  struct Segment {
    const Taper* taper;
    double length;  // ft
    double weight;  // buoyant, along the hole, lb/ft
    End top, bottom;
  };
  auto endAt = [&](double at, double span, double w) {
    Vector3 k = {0, 0, 0}, across = {0, 0, 0};
    constexpr int samples = 8;
    for (int s = 0; s < samples; ++s) {
      const HolePoint p = hole.at(at - span / 2 + span * (s + 0.5) / samples);
      const Vector3& d = p.tangent;
      const Vector3 off = {-d[2] * d[0], -d[2] * d[1], 1 - d[2] * d[2]};
      for (int e = 0; e < 3; ++e) {
        k[e] += p.curvature[e] / samples;
        across[e] += off[e] / samples;
      }
    }
    return End{k[0] * k[0] + k[1] * k[1] + k[2] * k[2],
               w * (k[0] * across[0] + k[1] * across[1] + k[2] * across[2]),
               w * w * (across[0] * across[0] + across[1] * across[1] + across[2] * across[2])};
  };
  std::vector<Segment> segments;
  double depth = 0;
  for (const Taper& t : tapers) {
    const double floated =
        t.density == steelDensity ? buoyancy : 1 - (1 - buoyancy) * steelDensity / t.density;
    const double w = floated * t.weightPerFoot;
    const int count = std::max(1, static_cast<int>(std::ceil(t.length / 100)));
    const double dx = t.length / count;
    for (int i = 0; i < count; ++i) {
      const double top = depth + i * dx;
      // The weight along the hole, by the mean cosine over the segment.
      double cosine = 0;
      for (int s = 0; s < 8; ++s) cosine += hole.at(top + dx * (s + 0.5) / 8).tangent[2] / 8;
      segments.push_back({&t, dx, w * cosine, endAt(top, dx, w), endAt(top + dx, dx, w)});
    }
    depth += t.length;
  }

  double fastest = 0;
  {
    std::vector<Complex> V(K + 1);
    for (int k = 1; k <= K; ++k) V[k] = Complex(0, k * omega) * surfaceU[k];
    for (double v : synthesis(table, V)) fastest = std::max(fastest, std::fabs(v));
  }
  const double softening = std::max(0.01 * fastest, 1e-9);
  // The drag per foot at an end now, as samples of the stroke.
  auto dragAt = [&](const End& e, const std::vector<Complex>& U, const std::vector<Complex>& F) {
    std::vector<Complex> V(K + 1);
    for (int k = 1; k <= K; ++k) V[k] = Complex(0, k * omega) * U[k];
    const std::vector<double> velocity = synthesis(table, V);
    const std::vector<double> tension = synthesis(table, F);
    std::vector<double> q(M);
    for (int j = 0; j < M; ++j) {
      const double T = tension[j];
      const double N = std::sqrt(std::max(0.0, (e.a * T + 2 * e.b) * T + e.cc));
      q[j] = -friction * N * velocity[j] / std::max(std::fabs(velocity[j]), softening);
    }
    return q;
  };

  std::vector<std::vector<Complex>> drag(segments.size(), std::vector<Complex>(K + 1));
  CarriedDown result;
  std::vector<double> lastLoad;
  for (int iteration = 0; iteration < 30; ++iteration) {
    std::vector<Complex> U = surfaceU, F = surfaceF;
    std::vector<std::vector<Complex>> found(segments.size());
    std::vector<double> bottomDrag;
    for (std::size_t s = 0; s < segments.size(); ++s) {
      const Segment& g = segments[s];
      const double EA = g.taper->stiffness;
      const double m = g.taper->weightPerFoot / gravity;
      const double x = g.length;
      // Within a taper a segment's top is the one above's bottom, where its drag was just found.
      std::vector<double> topDrag;
      if (friction > 0)
        topDrag =
            s > 0 && segments[s - 1].taper == g.taper ? std::move(bottomDrag) : dragAt(g.top, U, F);
      const std::vector<Complex>& Q = drag[s];
      const double load = g.weight + Q[0].real();
      U[0] += (F[0].real() * x - load * x * x / 2) / EA;
      F[0] -= load * x;
      for (int k = 1; k <= K; ++k) {
        const double wk = k * omega;
        const Complex kappa = std::sqrt(m * wk * Complex(wk, -c) / EA);
        const Complex particular = -Q[k] / (EA * kappa * kappa);
        const Complex cs = std::cos(kappa * x), sn = std::sin(kappa * x);
        const Complex u0 = U[k] - particular, f0 = F[k];
        U[k] = particular + u0 * cs + f0 / (EA * kappa) * sn;
        F[k] = -EA * kappa * u0 * sn + f0 * cs;
      }
      if (friction > 0) {
        bottomDrag = dragAt(g.bottom, U, F);
        std::vector<double> mean(M);
        for (int j = 0; j < M; ++j) mean[j] = (topDrag[j] + bottomDrag[j]) / 2;
        std::vector<Complex> unused;
        seriesOfBoth(table, mean, mean, K, found[s], unused);
      }
    }
    result = {U, F};
    if (friction == 0) break;
    const std::vector<double> pumpLoad = synthesis(table, F);
    const auto [low, high] = std::minmax_element(pumpLoad.begin(), pumpLoad.end());
    double moved = std::numeric_limits<double>::infinity();
    if (!lastLoad.empty()) {
      moved = 0;
      for (int j = 0; j < M; ++j) moved = std::max(moved, std::fabs(pumpLoad[j] - lastLoad[j]));
    }
    if (moved < 1e-3 * (*high - *low)) break;
    lastLoad = pumpLoad;
    drag = std::move(found);
  }
  return result;
}

double median(std::vector<double> v) {
  if (v.empty()) return std::nan("");
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

}  // namespace

double surfaceWorkOf(const std::vector<double>& position, const std::vector<double>& load) {
  const std::size_t n = std::min(position.size(), load.size());
  double work = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (i + 1) % n;
    work += (load[i] + load[next]) / 2 * (position[next] - position[i]);
  }
  return work;
}

const char* conditionName(PumpCondition condition) {
  switch (condition) {
    case PumpCondition::full:
      return "full";
    case PumpCondition::fluidPound:
      return "fluid_pound";
    case PumpCondition::gasInterference:
      return "gas_interference";
    case PumpCondition::partedRods:
      return "parted_rods";
    case PumpCondition::gasLock:
      return "gas_lock";
    case PumpCondition::unclear:
      break;
  }
  return "unclear";
}

namespace {

// Whether each reading lies on an upstroke: the readings between a lowest turning point and the
// next highest one rise, those after it fall.  A turning point is the extreme reading before the
// rod has gone back from it by more than `band`; the first and last ones stand even where the
// readings begin or end within the band of them.
std::vector<bool> upstrokesOf(const std::vector<double>& p, double band) {
  const std::size_t n = p.size();
  std::vector<bool> rising(n, true);
  std::vector<std::size_t> turns;  // alternately lowest and highest readings
  int direction = 0;               // +1 rising, -1 falling, 0 not yet known
  std::size_t low = 0, high = 0, extreme = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (direction == 0) {
      if (p[i] < p[low]) low = i;
      if (p[i] > p[high]) high = i;
      if (p[i] - p[low] > band) {
        turns.push_back(low);
        direction = 1;
        extreme = std::max_element(p.begin() + low, p.begin() + i + 1) - p.begin();
      } else if (p[high] - p[i] > band) {
        turns.push_back(high);
        direction = -1;
        extreme = std::min_element(p.begin() + high, p.begin() + i + 1) - p.begin();
      }
      continue;
    }
    if (direction * (p[i] - p[extreme]) > 0) {
      extreme = i;
    } else if (direction * (p[extreme] - p[i]) > band) {
      turns.push_back(extreme);
      direction = -direction;
      // The next extreme so far, among the readings from the turn on.
      const auto from = p.begin() + extreme, to = p.begin() + i + 1;
      extreme =
          (direction > 0 ? std::max_element(from, to) : std::min_element(from, to)) - p.begin();
    }
  }
  if (direction == 0) return rising;
  if (extreme + 1 < n) turns.push_back(extreme);
  // Before the first turning point the rod went the other way from the one it takes after it.
  const bool firstIsLow = p[turns.front()] <= p[turns.size() > 1 ? turns[1] : n - 1];
  bool up = !firstIsLow;
  std::size_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (next < turns.size() && i == turns[next]) {
      // The dead point lies between the turning reading and the neighbour nearer its height:
      // the reading is on the upstroke when the one after it stands higher than the one before.
      const double after = p[std::min(i + 1, n - 1)], before = p[i > 0 ? i - 1 : 0];
      rising[i] = after > before || (after == before && p[i] <= after);
      up = next % 2 == 0 ? firstIsLow : !firstIsLow;
      ++next;
      continue;
    }
    rising[i] = up;
  }
  return rising;
}

// Angles that rise strictly: each run of angles that do not exceed the one before the run is
// spread evenly from that one to the first that does (past the last reading, on at the mean
// spacing so far).
void spreadRepeatedAngles(std::vector<double>& angle) {
  const std::size_t n = angle.size();
  for (std::size_t i = 1; i < n; ++i) {
    if (angle[i] > angle[i - 1]) continue;
    std::size_t j = i;
    while (j < n && !(angle[j] > angle[i - 1])) ++j;
    const double from = angle[i - 1];
    const double spacing = i > 1 ? (angle[i - 1] - angle[0]) / static_cast<double>(i - 1) : 1;
    const double to = j < n ? angle[j] : from + static_cast<double>(j - i + 1) * spacing;
    for (std::size_t k = i; k < j; ++k)
      angle[k] =
          from + (to - from) * static_cast<double>(k - i + 1) / static_cast<double>(j - i + 1);
    i = j;
  }
}

// Angles, deg, of readings by their positions: `angleOf(share, rising)` is the angle in [0, 360]
// from the bottom at which the rod stands at that share of the stroke, rising or falling; whole
// turns are added so that the angles rise with the readings, stroke after stroke.
template <class AngleOf>
std::vector<double> anglesOfPositions(const std::vector<double>& position, AngleOf angleOf) {
  std::vector<double> angle(position.size());
  if (position.empty()) return angle;
  const auto [low, high] = std::minmax_element(position.begin(), position.end());
  const double stroke = *high - *low;
  const std::vector<bool> rising = upstrokesOf(position, 0.02 * stroke);
  double turns = 0, before = 0;
  for (std::size_t i = 0; i < position.size(); ++i) {
    const double share = stroke > 0 ? std::clamp((position[i] - *low) / stroke, 0.0, 1.0) : 0;
    double a = angleOf(share, rising[i]);
    // A new upstroke begins a new turn of the crank.
    if (i > 0 && rising[i] && !rising[i - 1] && a + turns < before) turns += 360;
    a += turns;
    // Jitter within a stroke does not take the crank back.
    if (i > 0) a = std::max(a, before);
    angle[i] = a;
    before = a;
  }
  spreadRepeatedAngles(angle);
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

double strokesPerMinuteOfTimes(const std::vector<double>& time,
                               const std::vector<double>& position) {
  const std::size_t n = std::min(time.size(), position.size());
  if (n < 2 || !(time[n - 1] > time[0])) return 0;
  const std::vector<double> p(position.begin(), position.begin() + n);
  const auto [low, high] = std::minmax_element(p.begin(), p.end());
  const std::vector<bool> rising = upstrokesOf(p, 0.02 * (*high - *low));
  std::vector<std::size_t> bottoms;
  for (std::size_t i = 1; i < n; ++i)
    if (rising[i] && !rising[i - 1]) bottoms.push_back(i);
  if (bottoms.size() >= 2) {
    const double span = time[bottoms.back()] - time[bottoms.front()];
    return span > 0 ? 60 * static_cast<double>(bottoms.size() - 1) / span : 0;
  }
  const double span = time[n - 1] - time[0];
  return 60 / (span + span / static_cast<double>(n - 1));
}

std::vector<double> crankAnglesOfTimes(const std::vector<double>& time, double strokesPerMinute) {
  std::vector<double> angle(time.size());
  for (std::size_t i = 0; i < time.size(); ++i)
    angle[i] = 360 * strokesPerMinute / 60 * (time[i] - time.front());
  return angle;
}

PumpCardEvents readPumpCardEvents(const std::vector<double>& height,
                                  const std::vector<double>& load) {
  PumpCardEvents e;
  const int M = static_cast<int>(std::min(height.size(), load.size()));
  if (M < 8) return e;
  const auto next = [M](int j) { return (j + 1) % M; };
  const auto lowest = std::min_element(height.begin(), height.begin() + M);
  const auto highest = std::max_element(height.begin(), height.begin() + M);
  const int iLow = static_cast<int>(lowest - height.begin());
  const int iHigh = static_cast<int>(highest - height.begin());
  const double bottom = *lowest;
  const double gross = *highest - bottom;
  e.grossStroke = gross;
  if (!(gross > 0)) return e;
  const auto above = [&](int j) { return height[j] - bottom; };

  // The load over two degrees either side, which ringing and noise a few samples long leave.
  const int half = std::max(1, M / 180);
  std::vector<double> smooth(M);
  {
    double sum = 0;
    for (int k = -half; k <= half; ++k) sum += load[(k + M) % M];
    for (int j = 0; j < M; ++j) {
      smooth[j] = sum / (2 * half + 1);
      sum += load[(j + half + 1) % M] - load[(j - half + M) % M];
    }
  }

  // The upper line over the middle 60 % of the upstroke's travel; the lower one over the
  // downstroke's from 3 % to 10 % above the bottom, below which the plunger may already be
  // picking up the load.
  std::vector<double> upper, lower;
  for (int j = iLow; j != iHigh; j = next(j))
    if (above(j) >= 0.2 * gross && above(j) <= 0.8 * gross) upper.push_back(load[j]);
  for (int j = iHigh; j != iLow; j = next(j))
    if (above(j) >= 0.03 * gross && above(j) <= 0.1 * gross) lower.push_back(load[j]);
  e.upperLoad = median(upper);
  e.lowerLoad = median(lower);
  e.fluidLoad = e.upperLoad - e.lowerLoad;
  for (double& l : lower) l = std::fabs(l - e.lowerLoad);
  e.lowerScatter = 1.4826 * median(lower);
  for (double& l : upper) l = std::fabs(l - e.upperLoad);
  e.upperScatter = 1.4826 * median(upper);

  // The two strokes at the same heights: the mean load of each stroke's samples in bands of 2 %
  // of the travel, from 10 % to 90 % up (nearer the dead points the plunger turns and either
  // stroke's samples lie in the other's band).
  {
    const auto [least, most] = std::minmax_element(smooth.begin(), smooth.end());
    e.highestLoad = *most;
    e.lowestLoad = *least;
    constexpr int bands = 40;  // 2 % of the travel each
    std::vector<double> sum[2] = {std::vector<double>(bands), std::vector<double>(bands)};
    std::vector<int> count[2] = {std::vector<int>(bands), std::vector<int>(bands)};
    for (int stroke = 0; stroke < 2; ++stroke) {
      const int from = stroke == 0 ? iLow : iHigh, to = stroke == 0 ? iHigh : iLow;
      for (int j = from; j != to; j = next(j)) {
        const int band = static_cast<int>(std::floor(above(j) / gross * 50)) - 5;
        if (band < 0 || band >= bands) continue;
        sum[stroke][band] += smooth[j];
        ++count[stroke][band];
      }
    }
    double lowSum = 0, highSum = 0;
    int lowCount = 0, highCount = 0;
    for (int band = 0; band < bands; ++band) {
      if (count[0][band] > 0 && count[1][band] > 0)
        e.strokesApart = std::max(e.strokesApart, std::fabs(sum[0][band] / count[0][band] -
                                                            sum[1][band] / count[1][band]));
      const bool low = band < 5, high = band >= bands - 5;
      if (low || high) {
        (low ? lowSum : highSum) += sum[0][band] + sum[1][band];
        (low ? lowCount : highCount) += count[0][band] + count[1][band];
      }
    }
    if (lowCount > 0 && highCount > 0) e.riseAlongStroke = highSum / highCount - lowSum / lowCount;
  }

  const double Fo = e.fluidLoad;
  if (!(Fo > 0)) return e;
  const double middle = e.lowerLoad + Fo / 2;
  // A crossing of the middle line counts when the load stays across it for ten degrees, or to
  // the end of the stroke it is on.
  const int hold = M / 36;
  const auto crossing = [&](int from, int to, bool falling) {
    for (int j = from; j != to; j = next(j)) {
      int k = j, held = 0;
      while (k != to && held < hold && (falling ? smooth[k] < middle : smooth[k] > middle)) {
        k = next(k);
        ++held;
      }
      if (held >= hold || (k == to && held > 0)) return j;
    }
    return -1;
  };

  // Downstroke.  A card that has let its load go by the top (the load below the middle line
  // there) opened its travelling valve at the top: it was full.
  const int down = smooth[iHigh] < middle ? iHigh : crossing(iHigh, iLow, true);
  if (down >= 0) {
    int opens = -1;
    for (int j = down; j != iLow; j = next(j))
      if (load[j] <= e.lowerLoad + 0.2 * Fo) {
        opens = j;
        break;
      }
    e.travellingValveOpens = above(opens >= 0 ? opens : down);
    e.releaseMiddle = above(down);
    if (down == iHigh) e.travellingValveOpens = e.releaseMiddle = gross;
    e.releaseStarts = gross;
    for (int j = down; j != iHigh; j = (j + M - 1) % M)
      if (load[j] >= e.lowerLoad + 0.8 * Fo) {
        e.releaseStarts = above(j);
        break;
      }
  }
  // Upstroke: the standing valve opens where the load has reached the upper line.
  const int up = smooth[iLow] > middle ? iLow : crossing(iLow, iHigh, false);
  if (up >= 0) {
    int opens = -1;
    for (int j = up; j != iHigh; j = next(j))
      if (load[j] >= e.upperLoad - 0.2 * Fo) {
        opens = j;
        break;
      }
    e.standingValveOpens = above(opens >= 0 ? opens : up);
    if (up == iLow) e.standingValveOpens = 0;
  }

  // The noise on the card: the lesser of the lines' scatters (the noise a dynamometer's
  // readings carry down is the same on both; a line that scatters more is holding a shape).
  e.noise = std::min(e.upperScatter, e.lowerScatter);
  // The lines the load stood at once a valve had opened: the median over the travel (each band
  // of 1 % of the stroke counted once, by its samples' mean) from the stroke's crossing to its
  // end, where that lies beyond the line's own window's median.  A leak that reaches into a
  // line's window, or a pound of a few percent in the lower one's, moves the window's median
  // off where the load stood; the plunger's slow travel near the dead points weighs no more
  // than the rest here.
  const auto medianOverTravel = [&](int from, int to) {
    std::vector<double> sum(101), count(101);
    for (int j = from; j != to; j = next(j)) {
      const int band = std::clamp(static_cast<int>(above(j) / gross * 100), 0, 100);
      sum[band] += smooth[j];
      ++count[band];
    }
    std::vector<double> bands;
    for (int b = 0; b <= 100; ++b)
      if (count[b] > 0) bands.push_back(sum[b] / count[b]);
    return median(bands);
  };
  e.upperStood = up >= 0 ? std::max(e.upperLoad, medianOverTravel(up, iHigh)) : e.upperLoad;
  e.lowerStood = down >= 0 ? std::min(e.lowerLoad, medianOverTravel(down, iLow)) : e.lowerLoad;
  // Leaving a line before the stroke's end: the last sample (from the crossing on) within a
  // fifth of Fo of where the load stood, or three times the noise where that is more; the
  // plunger's travel from it to the dead point, and its speed there (over two degrees either
  // side) against the stroke's fastest.  A healthy pump passes its load at the dead points, the
  // plunger all but still while the rods stretch or recover.
  const double stoodApart = e.upperStood - e.lowerStood;
  const double band = std::max(0.2 * stoodApart, 3 * e.noise);
  const auto speedAt = [&](int j) {
    return std::fabs(height[(j + half) % M] - height[(j - half + M) % M]) / (2 * half);
  };
  const auto fastest = [&](int from, int to) {
    double v = 0;
    for (int j = from; j != to; j = next(j)) v = std::max(v, speedAt(j));
    return v;
  };
  if (up >= 0) {
    int last = -1;
    for (int j = up; j != iHigh; j = next(j))
      if (smooth[j] >= e.upperStood - band) last = j;
    const double v = fastest(iLow, iHigh);
    if (last >= 0) {
      e.upperLeftBeforeTop = gross - above(last);
      e.upperLeftAtSpeed = v > 0 ? speedAt(last) / v : 0;
    }
  }
  if (down >= 0) {
    int last = -1;
    for (int j = down; j != iLow; j = next(j))
      if (smooth[j] <= e.lowerStood + band) last = j;
    const double v = fastest(iHigh, iLow);
    if (last >= 0) {
      e.lowerLeftBeforeBottom = above(last);
      e.lowerLeftAtSpeed = v > 0 ? speedAt(last) / v : 0;
    }
  }
  // Beyond those lines at the dead points.
  for (int j = 0; j < M; ++j) {
    if (above(j) <= 0.1 * gross)
      e.belowLowerAtBottom = std::max(e.belowLowerAtBottom, e.lowerStood - smooth[j]);
    if (above(j) >= 0.9 * gross)
      e.aboveUpperAtTop = std::max(e.aboveUpperAtTop, smooth[j] - e.upperStood);
  }
  return e;
}

PumpCardFaults pumpCardFaultsOf(const PumpCardEvents& e, double resolution, double leastLockRange) {
  PumpCardFaults f;
  const double range = e.highestLoad - e.lowestLoad;
  if (!(e.grossStroke > 0)) return f;
  if (range > leastLockRange && e.strokesApart < 0.25 * range && e.riseAlongStroke > 0.25 * range) {
    f.gasLock = true;
    return f;
  }
  // The fluid load between where the load stood on the two strokes.
  const double Fo = e.upperStood - e.lowerStood;
  if (!(e.fluidLoad > 0) || !(Fo > 0)) return f;
  f.travellingValveLeak = e.upperLeftBeforeTop > 3 * resolution && e.upperLeftAtSpeed > 0.1;
  f.standingValveLeak = e.lowerLeftBeforeBottom > 3 * resolution && e.lowerLeftAtSpeed > 0.1;
  f.tagging = (e.belowLowerAtBottom > 0.3 * Fo && e.belowLowerAtBottom > 3 * e.noise) ||
              (e.aboveUpperAtTop > 0.3 * Fo && e.aboveUpperAtTop > 3 * e.noise);
  return f;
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
  const double L = well.pumpDepth;
  const double N = well.strokesPerMinute;
  const double D = well.plungerDiameter;
  std::vector<Taper> tapers;
  if (well.rodString.empty()) {
    RodStringData rodString;
    lookupRodString(well.rodNumber, well.plungerDiameter, rodString);
    if (!isCombinationInTable(rodString))
      return DiagnosisError{DiagnosisFault::well,
                            "rod number " + std::to_string(static_cast<int>(well.rodNumber)) +
                                " with this plunger is not in the rod string table"};
    tapers = tapersOf(rodString, L);
  } else {
    if (!(std::fabs(stringLength(well.rodString) - L) <= 1))
      return DiagnosisError{DiagnosisFault::well,
                            "the tapers of rod_string do not add up to the pump depth within 1 ft"};
    tapers = well.rodString;
    const double scale = L / stringLength(tapers);
    for (Taper& t : tapers) t.length *= scale;
  }
  if (well.hole && !(well.hole->deepest() >= L))
    return DiagnosisError{DiagnosisFault::well, "survey_file: the survey stops above the pump"};
  double travelTime = 0;
  for (const Taper& t : tapers) travelTime += t.length / t.waveSpeed;
  const double c = well.damping * std::numbers::pi * (L / travelTime) / (2 * L);
  // No rod string in a well is damped beyond critical; a damping above 1 carries the card's
  // harmonics down with gains that blow its noise up to any size.
  if (well.damping > 1)
    return DiagnosisError{DiagnosisFault::well,
                          "the damping factor must be at most 1 (no rod string in a well is "
                          "damped that much): " +
                              number(well.damping)};
  // At the string's first natural frequency, a quarter wave along it, the carry-down has no
  // answer: the pumping speed must stay below No = 60 a / (4 L) strokes/min.
  const double naturalSpeed = 60 / (4 * travelTime);
  if (!(well.strokesPerMinute < naturalSpeed))
    return DiagnosisError{DiagnosisFault::well,
                          "the pumping speed of " + number(well.strokesPerMinute) +
                              " strokes/min is not below the rod string's natural frequency, " +
                              number(std::round(naturalSpeed * 10) / 10) + " strokes/min"};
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
  const double meanSurfaceLoad = F[0].real();
  double buoyantWeight = 0;  // lb, of the whole string in the fluid
  for (const Taper& t : tapers) buoyantWeight += buoyancy * t.weightPerFoot * t.length;

  std::vector<double> height, pumpLoad;
  if (well.hole) {
    // In a deviated hole the rods' drag on the tubing joins the carry-down as a load spread
    // along the string, found by iteration.
    const CarriedDown bottom =
        carryDownInHole(tapers, *well.hole, well.rodFriction, buoyancy, c, omega, U, F);
    U = bottom.U;
    F = bottom.F;
  }

  // Down every taper: the mean carries the buoyant weight below and stretches statically; each
  // harmonic k solves EA U'' = m (i c w - w^2) U, w = k omega, exactly over the taper.
  for (const Taper& t : well.hole ? std::vector<Taper>() : tapers) {
    const double EA = t.stiffness;
    const double m = t.weightPerFoot / gravity;
    const double x = t.length;
    const double floated =
        t.density == steelDensity ? buoyancy : 1 - (1 - buoyancy) * steelDensity / t.density;
    const double w = floated * t.weightPerFoot;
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

  height = synthesis(table, U);
  pumpLoad = synthesis(table, F);
  for (double& h : height) h *= -12;
  const auto lowest = std::min_element(height.begin(), height.end());
  const auto highest = std::max_element(height.begin(), height.end());
  const double bottom = *lowest;
  for (double& h : height) h -= bottom;
  const int iHigh = static_cast<int>(highest - height.begin());

  Diagnosis d;
  d.grossPlungerStroke = height[iHigh];
  for (int j = 0; j < samplesPerStroke; j += samplesPerDegree)
    d.pumpCard.push_back({angle[first] + 360.0 * j / samplesPerStroke, height[j], pumpLoad[j]});
  d.surfaceStroke = stroke;
  d.damping = well.damping;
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

  const PumpCardEvents events = readPumpCardEvents(height, pumpLoad);
  const double gross = d.grossPlungerStroke;
  const double Fo = events.fluidLoad;
  d.fluidLoad = std::isfinite(Fo) ? Fo : 0;
  d.upperLoad = events.upperLoad;
  d.lowerLoad = events.lowerLoad;
  d.travellingValveOpens = events.travellingValveOpens;
  d.releaseStarts = events.releaseStarts;
  d.releaseMiddle = events.releaseMiddle;
  d.standingValveOpens = events.standingValveOpens;

  // The load passes from the rods to the tubing over the travel that stretches free tubing by
  // e = Fo Et L and squeezes the barrel's liquid by Fo / (Ap K) of its length; the detected
  // opening, a fifth of the fluid load above the lower line, lies a fifth of that travel above
  // the valve's.
  const double plungerArea = std::numbers::pi * D * D / 4;
  const double tubingStretch = d.fluidLoad * well.tubingConstant * L;
  const double liquidSqueeze =
      well.liquidBulkModulus > 0
          ? (gross + well.pumpClearance) * d.fluidLoad / (plungerArea * well.liquidBulkModulus)
          : 0;
  const double transfer = tubingStretch + liquidSqueeze;
  if (events.travellingValveOpens >= 0) {
    d.netPlungerStroke = std::max(0.0, events.travellingValveOpens - 0.2 * tubingStretch);
  }
  d.fillage = gross > 0 ? d.netPlungerStroke / gross : 0;
  d.pumpDisplacement = 0.1166 * d.netPlungerStroke * N * D * D;

  // The liquid the barrel took in, over the travel it takes in through at a full barrel (the
  // gross stroke less the load transfer's).  From the standing valve's closing at the top to the
  // travelling valve's opening the chamber's gas goes from intake to discharge pressure,
  // p V^n constant, its volume shrinking by r = (p_intake / p_discharge)^(1/n): with the
  // intake travel T, the dead volume c and the liquid l (inches of plunger travel), the valve
  // opens at h where h + c - l = r (T + c - l), so l = (h + c - r (T + c)) / (1 - r), of which c
  // stayed from the stroke before.  Without gas at pressure (r = 0) it is h / T, a pound's share.
  const double intakeTravel = gross - transfer;
  const double discharge = well.tubingPressure + 0.433 * well.specificGravity * L;
  const double intake = discharge - d.fluidLoad / plungerArea;
  d.pumpIntakePressure = intake;
  d.fluidOverPump = (intake - well.casingPressure) / (0.433 * well.specificGravity);
  const double rho = intake > 0 && discharge > 0 ? std::min(1.0, intake / discharge) : 0;
  const double exponent = well.gasExponent >= 1 ? well.gasExponent : 1;
  const double r = std::pow(rho, 1 / exponent);
  const double dead = well.pumpClearance;
  double opens = std::max(0.0, events.travellingValveOpens - 0.2 * transfer);
  double gasAtTop = 0;  // in of plunger travel, at intake pressure
  if (events.travellingValveOpens >= 0 && intakeTravel > 0 && r < 1) {
    // Squeezed gas reaches 0.2 Fo above the lower line, at p = p_discharge - 0.2 (p_discharge -
    // p_intake), before the valve opens: its volume there is (p_discharge / p)^(1/n) of the one
    // at the opening, r (T + c - l) - so the opening lies that much lower.  The liquid and the
    // opening depend on each other; a few rounds of substitution settle them.
    const double before = std::pow(1 / (1 - 0.2 * (1 - rho)), 1 / exponent) - 1;
    const double detected = opens;
    for (int i = 0; i < 4; ++i) {
      const double liquid = (opens + dead - r * (intakeTravel + dead)) / (1 - r) - dead;
      const double atOpening = r * std::max(0.0, intakeTravel - liquid);
      opens = std::max(0.0, detected - atOpening * before);
    }
  }
  if (events.travellingValveOpens >= 0) d.valveOpenStroke = opens;
  if (events.travellingValveOpens >= 0 && intakeTravel > 0) {
    const double liquid =
        r < 1 ? (opens + dead - r * (intakeTravel + dead)) / (1 - r) - dead : intakeTravel;
    d.liquidFillage = std::clamp(liquid / intakeTravel, 0.0, 1.0);
    gasAtTop = std::max(0.0, intakeTravel + dead - (liquid + dead));
  }

  // Condition, from the load lines and the valve events.
  if (!(Fo > 0.02 * d.peakLoad) || events.travellingValveOpens < 0 || !(gross > 0)) {
    d.condition = PumpCondition::unclear;
  } else if (gross - events.travellingValveOpens - tubingStretch <= 0.05 * gross) {
    d.condition = PumpCondition::full;
  } else {
    // Gas at intake pressure, squeezed from the top, would have let the load fall to 0.8 Fo
    // where its pressure is p = p_discharge - 0.8 (p_discharge - p_intake), its volume
    // (p_intake / p)^(1/n) of what it was: that far above the opening.  A barrel that held its
    // load well past that point had nothing at pressure above its liquid: a pound.  Either
    // reading needs the gas's travel to exceed what the series resolve, a quarter of the
    // highest harmonic's period at the plunger's mid-stroke speed.
    const double q = 1 - 0.8 * (1 - rho);
    const double gasRelease = gasAtTop * (std::pow(rho / q, 1 / exponent) - r);
    const double resolution = gross * std::numbers::pi / (4 * K);
    const double held = events.releaseStarts - events.travellingValveOpens - 0.6 * transfer;
    d.condition = gasRelease > resolution && held >= gasRelease / 2 ? PumpCondition::gasInterference
                                                                    : PumpCondition::fluidPound;
  }
  // Gas lock (pumpCardFaultsOf): nothing is delivered, and the fluid load the card shows is its
  // range, the least the well's can be, the chamber never reaching discharge pressure at the
  // bottom.  Its lower line is no valve's, so it bears on no load cell's zero.
  const double resolution = gross * std::numbers::pi / (4 * K);
  const PumpCardFaults faults = pumpCardFaultsOf(
      events, resolution, std::max(0.02 * d.peakLoad, 0.1 * plungerArea * discharge));
  if (faults.gasLock) {
    const double range = events.highestLoad - events.lowestLoad;
    d.condition = PumpCondition::gasLock;
    d.fluidLoad = range;
    d.upperLoad = events.highestLoad;
    d.lowerLoad = events.lowestLoad;
    d.pumpIntakePressure = discharge - range / plungerArea;
    d.fluidOverPump = (d.pumpIntakePressure - well.casingPressure) / (0.433 * well.specificGravity);
    d.netPlungerStroke = d.fillage = d.pumpDisplacement = 0;
    d.liquidFillage = d.valveOpenStroke = 0;
    d.travellingValveOpens = d.standingValveOpens = d.releaseStarts = d.releaseMiddle = -1;
  }
  // Tubing movement: on anchored tubing the load passes from the tubing to the rods at the
  // bottom of the stroke over the travel that squeezes the barrel's liquid, a fraction of an
  // inch.  A pickup (the standing valve's opening, found at 0.8 Fo) that takes more than twice
  // what the series resolve beyond that squeeze is the tubing stretching as it lets the load
  // go: the anchor does not hold.
  if (well.tubingConstant == 0 && events.standingValveOpens >= 0 &&
      d.condition != PumpCondition::unclear && d.condition != PumpCondition::gasLock) {
    if (events.standingValveOpens - 0.8 * liquidSqueeze > 2 * resolution)
      d.moreConditions.push_back("tubing_movement");
  }
  // Parted rods: the polished rod carries, on average over the stroke, the buoyant weight of
  // the rods it still holds and the fluid load for the share of the stroke it lifts it, never
  // less than the whole string's buoyant weight while the string is whole.  A mean load more
  // than a tenth of that weight short of it leaves the pump card's mean below zero by the
  // missing rods' weight: the string has parted where the rods above weigh the mean load.
  if (meanSurfaceLoad < 0.9 * buoyantWeight) {
    d.condition = PumpCondition::partedRods;
    d.partDepth = std::max(0.0, meanSurfaceLoad) / (buoyantWeight / L);
    d.moreConditions.clear();  // the pump card is no pump's: nothing else can be read from it
  }
  // The valves' leaks and a plunger that tags (pumpCardFaultsOf), on a pump that passes its
  // load between lines that can be read.
  if (d.condition != PumpCondition::unclear && d.condition != PumpCondition::gasLock &&
      d.condition != PumpCondition::partedRods) {
    // The leak past the travelling valve holds the standing valve shut until the plunger
    // outruns it, so the pickup takes travel as free tubing's stretch does: it is the leak's.
    if (faults.travellingValveLeak) {
      std::erase(d.moreConditions, std::string("tubing_movement"));
      d.moreConditions.push_back("travelling_valve_leak");
    }
    if (faults.standingValveLeak) d.moreConditions.push_back("standing_valve_leak");
    if (faults.tagging) d.moreConditions.push_back("pump_tagging");
  }
  // A load cell's zero: with the travelling valve open the plunger carries no fluid load, so
  // the pump card's lower line lies near zero, and the polished rod never carries more at its
  // least than the rods weigh in air.  A lower line more than a tenth of the fluid load and
  // three times its own scatter off zero (noise carried down a deep string moves it too), or
  // a least load above the rods' weight in air, is an offset of about the lower line.
  double weightInAir = 0;
  for (const Taper& t : tapers) weightInAir += t.weightPerFoot * t.length;
  // A gas-locked pump never opens its travelling valve: its lower line is not at zero.
  const double off = std::fabs(d.lowerLoad);
  const bool lowerLineAtZero = d.condition != PumpCondition::gasLock;
  if (std::isfinite(d.lowerLoad) &&
      ((lowerLineAtZero && off > 0.1 * std::fabs(d.fluidLoad) && off > 3 * events.lowerScatter) ||
       d.minimumLoad > weightInAir)) {
    const long offset = std::lround(d.lowerLoad);
    d.warnings.push_back("load_offset_suspected (about " + std::string(offset > 0 ? "+" : "") +
                         std::to_string(offset) + " lb)");
  }
  return d;
}

DiagnosisOutcome diagnosePumpFindingDamping(const WaveCase& well, const MeasuredCard& card,
                                            const DiagnosisNumerics& numerics) {
  WaveCase trial = well;
  // Pump card work less hydraulic work, in-lb a stroke, at damping nu.
  const auto excess = [&](double nu, std::optional<DiagnosisOutcome>& out) {
    trial.damping = static_cast<float>(nu);
    out.emplace(diagnosePump(trial, card, numerics));
    if (!out->solved()) return 0.0;
    const Diagnosis& d = out->result();
    const double perStroke = 12 * 33000 / trial.strokesPerMinute;  // in-lb per hp of a stroke
    return d.pumpHorsepower * perStroke - d.fluidLoad * d.netPlungerStroke;
  };
  double lo = 0.005, hi = 1;
  std::optional<DiagnosisOutcome> low, high, mid;
  const double gLow = excess(lo, low);
  if (!low->solved()) return *low;
  const double gHigh = excess(hi, high);
  if (!high->solved()) return *high;
  if (!(gLow > 0) || !(gHigh < 0)) return std::fabs(gLow) <= std::fabs(gHigh) ? *low : *high;
  for (int i = 0; i < 40; ++i) {
    const double m = (lo + hi) / 2;
    const double g = excess(m, mid);
    if (!mid->solved()) return *mid;
    (g > 0 ? lo : hi) = m;
  }
  excess((lo + hi) / 2, mid);
  return *mid;
}

}  // namespace rodpump
