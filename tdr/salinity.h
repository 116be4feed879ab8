#pragma once
// Practical salinity from conductivity (Practical Salinity Scale 1978, UNESCO 1983).

namespace morvane::tdr {

// Salinity of sea water at `pressure` (dbar above the surface; negative counts as
// 0), `conductivity` (mS/cm) and `temperature` (degrees Celsius, ITS-90). No range
// check: values outside 2-42 come out as computed. 0 where the temperature and
// pressure corrections leave no positive conductivity ratio.
double PracticalSalinity(double pressure, double conductivity, double temperature);

}  // namespace morvane::tdr
