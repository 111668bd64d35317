// Direct-summation discrete Fourier transforms.  Every term forms its own
// angle from (f, s, n) and every product is rounded before it is added, so
// the results are reproducible bit for bit.  Each output keeps its own
// sequential sum, so spreading the outputs over threads changes no bit.
#include <cmath>
#include <cstddef>

#include "dft/dft.h"
#include "util/heap.h"
#include "util/parallel.h"
#include "util/platform.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The frequency index is multiplied by the constant first, then by the
// sample index, and the division by n comes last.
inline double angle(double signed_two_pi, int f, int s, int n) {
  return ((static_cast<double>(f) * signed_two_pi) * static_cast<double>(s)) /
         static_cast<double>(n);
}

inline std::size_t squared(int n) {
  return static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
}

// An exactly zero input is skipped: its product is a zero, and adding a zero
// leaves a sum that started at +0.0 unchanged (such a sum is never -0.0).
double real_forward_sum(const double *x, int n, int f) {
  double sum = 0.0;
  for (int s = 0; s < n; ++s) {
    if (x[s] == 0.0) continue;
    const double term = std::cos(angle(-kTwoPi, f, s, n)) * x[s];
    sum += term;
  }
  return sum;
}

void complex_forward_sum(const double *x, int n, int f, double *out) {
  double re = 0.0, im = 0.0;
  for (int s = 0; s < n; ++s) {
    double sn, cs;
    ondo::sine_and_cosine(angle(-kTwoPi, f, s, n), &sn, &cs);
    const double re_term = cs * x[s];
    const double im_term = sn * x[s];
    re += re_term;
    im += im_term;
  }
  out[0] = re;
  out[1] = im;
}

double inverse_sum(const double *X, int n, int s) {
  double sum = 0.0;
  for (int f = 0; f < n; ++f) {
    double sn, cs;
    ondo::sine_and_cosine(angle(kTwoPi, f, s, n), &sn, &cs);
    const double re_part = cs * X[2 * static_cast<std::size_t>(f)];
    const double im_part = sn * X[2 * static_cast<std::size_t>(f) + 1];
    sum += re_part - im_part;
  }
  return sum / static_cast<double>(n);
}

// Outputs computed between two questions to the observer: about 2^24
// terms, a fraction of a second.
int block_of_outputs(int n) {
  const int block = static_cast<int>((std::size_t{1} << 24) / static_cast<std::size_t>(n));
  return block < 1 ? 1 : block;
}

// out[f] for f = 0 .. n-1 by compute(f), spread over threads block by block;
// between blocks the observer, on the calling thread, may stop the work.
// Returns false when it did.
template <class Compute>
bool for_each_output(int n, ondo::Observer *observer, Compute compute) {
  const int block = block_of_outputs(n);
  const int threads = ondo::threads_for(squared(n));
  constexpr int kOutputsPerTask = 4;
  for (int first = 0; first < n; first += block) {
    if (observer && !observer->keep_going()) return false;
    const int end = n - first < block ? n : first + block;
    const int tasks = (end - first + kOutputsPerTask - 1) / kOutputsPerTask;
    ondo::for_each_task(tasks, threads, [first, end, &compute](int t) {
      const int from = first + t * kOutputsPerTask;
      const int to = end - from < kOutputsPerTask ? end : from + kOutputsPerTask;
      for (int f = from; f < to; ++f) compute(f);
    });
  }
  return true;
}

}  // namespace

namespace ondo {

double *real_dft(const double *x, int n, Observer *observer) noexcept {
  if (!x || n <= 0) return nullptr;
  HeapArray<double> out = heap_zeroed<double>(n);
  if (!out) return nullptr;
  double *o = out.get();
  if (!for_each_output(n, observer,
                       [=](int f) { o[f] = real_forward_sum(x, n, f); }))
    return nullptr;
  return out.release();
}

double *forward_dft(const double *x, int n, Observer *observer) noexcept {
  if (!x || n <= 0) return nullptr;
  HeapArray<double> out = heap_zeroed<double>(2 * static_cast<std::size_t>(n));
  if (!out) return nullptr;
  double *o = out.get();
  if (!for_each_output(n, observer, [=](int f) {
        complex_forward_sum(x, n, f, o + 2 * static_cast<std::size_t>(f));
      }))
    return nullptr;
  return out.release();
}

double *inverse_dft(const double *X, int n, Observer *observer) noexcept {
  if (!X || n <= 0) return nullptr;
  HeapArray<double> out = heap_zeroed<double>(n);
  if (!out) return nullptr;
  double *o = out.get();
  if (!for_each_output(n, observer,
                       [=](int s) { o[s] = inverse_sum(X, n, s); }))
    return nullptr;
  return out.release();
}

}  // namespace ondo
