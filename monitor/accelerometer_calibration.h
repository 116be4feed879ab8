#pragma once
// The six-position accelerometer calibration: raw counts with the tag held
// still on each of six faces, then a fit of each axis's zero and counts per g
// for which every reading has a magnitude of 1 g.

#include <array>
#include <string>

#include "monitor/monitor_host.h"
#include "monitor/simplex.h"

namespace morvane {

// Parameters: x, y, z zero (counts), then x, y, z scale (counts per g).
using AccelerometerParameters = std::array<double, 6>;

// Sum over the positions of (|reading in g| - 1)².
double AccelerometerObjective(const AccelerometerReadings& readings, const double* p);

struct AccelerometerFit {
  AccelerometerParameters p;
  double ss_before;
  double ss_after;
  int evaluations;
  SimplexStatus status;
};

// From zeros 4096 and scales 256, steps 2 and 1, tolerance 0.0001, at most 500
// evaluations.
AccelerometerFit FitAccelerometer(const AccelerometerReadings& readings);

// The text of the "Accept Result?" box.
std::string AccelerometerResultText(const AccelerometerReadings& readings,
                                    const AccelerometerFit& fit);

// Button 374 (firmware 209 and later; nothing happens before): prompts for the
// six positions, fits, and on approval stores the six fields and saves the
// body to the tag.
void CalibrateAccelerometer(MonitorContext& context);

}  // namespace morvane
