#include "extrema/turns.h"

#include <algorithm>
#include <cstddef>

#include "util/parallel.h"

namespace ondo {
namespace {

// The steps v[i] - v[i - 1] of a stretch of i: the signs of its first and
// last non-zero steps (0 when there is none) and the turns between them.
struct Turns {
  int first = 0;
  int last = 0;
  int count = 0;
};

Turns turns_of(const double *v, std::size_t from, std::size_t to) noexcept {
  Turns t;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
    const double step = v[i] - v[i - 1];
    const int sign = (step > 0) - (step < 0);
    if (sign == 0) continue;
    if (t.last == 0) t.first = sign;
    else if (sign != t.last) ++t.count;
    t.last = sign;
  }
  return t;
}

}  // namespace

// The stretches are scanned side by side; a turn between two of them is a
// change of sign from the last non-zero step before to the first after.
int count_turns(const double *v, int n) noexcept {
  if (n < 2) return 0;
  const std::size_t length = static_cast<std::size_t>(n);
  const std::size_t piece = piece_size(length);
  Turns parts[kMaxPieces];
  for_each_stretch(length, [v, piece, &parts](std::size_t a, std::size_t b) {
    parts[a / piece] = turns_of(v, a, b);
  }, piece);
  int count = 0;
  int last_sign = 0;
  for (std::size_t p = 0; p * piece < length; ++p) {
    count += parts[p].count;
    if (parts[p].first == 0) continue;
    if (last_sign != 0 && parts[p].first != last_sign) ++count;
    last_sign = parts[p].last;
  }
  return count;
}

}  // namespace ondo
