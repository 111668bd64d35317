/*
 * Counts direction reversals in one pass, giving up as soon as they exceed the limit.
 */
#include "extrema/turns.h"

namespace ondo {

bool turns_at_most(const double *v, int n, int limit) noexcept {
  int count = 0;
  int last_sign = 0;
  for (int i = 1; i < n; ++i) {
    const double step = v[i] - v[i - 1];
    const int sign = (step > 0) - (step < 0);
    // Level steps leave last_sign alone, so 1, 2, 2, 1 is one turn and 1, 2, 2, 3 none.
    if (sign == 0) continue;
    if (last_sign != 0 && sign != last_sign && ++count > limit) return false;
    last_sign = sign;
  }
  // Reached with a count above the limit only when limit is negative.
  return count <= limit;
}

}  // namespace ondo
