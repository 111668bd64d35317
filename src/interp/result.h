// Result arrays of the interpolation utilities: counts and allocation.
#ifndef ONDO_INTERP_RESULT_H
#define ONDO_INTERP_RESULT_H

#include <cstddef>
#include <cstdlib>

#include "util/heap.h"

namespace ondo {

// Entries of a rows x cols matrix; a dimension of zero or less leaves the
// matrix empty.  Taken in size_t so that no product can wrap.
inline std::size_t matrix_count(int rows, int cols) noexcept {
  if (rows <= 0 || cols <= 0) return 0;
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
}

// A new C-heap array of `count` doubles for the caller, or null when it
// cannot be allocated.  An empty result still gets a (one-byte) block, so
// that null always means failure.
inline double *new_result(std::size_t count) noexcept {
  if (count == 0) return static_cast<double *>(std::malloc(1));
  const std::size_t bytes = byte_count<double>(count);
  return bytes ? static_cast<double *>(std::malloc(bytes)) : nullptr;
}

}  // namespace ondo

#endif
