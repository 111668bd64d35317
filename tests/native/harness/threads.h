// Sets OpenMP's thread count for a scope (a no-op without OpenMP).
#ifndef ONDO_TEST_THREADS_H
#define ONDO_TEST_THREADS_H

#ifdef _OPENMP
#include <omp.h>
#endif

namespace test_threads {

class Count {
 public:
  explicit Count(int threads) {
#ifdef _OPENMP
    saved_ = omp_get_max_threads();
    omp_set_num_threads(threads);
#else
    (void)threads;
#endif
  }
  ~Count() {
#ifdef _OPENMP
    omp_set_num_threads(saved_);
#endif
  }
  Count(const Count &) = delete;
  Count &operator=(const Count &) = delete;

 private:
  int saved_ = 1;
};

}  // namespace test_threads

#endif
