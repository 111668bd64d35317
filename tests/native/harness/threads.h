// Sets the library's default thread count for a scope.
#ifndef ONDO_TEST_THREADS_H
#define ONDO_TEST_THREADS_H

#include "util/parallel.h"

namespace test_threads {

class Count {
 public:
  explicit Count(int threads) : saved_(ondo::default_threads()) {
    ondo::set_default_threads(threads);
  }
  ~Count() { ondo::set_default_threads(saved_); }
  Count(const Count &) = delete;
  Count &operator=(const Count &) = delete;

 private:
  int saved_;
};

}  // namespace test_threads

#endif
