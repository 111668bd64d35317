// Extremum detection over one period of a periodic signal.
//
// The n samples are one period whose last sample is the first one again, so
// the period is n - 1 and every reported position lies in 0 .. n - 2.  A step
// between neighbours is rising, falling or level by a relative tolerance: it
// is measured against the sample it starts from.  A stretch of level steps
// (a run) gives at most one extremum, recorded when the signal leaves it.
#include "extrema/maxmins.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "util/heap.h"
#include "util/parallel.h"

namespace {

using std::size_t;

// Where the positions found go, in scan order: two lists with room for n
// entries each (a scan of n - 1 steps records at most one position per
// step), or only their number.
struct PositionLists {
  int *maxima;
  size_t maxima_count;
  int *minima;
  size_t minima_count;

  void maximum(size_t position, size_t period) noexcept {
    maxima[maxima_count++] = static_cast<int>(position % period);
  }
  void minimum(size_t position, size_t period) noexcept {
    minima[minima_count++] = static_cast<int>(position % period);
  }
};

struct PositionCount {
  size_t count = 0;

  void maximum(size_t, size_t) noexcept { ++count; }
  void minimum(size_t, size_t) noexcept { ++count; }
};

// Direction s (-1 down, +1 up, 0 undetermined), anchor g (the step at which
// the current run was entered or last reset) and run counter c.
struct ScanState {
  int direction = 0;
  size_t anchor = 0;
  size_t run_steps = 0;
};

// out[k] = v[k + 1] - v[k] for k = 0 .. len - 2.
void fill_differences(const double *v, size_t len, double *out) noexcept {
  for (size_t k = 0; k + 1 < len; ++k) out[k] = v[k + 1] - v[k];
}

// The start offset j, 1 <= j <= n: sample j - 1 is the first sample that is
// zero or from which the signal moves on by more than tol relative to it;
// j = n when every sample before the last is level with its successor.
// d(i) is the step x[i + 1] - x[i].
template <class Step>
size_t start_offset(const double *x, size_t n, Step d, double tol) noexcept {
  size_t j = 1;
  for (size_t i = 0;; ++i) {
    if (x[i] == 0.0) break;
    // A NaN quotient is not within the tolerance and ends the search too.
    if (!(std::fabs(d(i) / x[i]) <= tol)) break;
    ++j;
    if (j == n) break;
  }
  return j;
}

// X = x[0 .. n-1] followed by x[1 .. j]: the signal continued with period
// n - 1 far enough that a run wrapping from the end into the start is seen
// whole.  When the whole input is level (j = n) the last of these would be
// x[n], beyond the input; 0.0 stands in for it.
void fill_extended_signal(const double *x, size_t n, size_t j,
                          double *X) noexcept {
  std::memcpy(X, x, n * sizeof(double));
  const size_t copied = j < n ? j : n - 1;
  std::memcpy(X + n, x + 1, copied * sizeof(double));
  if (j == n) X[2 * n - 1] = 0.0;
}

// A run is being left.  Leaving it against its direction of entry (or after
// an undetermined entry) makes its middle an extremum; leaving it along the
// direction of entry is a step and records nothing.
template <class Sink>
void leave_run(ScanState &st, double rn, size_t middle, size_t period,
               double tol, Sink &found) noexcept {
  if (rn < -tol) {
    if (st.direction != -1) found.maximum(middle, period);
    st.run_steps = 0;
  } else if (rn > tol) {
    if (st.direction != +1) found.minimum(middle, period);
    st.run_steps = 0;
  }
}

// A level step (|w| <= tol): the incoming step sets direction and anchor,
// the run grows by one, and the outgoing step may end the run.
template <class Sink>
void level_step(ScanState &st, size_t i, double dp, double rp, double rn,
                size_t period, double tol, Sink &found) noexcept {
  if (rp < -tol) {
    st.direction = -1;
    st.anchor = i;
  } else if (rp > tol) {
    st.direction = +1;
    st.anchor = i;
  } else if (dp == 0.0) {
    // An exactly flat step makes the direction unknown again.
    st.direction = 0;
    st.anchor = i;
  }
  const size_t half_run = st.run_steps / 2;
  ++st.run_steps;
  leave_run(st, rn, st.anchor + 1 + half_run, period, tol, found);
}

// Step i judges the candidate sample X[i + 1] from the step into it,
// dp = X[i + 1] - X[i], and the step out of it, dn = X[i + 2] - X[i + 1],
// both scaled by xi = X[i].
template <class Sink>
void judge_step(ScanState &st, double xi, double dp, double dn, size_t i,
                size_t period, double tol, Sink &found) noexcept {
  const double turn = dn * dp;
  const double square = xi * xi;
  const double w = turn / square;
  // The steps relative to xi are needed only where the step may turn, so
  // the slopes that most samples sit on cost one division, not three.
  const double scale = std::fabs(xi);

  if (w < -tol) {
    // A sharp turn: the candidate itself is the extremum.
    const double rp = dp / scale;
    const double rn = dn / scale;
    if (rp < -tol && rn > tol) {
      found.minimum(i + 1, period);
      st.direction = -1;
    } else if (rp > tol && rn < -tol) {
      found.maximum(i + 1, period);
      st.direction = +1;
    }
  } else if (w > tol || std::isnan(w)) {
    // A slope, or a step touching a NaN: nothing changes.
  } else {
    level_step(st, i, dp, dp / scale, dn / scale, period, tol, found);
  }
}

// The signal x[0 .. n-1] extended as by fill_extended_signal() with
// `copied` samples, read in place.
struct ExtendedSignal {
  const double *x;
  size_t n;
  size_t copied;

  double operator()(size_t i) const noexcept {
    if (i < n) return x[i];
    return i - n < copied ? x[i - n + 1] : 0.0;
  }
};

// The positions one stretch of steps [from, to) of the counting scan finds,
// and the direction it leaves with, for each direction it may be entered
// with (-1, 0, +1 at indices 0, 1, 2).  Only the direction carries what one
// step's count depends on to the next: run lengths and anchors only place
// the positions.
struct StretchCount {
  size_t found[3];
  int leaves[3];
};

StretchCount count_stretch(const ExtendedSignal &X, size_t from, size_t to,
                           size_t period, double tol) noexcept {
  ScanState st[3];
  PositionCount found[3];
  for (int e = 0; e < 3; ++e) st[e].direction = e - 1;
  double a = X(from), b = X(from + 1);
  size_t i = from;
  // The three scans side by side until they agree on the direction; from
  // there on they are one.
  for (; i < to && !(st[0].direction == st[1].direction &&
                     st[1].direction == st[2].direction);
       ++i) {
    const double c = X(i + 2);
    for (int e = 0; e < 3; ++e)
      judge_step(st[e], a, b - a, c - b, i, period, tol, found[e]);
    a = b;
    b = c;
  }
  const bool agreed = st[0].direction == st[1].direction &&
                      st[1].direction == st[2].direction;
  PositionCount rest;
  for (; i < to; ++i) {
    const double c = X(i + 2);
    judge_step(st[0], a, b - a, c - b, i, period, tol, rest);
    a = b;
    b = c;
  }
  StretchCount out;
  for (int e = 0; e < 3; ++e) {
    out.found[e] = found[e].count + rest.count;
    out.leaves[e] = agreed ? st[0].direction : st[e].direction;
  }
  return out;
}

// The sorted concatenation of both lists, handed over to the caller.
MaxMinList assemble(const PositionLists &lists) noexcept {
  const size_t total = lists.maxima_count + lists.minima_count;
  if (total == 0) return {nullptr, 0};
  int *positions = ondo::heap_alloc<int>(total).release();
  if (!positions) return {nullptr, 0};
  std::memcpy(positions, lists.maxima, lists.maxima_count * sizeof(int));
  std::memcpy(positions + lists.maxima_count, lists.minima,
              lists.minima_count * sizeof(int));
  std::qsort(positions, total, sizeof(int), ondo::compare_positions);
  return {positions, static_cast<int>(total)};
}

}  // namespace

namespace ondo {

MaxMinList find_extrema(const double *x, unsigned int n, double tol) noexcept {
  if (!x || n < 2) return {nullptr, 0};
  // Positions and their count are signed 32-bit, and the extended length
  // n + j must stay a 32-bit count.
  if (n > static_cast<unsigned int>(INT_MAX)) return {nullptr, 0};

  HeapArray<int> maxima = heap_alloc<int>(n);
  HeapArray<int> minima = heap_alloc<int>(n);
  HeapArray<double> start_diffs = heap_alloc<double>(n - 1);
  if (!maxima || !minima || !start_diffs) return {nullptr, 0};

  fill_differences(x, n, start_diffs.get());
  const double *d = start_diffs.get();
  const size_t j = start_offset(x, n, [d](size_t i) { return d[i]; }, tol);
  start_diffs.reset();

  const size_t m = static_cast<size_t>(n) + j;
  HeapArray<double> X = heap_alloc<double>(m);
  HeapArray<double> E = heap_alloc<double>(m);
  if (!X || !E) return {nullptr, 0};
  fill_extended_signal(x, n, j, X.get());
  fill_differences(X.get(), m, E.get());

  // n - 1 steps, from sample j - 1 to the copy of sample j.
  const size_t period = n - 1;
  PositionLists lists = {maxima.get(), 0, minima.get(), 0};
  ScanState st;
  for (size_t i = j - 1; i + 3 <= m; ++i)
    judge_step(st, X[i], E[i], E[i + 1], i, period, tol, lists);
  // A run still open at the end records nothing.
  return assemble(lists);
}

int find_extrema_count(const double *x, unsigned int n, double tol) noexcept {
  if (n < 2 || n > static_cast<unsigned int>(INT_MAX)) return 0;
  const size_t j = start_offset(
      x, n, [x](size_t i) { return x[i + 1] - x[i]; }, tol);
  const size_t m = static_cast<size_t>(n) + j;
  // The extended signal of fill_extended_signal(), read in place.
  const size_t copied = j < n ? j : n - 1;
  const ExtendedSignal X{x, n, copied};
  // The scan's steps i = j - 1 .. m - 3, n - 1 of them, in stretches side
  // by side.
  const size_t steps = m - j - 1;
  StretchCount parts[ondo::kMaxPieces];
  const size_t pieces = ondo::for_each_piece(steps, [&](size_t p, size_t a, size_t b) {
    parts[p] = count_stretch(X, j - 1 + a, j - 1 + b, n - 1, tol);
  });
  // The scan enters the first stretch with the direction undetermined.
  int direction = 0;
  size_t found = 0;
  for (size_t p = 0; p < pieces; ++p) {
    found += parts[p].found[direction + 1];
    direction = parts[p].leaves[direction + 1];
  }
  return static_cast<int>(found);
}

// Compares, never subtracts: a difference of two ints can overflow.
int compare_positions(const void *a, const void *b) noexcept {
  const int lhs = *static_cast<const int *>(a);
  const int rhs = *static_cast<const int *>(b);
  if (lhs > rhs) return 1;
  if (lhs < rhs) return -1;
  return 0;
}

}  // namespace ondo
