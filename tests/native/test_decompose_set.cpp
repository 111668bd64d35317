// ondo_decompose_set: a set of signals side by side, one per thread, each
// with the bits of its own decomposition, and nothing left allocated on any
// path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#define R_NO_REMAP
#include <Rinternals.h>

#include "harness/alloc_probe.h"
#include "harness/r_session.h"
#include "harness/threads.h"
#include "host/entry.h"
#include "rapi/routines.h"
#include "util/parallel.h"

namespace {

using r_session::element;
using r_session::r_value;

// Builds the controls as R code with the engine's name put in unchanged, so a test can also pass a
// name that must be refused.
SEXP specified_controls(const std::string &engine = "exact") {
  return r_value("list(max_imfs = 208L, tolerance = 0.001, max_iterations = 200L, "
                 "mask_factor = 1.6, growth_factor = 1.1, engine = \"" + engine +
                 "\", progress = FALSE)");
}

// A list of signals of the given lengths, each a mix of tones of its own.
SEXP signal_list(const std::vector<int> &lengths) {
  // The list needs protection because allocating each signal may run R's garbage collector. A new
  // signal needs none of its own: it is stored in the list before anything else is allocated.
  SEXP list = Rf_protect(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(lengths.size())));
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    SEXP x = Rf_allocVector(REALSXP, lengths[s]);
    SET_VECTOR_ELT(list, static_cast<R_xlen_t>(s), x);
    for (int i = 0; i < lengths[s]; ++i)
      REAL(x)[i] = std::sin(2 * 3.141592653589793 * i / (5 + s)) +
                   0.8 * std::sin(2 * 3.141592653589793 * i / (31 + 3 * s)) + 0.01 * i;
  }
  // Preserved before the protection is dropped, so the list is never without a hold on it. The
  // caller receives it preserved.
  R_PreserveObject(list);
  Rf_unprotect(1);
  return list;
}

// Lengths go first so that memcmp stays within both vectors. Comparing bytes makes a difference in
// the last bit count.
bool same_doubles(SEXP a, SEXP b) {
  return XLENGTH(a) == XLENGTH(b) &&
         std::memcmp(REAL(a), REAL(b), XLENGTH(a) * sizeof(double)) == 0;
}

using SetCall = r_session::Returned;

SetCall run_set(SEXP signals, SEXP controls) {
  return r_session::call([&] { return ondo_decompose_set(signals, controls); });
}

TEST(DecomposeSet, EachSignalGetsTheBitsOfItsOwnDecompositionAtAnyThreadCount) {
  // Unequal lengths make the signals finish at different times, so a result stored in order of
  // completion would land in the wrong place. The length of 2 is the shortest accepted.
  SEXP signals = signal_list({150, 64, 230, 2, 97, 180});
  SEXP controls = specified_controls();
  std::vector<SEXP> alone;
  for (R_xlen_t s = 0; s < XLENGTH(signals); ++s) {
    // The references come from the call for a single signal. Each is preserved at once, since the
    // next call allocates and could otherwise collect it.
    alone.push_back(r_fifc_run(VECTOR_ELT(signals, s)));
    R_PreserveObject(alone.back());
  }
  // Eight threads are more than the six signals, so some have nothing to do.
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    test_threads::Count count(threads);
    SetCall call = run_set(signals, controls);
    ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
    ASSERT_EQ(XLENGTH(call.result), XLENGTH(signals));
    for (R_xlen_t s = 0; s < XLENGTH(signals); ++s) {
      SEXP mine = VECTOR_ELT(call.result, s);
      EXPECT_TRUE(same_doubles(element(mine, "imfs"), element(alone[s], "imfs"))) << s;
      EXPECT_TRUE(same_doubles(element(mine, "residual"), element(alone[s], "residual")))
          << s;
      EXPECT_EQ(Rf_asInteger(element(mine, "nimf")), Rf_asInteger(element(alone[s], "nimf")));
    }
    R_ReleaseObject(call.result);
  }
  for (SEXP r : alone) R_ReleaseObject(r);
  // An empty set is not an error: it gives an empty list.
  EXPECT_EQ(XLENGTH(ondo_decompose_set(signal_list({}), controls)), 0);
}

TEST(DecomposeSet, TheFftEngineGivesTheSameBitsAtAnyThreadCount) {
  SEXP signals = signal_list({150, 64, 230, 97});
  SEXP controls = specified_controls("fft");
  // Here the run on one thread is the reference, so it is kept until the last comparison.
  SetCall one_thread;
  {
    // The count holds for the enclosing braces only, and the loop below sets its own.
    test_threads::Count count(1);
    one_thread = run_set(signals, controls);
  }
  ASSERT_FALSE(one_thread.outcome.raised_error) << one_thread.outcome.error_message;
  for (int threads : {2, 5}) {
    test_threads::Count count(threads);
    SetCall call = run_set(signals, controls);
    ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
    for (R_xlen_t s = 0; s < XLENGTH(signals); ++s) {
      SEXP mine = VECTOR_ELT(call.result, s);
      SEXP reference = VECTOR_ELT(one_thread.result, s);
      EXPECT_TRUE(same_doubles(element(mine, "imfs"), element(reference, "imfs")))
          << threads << " threads, signal " << s;
    }
    R_ReleaseObject(call.result);
  }
  R_ReleaseObject(one_thread.result);
}

// Each allocation of the library fails in turn: the call either completes
// (the driver gives the IMFs it finished, as for one signal) or says that a
// copy could not be made, and nothing stays allocated.
TEST(DecomposeSet, EveryAllocationFailureLeavesNothingAllocated) {
  // The whole call is repeated for each allocation it makes, so short signals keep the sweep
  // quick.
  SEXP signals = signal_list({16, 11});
  SEXP controls = specified_controls();
  for (int threads : {1, 2}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    test_threads::Count count(threads);
    const long calls = alloc_probe::for_each_allocation_failure([&](alloc_probe::FailureScope &) {
      SetCall call = run_set(signals, controls);
      // A failure inside the driver shortens that signal's chain and the call still returns a
      // list, which must be released. Only a failed copy may surface as an R error.
      if (call.outcome.raised_error) {
        EXPECT_NE(call.outcome.error_message.find("ONDO: cannot allocate a copy of"),
                  std::string::npos) << call.outcome.error_message;
      } else {
        R_ReleaseObject(call.result);
      }
      // Checked after both outcomes, because an R error leaves the call by another path than a
      // normal return.
      EXPECT_EQ(alloc_probe::live_blocks(), 0u);
    });
    EXPECT_GT(calls, 2);
  }
}

TEST(DecomposeSet, RefusesWhatIsNotAListOfDoubleVectors) {
  SEXP controls = specified_controls();
  // The three cases are a double vector that is no list, an integer vector in second place and a
  // signal of one sample. Signals are numbered from 1, as in R, and only the start of each message
  // is matched.
  const struct {
    const char *code;
    const char *message;
  } cases[] = {
      {"c(1, 2, 3)", "ONDO: signals must be a list of double vectors"},
      {"list(c(1, 2, 3), 1:3)", "ONDO: signal 2 must be a double vector of 2 to"},
      {"list(c(1, 2, 3), 1)", "ONDO: signal 2 must be a double vector of 2 to"},
  };
  for (const auto &c : cases) {
    SetCall call = run_set(r_value(c.code), controls);
    ASSERT_TRUE(call.outcome.raised_error) << c.code;
    EXPECT_NE(call.outcome.error_message.find(c.message), std::string::npos)
        << c.code << ": " << call.outcome.error_message;
  }
  // max_imfs is given, so the first control found missing is tolerance.
  SetCall call = run_set(signal_list({40}), r_value("list(max_imfs = 2L)"));
  EXPECT_NE(call.outcome.error_message.find("control `tolerance` is missing"),
            std::string::npos);
  call = run_set(signal_list({40}), specified_controls("slow"));
  EXPECT_NE(call.outcome.error_message.find("control `engine` must be"),
            std::string::npos);
}

TEST(DecomposeSet, ThePolicyNamesItsThreadsAndItsLength) {
  test_threads::Count count(3);
  // Protected by hand because the routine is called directly and its result is read over several
  // calls into R.
  SEXP policy = Rf_protect(ondo_thread_policy());
  SEXP names = Rf_getAttrib(policy, R_NamesSymbol);
  ASSERT_EQ(XLENGTH(policy), 2);
  EXPECT_STREQ(CHAR(STRING_ELT(names, 0)), "threads");
  EXPECT_STREQ(CHAR(STRING_ELT(names, 1)), "one_per_thread_below");
  EXPECT_EQ(INTEGER(policy)[0], 3);
  EXPECT_EQ(INTEGER(policy)[1], ondo::kOneSignalPerThreadBelow);
  Rf_unprotect(1);

  // Side by side, the samples in flight stay within the budget.
  EXPECT_EQ(ondo::side_by_side_threads(1000), 3);
  // Two signals of half the budget fill it exactly, so a third thread must wait although three are
  // allowed. One sample more in each and two no longer fit, leaving one.
  EXPECT_EQ(ondo::side_by_side_threads(ondo::kSamplesInFlight / 2), 2);
  EXPECT_EQ(ondo::side_by_side_threads(ondo::kSamplesInFlight / 2 + 1), 1);
  // However long the signal, one thread always remains, or the set would never be decomposed.
  EXPECT_EQ(ondo::side_by_side_threads(2000000000), 1);
}

}  // namespace
