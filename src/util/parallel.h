// The library's one thread policy.  Loops whose outputs are independent
// (each with its own sequential sum) may be spread over OpenMP threads; the
// count follows OpenMP's own settings (OMP_NUM_THREADS, OMP_THREAD_LIMIT),
// and small loops stay on the calling thread.  Without OpenMP everything
// runs on the calling thread.  Worker threads never call into R.
#ifndef ONDO_PARALLEL_H
#define ONDO_PARALLEL_H

#include <cstddef>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace ondo {

// Below this many terms (a term: one trigonometric or power evaluation with
// its products) a parallel region costs more than it saves.
constexpr std::size_t kMinTermsForThreads = 1u << 13;

inline int threads_for(std::size_t terms) noexcept {
#ifdef _OPENMP
  return terms < kMinTermsForThreads ? 1 : omp_get_max_threads();
#else
  (void)terms;
  return 1;
#endif
}

}  // namespace ondo

#endif
