// The library's one thread policy.  Loops whose outputs are independent
// (each with its own sequential sum) may be spread over the library's
// threads (util/thread_pool.h), and small loops stay on the calling thread.
// Worker threads never call into R.
//
// How many threads: a call into the library sets its budget (ThreadBudget,
// the most threads it may use: what the R caller asked for, or the default),
// chosen once at the start of the call by threads_for_call().  A count the
// caller asked for is used as it is.  The default count is cut to the cores
// other programs leave free, but only where their load is load on this
// process's own processors: on cores that other programs keep busy a thread
// of ours runs only in turns (8 threads beside 4 busy processes on 8 cores
// took 10x as long as one thread when every parallel region waited for its
// slowest thread).  Without a budget (the library used from C with no call
// in progress) the count is the default: the processors this process may
// run on, no more than OMP_NUM_THREADS and OMP_THREAD_LIMIT say when they
// are set.
//
// A process forked while the library had threads (parallel::mclapply,
// future's multicore) inherits none of them; in such a child every loop
// stays on the calling thread.
#ifndef ONDO_UTIL_PARALLEL_H
#define ONDO_UTIL_PARALLEL_H

#include <algorithm>
#include <cstddef>

#include "util/thread_pool.h"

namespace ondo {

// Below this many terms (a term: one trigonometric or power evaluation with
// its products) a parallel region costs more than it saves.
constexpr std::size_t kMinTermsForThreads = 1u << 13;

// Sets of signals in one process.  Whole signals side by side, one per
// thread, each decomposition on its one thread, beat one signal after
// another with the threads inside each at every length measured (bench/sets:
// 1.4x at 2^14 samples, 16x at 2^18), but every decomposition in flight holds
// its own working memory (about 500 bytes per sample at 10^6 samples with
// the FFT engine).  So the signals in flight at once hold at most
// kSamplesInFlight samples together, and a signal too long to share that
// budget with a second one is decomposed alone, with the threads inside it.
constexpr int kSamplesInFlight = 1 << 23;
constexpr int kOneSignalPerThreadBelow = kSamplesInFlight / 2;

// A cheap step (a few multiplications and additions on one element, as in
// the FFT engine's pointwise loops) is about this fraction of a term, so
// pointwise loops of two chunks and more are spread.  With 16, the
// half-spectrum loops of 10^5 samples stayed on one thread, and fif() took
// 0.20 s there instead of 0.14 s (8 cores).
constexpr std::size_t kCheapStepsPerTerm = 4;

// Long pointwise loops hand their elements out in chunks of this many, so
// that a thread the system pauses holds up no more than one chunk.
constexpr int kPointwiseChunk = 1 << 14;

// The threads to use for a loop of about `terms` terms.
int threads_for(std::size_t terms) noexcept;

// The threads the policy allows at most: 1 in a forked child or inside a
// task (a decomposition that runs on a thread of its own), else the call's
// budget, or without a budget the default.
int max_threads() noexcept;

// The budget of the call in progress: at most `most` threads; kNoBudget
// ends the budget.  Returns the budget it replaces, for set_thread_budget()
// to put back.  Only the calling thread sets budgets.
constexpr int kNoBudget = 0;
int set_thread_budget(int most) noexcept;

// The budget for a call: `asked` (>= 1) as it is when the caller asked for
// it explicitly; else `asked` cut to the cores no other program is using,
// when `yield_to_load` and other programs' load can be told to fall on this
// process's processors (it may run on every online one; a process confined
// to some, by a scheduler's cpuset or an affinity, is left its own).  At
// least 1.
int threads_for_call(int asked, bool explicit_request, bool yield_to_load) noexcept;

// The default number of threads (see above), and a way to change it; n < 1
// goes back to the processors and the environment.
int default_threads() noexcept;
void set_default_threads(int n) noexcept;

// Sets a budget for the life of the object, and puts the previous one back.
class ThreadBudget {
 public:
  explicit ThreadBudget(int most) noexcept : previous_(set_thread_budget(most)) {}
  ~ThreadBudget() { set_thread_budget(previous_); }
  ThreadBudget(const ThreadBudget &) = delete;
  ThreadBudget &operator=(const ThreadBudget &) = delete;

 private:
  int previous_;
};

// The threads to decompose side by side signals of at most `longest`
// samples: as many as the policy allows, fewer when their samples would
// exceed kSamplesInFlight; at least 1.
int side_by_side_threads(int longest) noexcept;

// Calls task(i) for i = 0 .. count-1, each once, on at most `threads`
// threads, the calling thread among them (see util/thread_pool.h).
template <class Task>
void for_each_task(int count, int threads, const Task &task) noexcept {
  run_tasks(count, threads, [](const void *context, int i) {
    (*static_cast<const Task *>(context))(i);
  }, &task);
}

// As above; while the calling thread waits for tasks that other threads
// hold, it calls while_waiting() every few milliseconds.
template <class Task, class Wait>
void for_each_task(int count, int threads, const Task &task,
                   const Wait &while_waiting) noexcept {
  run_tasks(count, threads, [](const void *context, int i) {
    (*static_cast<const Task *>(context))(i);
  }, &task, [](const void *context) {
    (*static_cast<const Wait *>(context))();
  }, &while_waiting);
}

// Calls body(from, to) on the stretches [from, to) of `size` elements (the
// last may be shorter) that together cover [0, n), on the policy's threads
// when n is long enough for them to pay.  For loops whose elements are
// independent of one another, so that which thread runs a stretch changes
// no bit.  A thread the system pauses holds up no more than its stretch.
template <class Body>
void for_each_stretch(std::size_t n, const Body &body,
                      std::size_t size = kPointwiseChunk) noexcept {
  const std::size_t count = (n + size - 1) / size;
  for_each_task(static_cast<int>(count), threads_for(n / kCheapStepsPerTerm),
                [&body, n, size](int s) {
    const std::size_t from = static_cast<std::size_t>(s) * size;
    body(from, std::min(n, from + size));
  });
}

// Loops that keep a result per stretch on the stack split n elements into
// at most kMaxPieces stretches of piece_size(n), each still long enough to
// be worth a thread.
constexpr std::size_t kMaxPieces = 64;
inline std::size_t piece_size(std::size_t n) noexcept {
  return std::max<std::size_t>(kPointwiseChunk, (n + kMaxPieces - 1) / kMaxPieces);
}

// Calls body(p, from, to) on the pieces p = 0, 1, ... of piece_size(n)
// that cover [0, n), side by side as for_each_stretch() spreads them, and
// returns how many pieces there are (at most kMaxPieces).  The pieces
// depend on n alone, so results kept per piece and combined in order are
// the same bits on any number of threads.
template <class Body>
std::size_t for_each_piece(std::size_t n, const Body &body) noexcept {
  const std::size_t piece = piece_size(n);
  for_each_stretch(n, [&body, piece](std::size_t a, std::size_t b) {
    body(a / piece, a, b);
  }, piece);
  return (n + piece - 1) / piece;
}

// For loops that keep some of the n elements of the pieces of
// for_each_piece() and place them one piece after another: count(from, to)
// gives how many of [from, to) a piece keeps, counted side by side, and
// starts[p] becomes the place of piece p's first (the kept elements of the
// pieces before it come first).  starts holds kMaxPieces + 1 values; the
// total is returned.
template <class Count>
std::size_t piece_starts(std::size_t n, const Count &count,
                         std::size_t *starts) noexcept {
  starts[0] = 0;
  const std::size_t pieces = for_each_piece(n, [&count, starts](std::size_t p, std::size_t a, std::size_t b) {
    starts[p + 1] = count(a, b);
  });
  for (std::size_t p = 0; p < pieces; ++p) starts[p + 1] += starts[p];
  return starts[pieces];
}

// to[i] = from[i] for i < n, spread as for_each_stretch() spreads.
void copy_spread(const double *from, std::size_t n, double *to) noexcept;

}  // namespace ondo

#endif
