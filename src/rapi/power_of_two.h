// Scaling by a power of two as the R code scales (times_power_of_two()):
// in two steps, so that neither factor over- or underflows, exact when the
// result does not.
#ifndef ONDO_RAPI_POWER_OF_TWO_H
#define ONDO_RAPI_POWER_OF_TWO_H

#include <cmath>

namespace ondo {

class PowerOfTwo {
 public:
  explicit PowerOfTwo(int shift)
      : first_(std::ldexp(1.0, floor_half(shift))),
        second_(std::ldexp(1.0, shift - floor_half(shift))) {}
  double operator()(double v) const { return v * first_ * second_; }

 private:
  // floor(s / 2), as R's s %/% 2.
  static int floor_half(int s) { return s >= 0 ? s / 2 : -((1 - s) / 2); }
  double first_;
  double second_;
};

}  // namespace ondo

#endif  // ONDO_RAPI_POWER_OF_TWO_H
