#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace rodpump {

// The frequency, Hz, of the largest peak of a Hann-windowed spectrum of `signal` sampled every
// `dt` s between `low` and `high`: a scan on a grid finer than the window's main lobe, then a
// golden-section search on the peak.
inline double dominantFrequency(const std::vector<double>& signal, double dt, double low,
                                double high) {
  const std::size_t n = signal.size();
  double mean = 0;
  for (double s : signal) mean += s / n;
  const auto magnitude = [&](double f) {
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
      sum += window * (signal[i] - mean) * std::polar(1.0, -2 * std::numbers::pi * f * i * dt);
    }
    return std::abs(sum);
  };
  const double record = n * dt;
  const double step = 0.25 / record;
  double best = low, bestMagnitude = 0;
  for (double f = low; f <= high; f += step) {
    const double m = magnitude(f);
    if (m > bestMagnitude) best = f, bestMagnitude = m;
  }
  double a = best - step, b = best + step;
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  while (b - a > 1e-7 * best) {
    const double c = b - ratio * (b - a), d = a + ratio * (b - a);
    if (magnitude(c) > magnitude(d))
      b = d;
    else
      a = c;
  }
  return (a + b) / 2;
}

}  // namespace rodpump
