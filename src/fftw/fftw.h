// Fast Fourier transforms through FFTW3, with a cache of plans so that a
// decomposition plans each transform once and reuses it for every IMF of
// the same working length.  Arrays come from the C heap like every other
// array of the library: a plan is kept for each alignment FFTW tells apart,
// so any array will do.
//
// Conventions, as everywhere in the library: a complex value is a (real,
// imaginary) pair of doubles; forward transforms use e^(-2πi·k·s/n), inverse
// ones e^(+2πi·k·s/n); no transform divides by n.  The half spectrum of a
// real sequence of length n holds the frequencies 0 .. n/2, i.e.
// half_spectrum_length(n) complex values; the others follow by symmetry
// (X[n - k] is the conjugate of X[k]).
#ifndef ONDO_FFTW_FFTW_H
#define ONDO_FFTW_FFTW_H

#include <cstddef>

namespace ondo {

// Complex values in the half spectrum of a real sequence of length n.
constexpr std::size_t half_spectrum_length(int n) noexcept {
  return static_cast<std::size_t>(n) / 2 + 1;
}

enum class Direction { kForward, kInverse };

// Plans made on first use and kept until the owner goes: one owner per
// decomposition.  Planning is serialised over the whole process (FFTW's
// planner is not thread-safe); executing a plan is not, so owners on
// different threads work side by side.  Long transforms are planned as a
// fixed number of jobs, run on as many threads as the library's thread
// policy allows; short ones run on the calling thread.  Either way a
// transform gives the same bits at any thread count.
//
// Each transform returns false, having written nothing, when n < 1 or FFTW
// cannot make the plan.  Input and output may be the same array (in place);
// an in-place real transform needs 2 * half_spectrum_length(n) doubles.
class FftPlans {
 public:
  FftPlans() noexcept = default;
  ~FftPlans();
  FftPlans(const FftPlans &) = delete;
  FftPlans &operator=(const FftPlans &) = delete;

  // half[k] = Σ_s x[s] e^(-2πi·k·s/n), k = 0 .. n/2.  Out of place, x is
  // left as it was.
  bool real_forward(int n, double *x, double *half) noexcept;

  // x[s] = Σ_k X[k] e^(+2πi·k·s/n) over the whole Hermitian spectrum whose
  // half is `half` (the imaginary parts of X[0] and, for even n, X[n/2] are
  // ignored).  `half` is overwritten.
  bool real_inverse(int n, double *half, double *x) noexcept;

  // x[s] = (1/n) Σ_k X[k] e^(+2πi·k·s/n): the inverse transform, divided
  // by n, of the spectrum X of a real sequence given by its Hartley
  // coefficients h[k] = Re X[k] - Im X[k], k = 0 .. n-1.  It runs on the
  // forward plan of the length (the Hartley transform is its own inverse up
  // to n), so one plan per length serves both directions, and a plan of a
  // long length takes about as much memory as its data.  `h` holds
  // 2 * half_spectrum_length(n) doubles and is overwritten; x, n doubles,
  // is another array.
  bool samples_from_hartley(int n, double *h, double *x) noexcept;

  // Destroys the plans of every length but n (a decomposition's working
  // length only grows, so they would not be used again).
  void release_other_lengths(int n) noexcept;

  // out[k] = Σ_s in[s] e^(∓2πi·k·s/n), n complex values each, the sign
  // negative forward.  Out of place, `in` is left as it was.
  bool complex_transform(int n, Direction direction, double *in,
                         double *out) noexcept;

 private:
  enum class Kind { kRealForward, kRealInverse, kComplexForward,
                    kComplexInverse };
  struct Entry {
    void *plan = nullptr;  // an fftw_plan
    Kind kind = Kind::kRealForward;
    int n = 0;
    bool in_place = false;
    int in_alignment = 0;
    int out_alignment = 0;
  };
  static constexpr int kSlots = 8;

  void *plan_for(Kind kind, int n, double *in, double *out) noexcept;

  Entry entries_[kSlots];
  int next_slot_ = 0;  // the slot to fill, or to evict, next
};

}  // namespace ondo

#endif
