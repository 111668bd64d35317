// How many times the filtering step repeats a signal that is shorter than
// its mask.
#ifndef ONDO_FIF_WORKING_LENGTH_H
#define ONDO_FIF_WORKING_LENGTH_H

namespace ondo {

// Repetitions r of a signal of n samples (n >= 1) that make room for a mask
// of mask_len samples: 1 when the mask fits in the signal, otherwise an odd
// r >= 3 with n * r >= mask_len.  0 when n * r would not fit a signed 32-bit
// count.
int repetition_count(int n, int mask_len) noexcept;

}  // namespace ondo

#endif
