// How every routine that decomposes for R runs: the decomposition, with all
// its C++ objects (the working copy, the observer, the backend), runs in a
// noexcept function that returns before anything can raise an R error; the
// chain it leaves is then released and the run's stop raised, or laid out
// as R's result while held under R_UnwindProtect, so that an R error on the
// way still releases it.  R's long jumps never cross a frame that owns
// something.
#ifndef ONDO_HOST_RUN_H
#define ONDO_HOST_RUN_H

#include <Rinternals.h>

#include <cstddef>
#include <cstring>

#include "fif/driver.h"
#include "fif/imf_chain.h"
#include "util/heap.h"
#include "util/memory_limit.h"

namespace ondo {

// What a run leaves: the chain, and whether it stopped early because the
// user interrupted or because memory ran out (then the chain is partial).
struct Outcome {
  Decomposition decomposition;
  bool interrupted;
  bool no_memory;
};

// decompose(work) on a private copy `work` of samples[0..count-1], which
// the decomposition may overwrite; no_memory when the copy cannot be made.
template <class Decompose>
Outcome on_private_copy(const double *samples, std::size_t count,
                        const Decompose &decompose) noexcept {
  Outcome out{};
  HeapArray<double> work = heap_alloc<double>(count);
  out.no_memory = !work;
  if (!work) return out;
  std::memcpy(work.get(), samples, count * sizeof(double));
  out.decomposition = decompose(work.get());
  return out;
}

// run(), ending as a run whose copy could not be made (no_memory) when an
// allocation of the library was refused while it ran: the driver then ends
// quietly with the IMFs it has, which is not the decomposition asked for.
template <class Run>
Outcome failing_on_refusal(const Run &run) noexcept {
  const unsigned long before = refused_allocations();
  Outcome out = run();
  if (refused_allocations() != before) out.no_memory = true;
  return out;
}

// run(observer), with `interrupted` taken from the observer (an
// InterruptObserver) once it returns.
template <class Watcher, class Run>
Outcome watched_by(Watcher &observer, const Run &run) noexcept {
  Outcome out = run(observer);
  out.interrupted = observer.interrupted();
  return out;
}

// A layout of the chain as R's result: builds it from the first nimf
// records at head, and when fewer than nimf of them hold values, returns
// R_NilValue with *filled set to how many do.  It may release the values
// it has copied, or the whole chain.
using LayoutBuild = SEXP (*)(void *layout, ImfNode &head, int nimf,
                             int *filled);

// Lays out the chain with build(layout, ...), the IMF count being `count`,
// or 0 when that is below 1 or the head holds no values.  Takes over the
// chain and releases it on every path, also when R unwinds (then R's error
// goes on), which is what unwind_token is for: a protected
// R_MakeUnwindCont() made before the chain existed.  Raises "FIF output
// list shorter than nimf (k=...)" when the chain falls short.
SEXP lay_out_chain(LayoutBuild build, void *layout, ImfNode head, int count,
                   SEXP unwind_token);

// Raises R's interrupt when `interrupted`, else the error `no_memory`.
// Call it with nothing left to release.
[[noreturn]] void raise_stop(bool interrupted, const char *no_memory);

// The whole protocol: run() (noexcept, returning an Outcome), then, when it
// stopped early, the chain released and the stop raised (`no_memory` the
// message for memory), else lay_out(head, count, unwind_token), which lays
// the chain out with lay_out_chain.
template <class Run, class LayOut>
SEXP run_for_r(const Run &run, const LayOut &lay_out, const char *no_memory) {
  SEXP unwind_token = Rf_protect(R_MakeUnwindCont());
  Outcome out = run();
  if (out.interrupted || out.no_memory) {
    release_chain(out.decomposition.head);
    Rf_unprotect(1);
    raise_stop(out.interrupted, no_memory);
  }
  SEXP result =
      lay_out(out.decomposition.head, out.decomposition.count, unwind_token);
  Rf_unprotect(1);
  return result;
}

}  // namespace ondo

#endif
