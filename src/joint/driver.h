// The decomposition of several channels together: every IMF is extracted
// from all channels with one mask and one power of its filter, so that IMF
// k of every channel is the same band.
#ifndef ONDO_JOINT_DRIVER_H
#define ONDO_JOINT_DRIVER_H

#include "fftw/fft_backend.h"
#include "fif/driver.h"
#include "fif/exact_backend.h"
#include "fif/options.h"

namespace ondo {

// Every backend filters a set of channels with one transfer function; the
// engines' joint decompositions use the ones of a single signal.
using ExactJointBackend = ExactBackend;
using FftJointBackend = FftBackend;

// Decomposes the channels x[c * n .. c * n + n - 1], c = 0 .. channels - 1
// (overwritten): decompose_set() with the mask rule `rule`.  With one
// channel, the chain decompose() gives.
Decomposition decompose_joint(double *x, int n, int channels,
                              const Options &options, SpectralBackend &backend,
                              Observer *observer,
                              JointRule rule = JointRule::kShortest) noexcept;

}  // namespace ondo

#endif
