// The mask builder, for the library's own callers, and the prefilter table
// the driver resamples with it.
#ifndef ONDO_MASK_MASK_H
#define ONDO_MASK_MASK_H

#include "mask/prefilter_table.h"

namespace ondo {

// Resamples the symmetric `table` of table_len values into a mask of
// half-length `half_length`: an odd number of values, written to *out_len,
// centre in the middle.  Masks longer than the table are interpolated and
// scaled to unit L1 norm unless already within `tolerance` of it.  A new
// C-heap array, or null for an unusable argument or a failed allocation.
double *get_mask(const double *table, int table_len, double half_length,
                 int *out_len, double tolerance) noexcept;

}  // namespace ondo

#endif
