// Small tools over doubles and sorted vectors.
#include "interp/interp.h"

namespace ondo {

// Written as a comparison, not fabs: negative zero comes back unchanged and
// a NaN comes back with its sign bit flipped.
double r8_abs(double x) noexcept { return 0 <= x ? x : -x; }

// A pair with a NaN never fails the test.
int r8vec_ascends_strictly(int n, const double *x) noexcept {
  for (int i = 0; i + 1 < n; ++i)
    if (x[i] >= x[i + 1]) return 0;
  return 1;
}

// The interval [left, right] of the ascending x that holds value: a value on
// a data point belongs to the interval on its right, and everything beyond
// the second-to-last point, NaN included, to the last interval.
void r8vec_bracket0(int n, const double *x, double value, int *left,
                    int *right) noexcept {
  for (int i = 1; i <= n - 2; ++i) {
    if (value < x[i]) {
      *left = i - 1;
      *right = i;
      return;
    }
  }
  *left = n - 2;
  *right = n - 1;
}

}  // namespace ondo
