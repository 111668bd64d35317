// A set of signals decomposed side by side, one signal per thread, each
// decomposition on its own thread alone.
//
// Only the calling thread touches R: it reads the signals' addresses and
// lengths before the parallel region, checks for Ctrl-C while the others
// work, and builds the results after the region.  Every object with a
// destructor lives in decompose_side_by_side(), which calls no R function
// that can raise an error; the chains it leaves are released on every path
// after it.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "fif/imf_chain.h"
#include "host/interrupt.h"
#include "rapi/record_window.h"
#include "rapi/controls.h"
#include "rapi/engines.h"
#include "rapi/routines.h"
#include "util/heap.h"
#include "util/parallel.h"

namespace ondo {
namespace {

// One signal of the set: its samples (read only, in R's memory), its
// record window and, once decomposed, its chain.  Trivially destructible:
// it lives in R_alloc'ed memory.
struct Job {
  const double *samples;
  int n;
  RecordWindow record;
  Decomposition result;
  bool no_memory;  // the private copy of the samples could not be allocated
};

// Stops every decomposition of the set once `stop` is set.  The calling
// thread's observer also asks R about Ctrl-C, through `interrupt`, and sets
// `stop` when the user has pressed it.
class SetObserver final : public Observer {
 public:
  SetObserver(std::atomic<bool> &stop, InterruptObserver *interrupt) noexcept
      : stop_(stop), interrupt_(interrupt) {}
  bool keep_going() noexcept override {
    if (interrupt_ && !interrupt_->keep_going()) stop_.store(true);
    return !stop_.load();
  }
  void imf_done(const ImfDone &) noexcept override {}

 private:
  std::atomic<bool> &stop_;
  InterruptObserver *interrupt_;
};

// Decomposes a private copy of job's samples.
void decompose_job(Job &job, const Options &options, Engine engine,
                   Observer &observer) noexcept {
  HeapArray<double> work = heap_alloc<double>(static_cast<std::size_t>(job.n));
  job.no_memory = !work;
  if (!work) return;
  std::memcpy(work.get(), job.samples,
              static_cast<std::size_t>(job.n) * sizeof(double));
  Options own = options;
  keep_window(own, job.record, job.n);
  job.result = decompose_with_engine(work.get(), job.n, own, engine, observer);
}

// Decomposes every job, each on one thread, the threads (as many as the
// policy lets work side by side) taking the next job as they finish one.
// The calling thread asks R about Ctrl-C between its own jobs' steps and,
// once it has none left, while the other threads finish theirs.  Returns
// whether the user interrupted; then some jobs may hold partial chains or
// none.
bool decompose_side_by_side(Job *jobs, int count, const Options &options,
                            Engine engine) noexcept {
  std::atomic<bool> stop{false};
  InterruptOnly interrupt;
  SetObserver calling_observer(stop, &interrupt);
  SetObserver worker_observer(stop, nullptr);
  int longest = 0;
  for (int i = 0; i < count; ++i) longest = std::max(longest, jobs[i].n);
  for_each_task(count, side_by_side_threads(longest), [&](int i) {
    if (stop.load()) return;
    decompose_job(jobs[i], options, engine,
                  on_calling_thread() ? calling_observer : worker_observer);
  }, [&calling_observer] { calling_observer.keep_going(); });
  return interrupt.interrupted();
}

void release_jobs(Job *jobs, int from, int count) noexcept {
  for (int i = from; i < count; ++i) release_chain(jobs[i].result.head);
}

struct Conversion {
  Job *jobs;
  int count;
  int converted;  // jobs whose chain has been handed over
  SEXP results;
  SEXP unwind_token;
};

// Runs under R_UnwindProtect: each chain becomes R's list, and is released
// by chain_to_record_window whatever happens.
SEXP convert_jobs(void *data) {
  Conversion &c = *static_cast<Conversion *>(data);
  while (c.converted < c.count) {
    Job &job = c.jobs[c.converted++];
    SET_VECTOR_ELT(c.results, c.converted - 1,
                   chain_to_record_window(job.samples, job.n, job.record,
                                          job.result.head, job.result.count,
                                          c.unwind_token));
  }
  return c.results;
}

// Called after convert_jobs, whether it returned or R unwound it.
void release_unconverted(void *data, Rboolean /*jump*/) {
  Conversion &c = *static_cast<Conversion *>(data);
  release_jobs(c.jobs, c.converted, c.count);
}

// The first job whose copy could not be allocated, or null.
const Job *job_without_memory(const Job *jobs, int count) noexcept {
  for (int i = 0; i < count; ++i)
    if (jobs[i].no_memory) return &jobs[i];
  return nullptr;
}

// The jobs of the list `signals`, each a double vector of 2 to INT_MAX
// samples, with their record windows from the list `windows` (one
// c(first, length) per signal); an R error otherwise.  Zeroed results; R
// frees the memory.
Job *jobs_of(SEXP signals, SEXP windows) {
  if (!Rf_isNewList(signals) || XLENGTH(signals) > INT_MAX)
    Rf_error("ONDO: signals must be a list of double vectors");
  if (!Rf_isNewList(windows) || XLENGTH(windows) != XLENGTH(signals))
    Rf_error("ONDO: windows must be a list of one window per signal");
  const int count = static_cast<int>(XLENGTH(signals));
  Job *jobs = reinterpret_cast<Job *>(R_alloc(std::max(count, 1), sizeof(Job)));
  for (int i = 0; i < count; ++i) {
    SEXP x = VECTOR_ELT(signals, i);
    if (!Rf_isReal(x) || XLENGTH(x) < 2 || XLENGTH(x) > INT_MAX)
      Rf_error("ONDO: signal %d must be a double vector of 2 to 2^31 - 1 "
               "samples", i + 1);
    const int n = static_cast<int>(XLENGTH(x));
    jobs[i] = Job{REAL(x), n,
                  record_window_from(VECTOR_ELT(windows, i), n, "each window"),
                  Decomposition{}, false};
  }
  return jobs;
}

}  // namespace
}  // namespace ondo

extern "C" SEXP ondo_decompose_set(SEXP signals, SEXP controls,
                                   SEXP windows) {
  const ondo::Options options = ondo::options_from(controls);
  const ondo::Engine engine = ondo::engine_from(controls);
  ondo::Job *jobs = ondo::jobs_of(signals, windows);
  const int count = static_cast<int>(XLENGTH(signals));
  SEXP results = Rf_protect(Rf_allocVector(VECSXP, count));
  SEXP unwind_token = Rf_protect(R_MakeUnwindCont());
  SEXP outer_token = Rf_protect(R_MakeUnwindCont());

  const bool interrupted = ondo::decompose_side_by_side(jobs, count, options, engine);
  const ondo::Job *failed = ondo::job_without_memory(jobs, count);
  if (interrupted || failed) {
    ondo::release_jobs(jobs, 0, count);
    Rf_unprotect(3);
    if (interrupted) ondo::raise_interrupt();
    Rf_error("ONDO: cannot allocate a copy of %d samples", failed->n);
  }
  ondo::Conversion conversion{jobs, count, 0, results, unwind_token};
  R_UnwindProtect(ondo::convert_jobs, &conversion, ondo::release_unconverted,
                  &conversion, outer_token);
  Rf_unprotect(3);
  return results;
}

extern "C" SEXP ondo_set_thread_budget(SEXP most) {
  if (!Rf_isInteger(most) || XLENGTH(most) != 1 || INTEGER(most)[0] == NA_INTEGER ||
      INTEGER(most)[0] < ondo::kNoBudget)
    Rf_error("ONDO: a thread budget must be one integer >= 0");
  return Rf_ScalarInteger(ondo::set_thread_budget(INTEGER(most)[0]));
}

extern "C" SEXP ondo_thread_policy(void) {
  SEXP policy = Rf_protect(Rf_allocVector(INTSXP, 2));
  INTEGER(policy)[0] = ondo::default_threads();
  INTEGER(policy)[1] = ondo::kOneSignalPerThreadBelow;
  SEXP names = Rf_protect(Rf_allocVector(STRSXP, 2));
  SET_STRING_ELT(names, 0, Rf_mkChar("threads"));
  SET_STRING_ELT(names, 1, Rf_mkChar("one_per_thread_below"));
  Rf_setAttrib(policy, R_NamesSymbol, names);
  Rf_unprotect(2);
  return policy;
}
