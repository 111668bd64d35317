// The one copy of the core.  The decomposition, the thread policy, the
// block caches and the R host live in ONDO alone, with all the state they
// keep for the process (the worker threads, the call's thread budget, the
// fork handlers, the thread's block cache).  ondo_r reaches them through
// this table of functions, which ONDO registers with R_RegisterCCallable
// when it is loaded (publish.cpp) and ondo_r fetches when it is loaded
// (forward.cpp, which defines each function below as a call through it).
// A function of the core that ondo_r calls is one more line in the list.
#ifndef ONDO_LINK_CORE_H
#define ONDO_LINK_CORE_H

#include <Rinternals.h>

#include <cstddef>

#include "extrema/maxmins.h"
#include "extrema/turns.h"
#include "fif/backend.h"
#include "fif/driver.h"
#include "fif/driver_steps.h"
#include "fif/exact_backend.h"
#include "fif/filter_step.h"
#include "fif/imf_chain.h"
#include "host/interrupt.h"
#include "host/result.h"
#include "host/run.h"
#include "host/signal.h"
#include "util/block_cache.h"
#include "util/heap.h"
#include "util/memory_limit.h"
#include "util/pages.h"
#include "util/parallel.h"
#include "util/thread_pool.h"

namespace ondo {

// X(result, name, (parameters), (arguments), noexcept or nothing) for each
// free function of the core.
#define ONDO_CORE_FUNCTIONS(X)                                                  \
  X(void, run_tasks,                                                            \
    (int count, int threads, TaskFunction task, const void *context,            \
     WaitFunction wait, const void *wait_context),                              \
    (count, threads, task, context, wait, wait_context), noexcept)              \
  X(bool, on_calling_thread, (), (), noexcept)                                  \
  X(int, max_threads, (), (), noexcept)                                         \
  X(int, threads_for, (std::size_t terms), (terms), noexcept)                   \
  X(int, set_thread_budget, (int most), (most), noexcept)                       \
  X(int, threads_for_call,                                                      \
    (int asked, bool explicit_request, bool yield_to_load),                     \
    (asked, explicit_request, yield_to_load), noexcept)                         \
  X(int, default_threads, (), (), noexcept)                                     \
  X(int, side_by_side_threads, (int longest), (longest), noexcept)              \
  X(void, copy_spread, (const double *from, std::size_t n, double *to),        \
    (from, n, to), noexcept)                                                    \
  X(void, release_block, (void *p), (p), noexcept)                              \
  X(void *, fresh_block, (std::size_t bytes, bool zeroed), (bytes, zeroed),     \
    noexcept)                                                                   \
  X(void *, take_cached_block, (std::size_t & bytes), (bytes), noexcept)        \
  X(std::size_t, usable_bytes, (void *p), (p), noexcept)                        \
  X(void, return_free_heap_pages, (), (), noexcept)                             \
  X(MemoryRoom, memory_room, (), (), noexcept)                                  \
  X(bool, can_allocate, (std::size_t bytes), (bytes), noexcept)                 \
  X(void, note_refused_allocation, (), (), noexcept)                            \
  X(unsigned long, refused_allocations, (), (), noexcept)                       \
  X(Decomposition, extract_imfs,                                                \
    (const SignalSet &set, const Options &options, SpectralBackend &backend,    \
     Observer *observer, const ExtremumPolicy &policy),                         \
    (set, options, backend, observer, policy), noexcept)                        \
  X(int, find_extrema_count, (const double *x, unsigned int n, double tol),     \
    (x, n, tol), noexcept)                                                      \
  X(bool, turns_at_most, (const double *v, int n, int limit), (v, n, limit),    \
    noexcept)                                                                   \
  X(double *, imf_mask, (double L, int &mask_len), (L, mask_len), noexcept)    \
  X(HeapArray<double>, placed_mask, (const double *mask, int mask_len, int N),  \
    (mask, mask_len, N), noexcept)                                              \
  X(SpectralFloor, spectral_floor, (const double *S, int last), (S, last),      \
    noexcept)                                                                   \
  X(void, transfer_from_spectrum,                                               \
    (double *S, std::size_t count, double floor_value), (S, count, floor_value),\
    noexcept)                                                                   \
  X(void, release_chain, (ImfNode & head), (head), noexcept)                    \
  X(SEXP, lay_out_chain,                                                        \
    (LayoutBuild build, void *layout, ImfNode head, int count,                  \
     SEXP unwind_token),                                                        \
    (build, layout, head, count, unwind_token), )                               \
  X(ImfNode *, move_records_into,                                               \
    (double *out, ImfNode &head, int count, std::size_t rows, int channels,     \
     int stride, const double **columns),                                       \
    (out, head, count, rows, channels, stride, columns), )                      \
  X(SEXP, imf_list_with_details,                                                \
    (SEXP imfs, SEXP residual, const ImfNode *head, int nimf),                  \
    (imfs, residual, head, nimf), )                                             \
  X(void, name_imfs, (SEXP imfs, int nimf, int along, int dimensions),          \
    (imfs, nimf, along, dimensions), )                                          \
  X(SEXP, named_list,                                                           \
    (int count, const char *const names[], const SEXP values[]),                \
    (count, names, values), )                                                   \
  X(void, set_names, (SEXP x, int count, const char *const names[]),            \
    (x, count, names), )                                                        \
  X(int, signal_length, (SEXP x, const char *what), (x, what), )

// The table: the functions above, then the member functions of the core's
// classes that ondo_r's objects call, each as a function of the object.
struct CoreFunctions {
  int version;
#define ONDO_CORE_FIELD(result, name, parameters, arguments, exceptions)     \
  result(*name) parameters;
  ONDO_CORE_FUNCTIONS(ONDO_CORE_FIELD)
#undef ONDO_CORE_FIELD
  void (*raise_stop)(bool interrupted, const char *no_memory);
  BlockCache *(*make_active_block_cache)(BlockCache *cache);
  void (*free_block_cache)(BlockCache *cache);
  bool (*interrupt_keep_going)(InterruptObserver *observer);
  bool (*exact_prepare)(ExactBackend *backend, HeapArray<double> placed_mask,
                        int N, const FilterControls &controls,
                        Transfer &transfer);
  FilterStep (*exact_apply)(ExactBackend *backend, Transfer &transfer,
                            ChannelBlocks &signals,
                            const FilterControls &controls,
                            ChannelBlocks &filtered);
  bool (*exact_power_spectrum)(ExactBackend *backend, const double *x, int n,
                               double *power);
};

// Bumped whenever the table changes, so that libraries of two builds are
// never mixed.
constexpr int kCoreFunctionsVersion = 3;

// The name the table is registered under, with the package's.
constexpr const char *kCorePackage = "ONDO";
constexpr const char *kCoreCallable = "ondo_core_functions";

// The registered callable: the table.
using CoreFunctionsGetter = const CoreFunctions *(*)();

}  // namespace ondo

#endif
