#include "fftw/fftw.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>

#include "fftw/plan_room.h"
#include "util/parallel.h"

namespace ondo {

namespace {

// FFTW's planner, its thread set-up and plan destruction share global
// state: every call to them in the library holds this lock.
std::mutex &planner_lock() {
  static std::mutex lock;
  return lock;
}

#ifdef ONDO_FFTW_THREADS
// Transforms of this length and longer are planned as kJobs jobs.
constexpr int kMinLengthForJobs = 1 << 17;
constexpr int kJobs = 16;

// Runs the jobs of a plan on the library's threads.  Each job is a fixed,
// disjoint part of the transform, so which thread runs it changes no bit;
// they are handed out one at a time, so that a thread the system has
// paused holds up no more than its own job.
void run_jobs(void *(*work)(char *), char *data, std::size_t size, int jobs,
              void *) {
  for_each_task(jobs, max_threads(), [work, data, size](int i) {
    work(data + size * static_cast<std::size_t>(i));
  });
}

// Whether plans can be made of jobs; FFTW's threads set up once, under the
// planner lock.
bool jobs_ready_locked() {
  static const bool ready = fftw_init_threads() != 0;
  return ready;
}

// FFTW's job callback and its planner's thread count belong to the whole
// process: another package's plans run their jobs through the same
// callback.  So the callback is ours only while some FftPlans is alive (our
// plans run only then), and FFTW's own is put back when the last one goes,
// before the library can be unloaded; the planner's count is put back after
// each plan.  Both under the planner lock.
int plan_owners = 0;

void own_jobs_locked() {
  if (plan_owners++ == 0 && jobs_ready_locked())
    fftw_threads_set_callback(run_jobs, nullptr);
}

void disown_jobs_locked() {
  if (--plan_owners == 0 && jobs_ready_locked())
    fftw_threads_set_callback(nullptr, nullptr);
}

// The number of jobs a plan for length n is made of, for as long as the
// object lives.  It depends on n alone: FFTW factorises a length
// differently for different job counts, so a count that followed the
// number of threads would change the bits.
class PlannerJobs {
 public:
  explicit PlannerJobs(long long n) {
    if (!jobs_ready_locked()) return;
    previous_ = fftw_planner_nthreads();
    fftw_plan_with_nthreads(n >= kMinLengthForJobs ? kJobs : 1);
  }
  ~PlannerJobs() {
    if (previous_ > 0) fftw_plan_with_nthreads(previous_);
  }
  PlannerJobs(const PlannerJobs &) = delete;
  PlannerJobs &operator=(const PlannerJobs &) = delete;

 private:
  int previous_ = 0;
};
#else
void own_jobs_locked() {}
void disown_jobs_locked() {}
struct PlannerJobs {
  explicit PlannerJobs(long long) {}
};
#endif

fftw_complex *as_complex(double *p) {
  return reinterpret_cast<fftw_complex *>(p);
}

fftw_r2r_kind cosine_kind(Cosine kind) {
  switch (kind) {
    case Cosine::kEven: return FFTW_REDFT10;
    case Cosine::kEvenInverse: return FFTW_REDFT01;
    case Cosine::kWhole: break;
  }
  return FFTW_REDFT00;
}

// Whether an array of slow x fast values can be planned: both lengths at
// least 1 and their product an int.
bool plannable(int slow, int fast) {
  return slow >= 1 && fast >= 1 &&
         static_cast<long long>(slow) * fast <= 2147483647LL;
}

}  // namespace

FftPlans::FftPlans() noexcept {
  std::lock_guard<std::mutex> guard(planner_lock());
  own_jobs_locked();
}

FftPlans::~FftPlans() {
  std::lock_guard<std::mutex> guard(planner_lock());
  for (Entry &e : entries_)
    if (e.plan) fftw_destroy_plan(static_cast<fftw_plan>(e.plan));
  disown_jobs_locked();
}

// The cached plan for this transform on arrays like these (FFTW reuses a plan
// on other arrays only when they are placed and aligned alike), made now if
// there is none.  When every slot is taken, the oldest plan makes room.
void *FftPlans::plan_for(Kind kind, int n, double *in, double *out,
                         int fast) noexcept {
  if (n < 1) return nullptr;
  const bool in_place = in == out;
  const int in_alignment = fftw_alignment_of(in);
  const int out_alignment = fftw_alignment_of(out);
  for (const Entry &e : entries_)
    if (e.plan && e.kind == kind && e.n == n && e.fast == fast &&
        e.in_place == in_place && e.in_alignment == in_alignment &&
        e.out_alignment == out_alignment)
      return e.plan;
  if (!room_for_plan(n, fast > 0 ? fast : 1)) return nullptr;

  std::lock_guard<std::mutex> guard(planner_lock());
  const PlannerJobs jobs(static_cast<long long>(n) * (fast > 0 ? fast : 1));
  fftw_plan plan = nullptr;
  switch (kind) {
    case Kind::kRealForward:
      plan = fftw_plan_dft_r2c_1d(n, in, as_complex(out), FFTW_ESTIMATE);
      break;
    case Kind::kRealInverse:
      plan = fftw_plan_dft_c2r_1d(n, as_complex(in), out, FFTW_ESTIMATE);
      break;
    case Kind::kComplexForward:
      plan = fftw_plan_dft_1d(n, as_complex(in), as_complex(out), FFTW_FORWARD,
                              FFTW_ESTIMATE);
      break;
    case Kind::kComplexInverse:
      plan = fftw_plan_dft_1d(n, as_complex(in), as_complex(out),
                              FFTW_BACKWARD, FFTW_ESTIMATE);
      break;
    case Kind::kRealForward2d:
      plan = fftw_plan_dft_r2c_2d(n, fast, in, as_complex(out), FFTW_ESTIMATE);
      break;
    case Kind::kRealInverse2d:
      plan = fftw_plan_dft_c2r_2d(n, fast, as_complex(in), out, FFTW_ESTIMATE);
      break;
    case Kind::kCosineEven2d:
    case Kind::kCosineEvenInverse2d:
    case Kind::kCosineWhole2d: {
      const Cosine cosine = kind == Kind::kCosineEven2d ? Cosine::kEven
                            : kind == Kind::kCosineEvenInverse2d
                                ? Cosine::kEvenInverse
                                : Cosine::kWhole;
      plan = fftw_plan_r2r_2d(n, fast, in, out, cosine_kind(cosine),
                              cosine_kind(cosine), FFTW_ESTIMATE);
      break;
    }
  }
  if (!plan) return nullptr;

  Entry &slot = entries_[next_slot_];
  next_slot_ = (next_slot_ + 1) % kSlots;
  if (slot.plan) fftw_destroy_plan(static_cast<fftw_plan>(slot.plan));
  slot = Entry{plan, kind, n, fast, in_place, in_alignment, out_alignment};
  return plan;
}

bool FftPlans::real_transform(Kind kind, int n, int fast, double *in,
                              double *out) noexcept {
  void *plan = plan_for(kind, n, in, out, fast);
  if (!plan) return false;
  if (kind == Kind::kRealForward || kind == Kind::kRealForward2d)
    fftw_execute_dft_r2c(static_cast<fftw_plan>(plan), in, as_complex(out));
  else
    fftw_execute_dft_c2r(static_cast<fftw_plan>(plan), as_complex(in), out);
  return true;
}

bool FftPlans::real_forward(int n, double *x, double *half) noexcept {
  return real_transform(Kind::kRealForward, n, 0, x, half);
}

bool FftPlans::real_inverse(int n, double *half, double *x) noexcept {
  return real_transform(Kind::kRealInverse, n, 0, half, x);
}

// With G the forward transform of the Hartley coefficients h of x,
// n x[s] = Re G[s] - Im G[s] and n x[n - s] = Re G[s] + Im G[s].
bool FftPlans::samples_from_hartley(int n, double *h, double *x) noexcept {
  if (!real_forward(n, h, h)) return false;
  const std::size_t mirrored_last = static_cast<std::size_t>(n - 1) / 2;
  const double length = static_cast<double>(n);
  for_each_stretch(half_spectrum_length(n), [=](std::size_t a, std::size_t b) {
    for (std::size_t s = a; s < b; ++s) {
      const double re = h[2 * s];
      const double im = h[2 * s + 1];
      x[s] = (re - im) / length;
      if (s >= 1 && s <= mirrored_last) x[n - s] = (re + im) / length;
    }
  });
  return true;
}

bool FftPlans::real_forward_2d(int slow, int fast, double *x,
                               double *half) noexcept {
  return plannable(slow, fast) &&
         real_transform(Kind::kRealForward2d, slow, fast, x, half);
}

bool FftPlans::real_inverse_2d(int slow, int fast, double *half,
                               double *x) noexcept {
  return plannable(slow, fast) &&
         real_transform(Kind::kRealInverse2d, slow, fast, half, x);
}

bool FftPlans::cosine_2d(Cosine kind, int slow, int fast, double *in,
                         double *out) noexcept {
  if (!plannable(slow, fast)) return false;
  if (kind == Cosine::kWhole && (slow < 2 || fast < 2)) return false;
  const Kind plan_kind = kind == Cosine::kEven ? Kind::kCosineEven2d
                         : kind == Cosine::kEvenInverse
                             ? Kind::kCosineEvenInverse2d
                             : Kind::kCosineWhole2d;
  void *plan = plan_for(plan_kind, slow, in, out, fast);
  if (!plan) return false;
  fftw_execute_r2r(static_cast<fftw_plan>(plan), in, out);
  return true;
}

void FftPlans::release_other_lengths(int n) noexcept {
  std::lock_guard<std::mutex> guard(planner_lock());
  for (Entry &e : entries_)
    if (e.plan && e.n != n) {
      fftw_destroy_plan(static_cast<fftw_plan>(e.plan));
      e = Entry{};
    }
}

bool FftPlans::complex_transform(int n, Direction direction, double *in,
                                 double *out) noexcept {
  const Kind kind = direction == Direction::kForward ? Kind::kComplexForward
                                                     : Kind::kComplexInverse;
  void *plan = plan_for(kind, n, in, out);
  if (!plan) return false;
  fftw_execute_dft(static_cast<fftw_plan>(plan), as_complex(in),
                   as_complex(out));
  return true;
}

}  // namespace ondo
