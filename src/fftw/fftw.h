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

// The cosine transforms of a two-dimensional array, each along both axes:
// kEven (FFTW's REDFT10, the DCT-II) y[k] = 2 Σ_s x[s] cos(π(s + 1/2)k/n);
// kEvenInverse (REDFT01, the DCT-III) y[s] = x[0] + 2 Σ_{k>=1} x[k]
// cos(πk(s + 1/2)/n), which undoes kEven up to 2n; kWhole (REDFT00, the
// DCT-I, n >= 2) y[k] = x[0] + (-1)^k x[n-1] + 2 Σ_{s=1}^{n-2} x[s]
// cos(πsk/(n-1)), the spectrum of an even sequence of period 2(n - 1) given
// by its first n values.
enum class Cosine { kEven, kEvenInverse, kWhole };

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
  FftPlans() noexcept;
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

  // The two-dimensional transforms of an array of `slow` x `fast` values,
  // the fast index contiguous (a column-major matrix of `fast` rows and
  // `slow` columns).  Plans are kept by shape.  The half spectrum holds
  // slow x half_spectrum_length(fast) complex values, the fast frequency
  // contiguous; real_inverse_2d() overwrites it.  Out of place, and false
  // when slow * fast does not fit an int.
  bool real_forward_2d(int slow, int fast, double *x, double *half) noexcept;
  bool real_inverse_2d(int slow, int fast, double *half, double *x) noexcept;
  bool cosine_2d(Cosine kind, int slow, int fast, double *in,
                 double *out) noexcept;

  // Destroys the plans of every length but n (a decomposition's working
  // length only grows, so they would not be used again).
  void release_other_lengths(int n) noexcept;

  // out[k] = Σ_s in[s] e^(∓2πi·k·s/n), n complex values each, the sign
  // negative forward.  Out of place, `in` is left as it was.
  bool complex_transform(int n, Direction direction, double *in,
                         double *out) noexcept;

 private:
  enum class Kind { kRealForward, kRealInverse, kComplexForward,
                    kComplexInverse, kRealForward2d, kRealInverse2d,
                    kCosineEven2d, kCosineEvenInverse2d, kCosineWhole2d };
  struct Entry {
    void *plan = nullptr;  // an fftw_plan
    Kind kind = Kind::kRealForward;
    int n = 0;
    int fast = 0;  // two-dimensional plans: n is the slow length
    bool in_place = false;
    int in_alignment = 0;
    int out_alignment = 0;
  };
  static constexpr int kSlots = 8;

  void *plan_for(Kind kind, int n, double *in, double *out,
                 int fast = 0) noexcept;
  // One of the real transforms (a forward or inverse kind, one- or
  // two-dimensional) on its cached plan.
  bool real_transform(Kind kind, int n, int fast, double *in,
                      double *out) noexcept;

  Entry entries_[kSlots];
  int next_slot_ = 0;  // the slot to fill, or to evict, next
};

}  // namespace ondo

#endif
