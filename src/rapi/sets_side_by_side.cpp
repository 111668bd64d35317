// A set of signals decomposed side by side, one signal per thread, each
// decomposition on its own thread alone.
//
// Only the calling thread touches R: it reads the signals' addresses and
// lengths before the parallel region, checks for Ctrl-C while the others
// work, and builds the results after the region.  Every object with a
// destructor lives in run_side_by_side(), which calls no R function
// that can raise an error; the chains it leaves are released on every path
// after it.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>

#include "fif/imf_chain.h"
#include "host/interrupt.h"
#include "host/result.h"
#include "host/run.h"
#include "host/signal.h"
#include "rapi/controls.h"
#include "rapi/engines.h"
#include "rapi/record_window.h"
#include "rapi/routines.h"
#include "util/parallel.h"

namespace ondo {
namespace {

// One signal of the set: its samples (read only, in R's memory), its
// record window and, once decomposed, what the run left.  Trivially
// destructible: it lives in R_alloc'ed memory.
struct Job {
  const double *samples;
  int n;
  RecordWindow record;
  Outcome outcome;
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
void run_job(Job &job, const Options &options, Engine engine,
             Observer &observer) noexcept {
  const Options own =
      keeping_stretch(options, job.record.first, job.record.length, job.n);
  job.outcome = failing_on_refusal([&]() noexcept {
    return on_private_copy(job.samples, job.n, [&](double *work) {
      return extract_imfs_with_engine(SignalSet{work, job.n, 1}, own, engine,
                                      observer);
    });
  });
}

// Decomposes every job, each on one thread, the threads (as many as the
// policy lets work side by side) taking the next job as they finish one.
// The calling thread asks R about Ctrl-C between its own jobs' steps and,
// once it has none left, while the other threads finish theirs.  Returns
// whether the user interrupted; then some jobs may hold partial chains or
// none.
bool run_side_by_side(Job *jobs, int count, const Options &options,
                      Engine engine) noexcept {
  std::atomic<bool> stop{false};
  InterruptOnly interrupt;
  SetObserver calling_observer(stop, &interrupt);
  SetObserver worker_observer(stop, nullptr);
  int longest = 0;
  for (int i = 0; i < count; ++i) longest = std::max(longest, jobs[i].n);
  for_each_task(count, side_by_side_threads(longest), [&](int i) {
    if (stop.load()) return;
    run_job(jobs[i], options, engine,
            on_calling_thread() ? calling_observer : worker_observer);
  }, [&calling_observer] { calling_observer.keep_going(); });
  return interrupt.interrupted();
}

void release_jobs(Job *jobs, int from, int count) noexcept {
  for (int i = from; i < count; ++i)
    release_chain(jobs[i].outcome.decomposition.head);
}

// The jobs' chains on their way to R's results.
struct JobResults {
  Job *jobs;
  int count;
  int laid_out;  // jobs whose chain has been handed over
  SEXP results;
  SEXP unwind_token;
};

// Runs under R_UnwindProtect: each chain becomes R's list, and is released
// by chain_to_record_window whatever happens.
SEXP lay_out_jobs(void *data) {
  JobResults &r = *static_cast<JobResults *>(data);
  while (r.laid_out < r.count) {
    Job &job = r.jobs[r.laid_out++];
    const Decomposition &d = job.outcome.decomposition;
    SET_VECTOR_ELT(r.results, r.laid_out - 1,
                   chain_to_record_window(job.samples, job.n, job.record,
                                          d.head, d.count, r.unwind_token));
  }
  return r.results;
}

// Called after lay_out_jobs, whether it returned or R unwound it.
void release_not_laid_out(void *data, Rboolean /*jump*/) {
  JobResults &r = *static_cast<JobResults *>(data);
  release_jobs(r.jobs, r.laid_out, r.count);
}

// The first job that ran out of memory, or null.
const Job *job_without_memory(const Job *jobs, int count) noexcept {
  for (int i = 0; i < count; ++i)
    if (jobs[i].outcome.no_memory) return &jobs[i];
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
    char what[32];
    std::snprintf(what, sizeof what, "signal %d", i + 1);
    const int n = signal_length(x, what);
    jobs[i] = Job{REAL(x), n,
                  record_window_from(VECTOR_ELT(windows, i), n, "each window"),
                  Outcome{}};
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

  const bool interrupted = ondo::run_side_by_side(jobs, count, options, engine);
  const ondo::Job *failed = ondo::job_without_memory(jobs, count);
  if (interrupted || failed) {
    char no_memory[80] = "";
    if (failed)
      std::snprintf(no_memory, sizeof no_memory,
                    "ONDO: not enough memory to decompose %d samples", failed->n);
    ondo::release_jobs(jobs, 0, count);
    Rf_unprotect(3);
    ondo::raise_stop(interrupted, no_memory);
  }
  ondo::JobResults laying{jobs, count, 0, results, unwind_token};
  R_UnwindProtect(ondo::lay_out_jobs, &laying, ondo::release_not_laid_out,
                  &laying, outer_token);
  Rf_unprotect(3);
  return results;
}
