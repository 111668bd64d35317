// The threads a routine called from R without a threads argument uses: the
// ones the session asked for with options(ondo.threads = k), else the
// default count, which gives way to other programs' load unless
// options(ondo.yield_to_load = FALSE) (util/parallel.h).
#ifndef ONDO_HOST_THREADS_H
#define ONDO_HOST_THREADS_H

namespace ondo {

// Reads R's options: call it on R's thread, before the work, with nothing
// owned yet (R may raise an error when out of memory).  An option
// that is not a whole number >= 1 (or TRUE/FALSE) counts as not set.
int threads_from_options();

}  // namespace ondo

#endif
