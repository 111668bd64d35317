// ondo_decompose_set: a set of signals side by side, one per thread, each
// with the bits of its own decomposition on its own record window, and
// nothing left allocated on any path.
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

// A complete set of controls, so that a refusal can be traced to the one thing a test changes. The
// engine name is pasted into the R code unchecked, which lets a test pass a name that must be
// refused.
SEXP specified_controls(const std::string &engine = "exact") {
  return r_value("list(max_imfs = 208L, tolerance = 0.001, max_iterations = 200L, "
                 "mask_factor = 1.6, growth_factor = 1.1, engine = \"" + engine +
                 "\", progress = FALSE)");
}

// A list of signals of the given lengths, each a mix of tones of its own.
SEXP signal_list(const std::vector<int> &lengths) {
  SEXP list = Rf_protect(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(lengths.size())));
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    // Needs no protection of its own: nothing is allocated before it is stored in the protected
    // list, which then keeps it reachable.
    SEXP x = Rf_allocVector(REALSXP, lengths[s]);
    SET_VECTOR_ELT(list, static_cast<R_xlen_t>(s), x);
    // Signal 0 has periods of 5 and 31 samples, signal 1 of 6 and 34, over a slow rise. As the
    // signals differ, results stored under the wrong index would show.
    for (int i = 0; i < lengths[s]; ++i)
      REAL(x)[i] = std::sin(2 * 3.141592653589793 * i / (5 + s)) +
                   0.8 * std::sin(2 * 3.141592653589793 * i / (31 + 3 * s)) + 0.01 * i;
  }
  // Preserved before the protection is dropped, so the list stays valid through the R allocations
  // that the tests make later.
  R_PreserveObject(list);
  Rf_unprotect(1);
  return list;
}

// One window per signal of the list: c(1, n), the whole signal (none when
// `signals` is not a list).
SEXP whole_windows(SEXP signals) {
  // Zero for a non-list keeps VECTOR_ELT away from a plain vector, so the refusal tests can pass
  // one through run_set and get the library's own message.
  const R_xlen_t count = Rf_isNewList(signals) ? XLENGTH(signals) : 0;
  SEXP windows = Rf_protect(Rf_allocVector(VECSXP, count));
  for (R_xlen_t s = 0; s < count; ++s) {
    SEXP window = Rf_allocVector(INTSXP, 2);
    SET_VECTOR_ELT(windows, s, window);
    INTEGER(window)[0] = 1;
    // Windows are c(first, length) with first counted from 1, so a signal of 150 samples gets
    // c(1L, 150L).
    INTEGER(window)[1] = static_cast<int>(XLENGTH(VECTOR_ELT(signals, s)));
  }
  R_PreserveObject(windows);
  Rf_unprotect(1);
  return windows;
}

// The lengths are compared first because memcmp reads as many bytes from b as a has.
bool same_doubles(SEXP a, SEXP b) {
  return XLENGTH(a) == XLENGTH(b) &&
         std::memcmp(REAL(a), REAL(b), XLENGTH(a) * sizeof(double)) == 0;
}

// Whether the matrix `columns` holds in its columns the rows of `rows`.
bool same_transposed(SEXP columns, SEXP rows) {
  // Both matrices are column-major: sample i of IMF j is at i + j * n in one and at j + i * k in
  // the other. With n = 150 and k = 3, sample 2 of IMF 1 is at 152 and at 7. The casts keep the
  // products from being computed in int.
  const int n = Rf_nrows(columns), k = Rf_ncols(columns);
  if (Rf_nrows(rows) != k || Rf_ncols(rows) != n) return false;
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < n; ++i)
      if (std::memcmp(&REAL(columns)[i + static_cast<R_xlen_t>(j) * n],
                      &REAL(rows)[j + static_cast<R_xlen_t>(i) * k], sizeof(double)) != 0)
        return false;
  return true;
}

using SetCall = r_session::Returned;

// An R error comes back in the outcome instead of leaving the test. After a success the caller
// owns the result and releases it with R_ReleaseObject.
SetCall run_set(SEXP signals, SEXP controls, SEXP windows) {
  return r_session::call([&] { return ondo_decompose_set(signals, controls, windows); });
}

SetCall run_set(SEXP signals, SEXP controls) {
  return run_set(signals, controls, whole_windows(signals));
}

TEST(SetsSideBySide, EachSignalGetsTheBitsOfItsOwnDecompositionAtAnyThreadCount) {
  // The lengths differ widely, so signals finish out of order when run in parallel, and 2 is the
  // shortest length accepted. Six signals are more than 3 threads and fewer than 8, which covers
  // both threads taking several signals and threads left idle.
  SEXP signals = signal_list({150, 64, 230, 2, 97, 180});
  SEXP controls = specified_controls();
  std::vector<SEXP> alone;
  for (R_xlen_t s = 0; s < XLENGTH(signals); ++s) {
    alone.push_back(r_fifc_run(VECTOR_ELT(signals, s)));
    // Preserved at once, because the next decomposition allocates R objects and could have this
    // result collected.
    R_PreserveObject(alone.back());
  }
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    test_threads::Count count(threads);
    SetCall call = run_set(signals, controls);
    ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
    ASSERT_EQ(XLENGTH(call.result), XLENGTH(signals));
    for (R_xlen_t s = 0; s < XLENGTH(signals); ++s) {
      SEXP mine = VECTOR_ELT(call.result, s);
      // The single-signal routine returns one row per IMF and the set one column per IMF, hence
      // the transposed comparison.
      EXPECT_TRUE(same_transposed(element(mine, "imfs"), element(alone[s], "imfs"))) << s;
      EXPECT_TRUE(same_doubles(element(mine, "residual"), element(alone[s], "residual")))
          << s;
      EXPECT_EQ(Rf_asInteger(element(mine, "nimf")), Rf_asInteger(element(alone[s], "nimf")));
    }
    R_ReleaseObject(call.result);
  }
  for (SEXP r : alone) R_ReleaseObject(r);
  // An empty set is valid and gives an empty list, not an error.
  EXPECT_EQ(XLENGTH(ondo_decompose_set(signal_list({}), controls, r_value("list()"))), 0);
}

TEST(SetsSideBySide, TheFftEngineGivesTheSameBitsAtAnyThreadCount) {
  SEXP signals = signal_list({150, 64, 230, 97});
  SEXP controls = specified_controls("fft");
  SetCall one_thread;
  {
    // The braces end this thread count before the loop below sets its own. The one-thread run of
    // the set serves as the reference for the other counts.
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

TEST(SetsSideBySide, EachSignalIsReportedOnItsOwnWindow) {
  SEXP signals = signal_list({150, 64});
  SEXP controls = specified_controls();
  SetCall whole = run_set(signals, controls);
  // The first window covers samples 11 to 110 of 150, the second drops just the last of 64
  // samples.
  SetCall cut = run_set(signals, controls, r_value("list(c(11L, 100L), c(1L, 63L))"));
  ASSERT_FALSE(cut.outcome.raised_error) << cut.outcome.error_message;
  // The same windows with the start counted from 0, as the index arithmetic below needs it.
  const int first[] = {10, 0}, length[] = {100, 63};
  for (int s = 0; s < 2; ++s) {
    SEXP all = element(VECTOR_ELT(whole.result, s), "imfs");
    SEXP mine = element(VECTOR_ELT(cut.result, s), "imfs");
    const int n = Rf_nrows(all), nimf = Rf_ncols(all);
    // These windows must leave out no IMF, otherwise the columns of the two results would not
    // correspond.
    ASSERT_EQ(Rf_ncols(mine), nimf) << s;
    ASSERT_EQ(Rf_nrows(mine), length[s]) << s;
    const double *x = REAL(VECTOR_ELT(signals, s));
    const double *residual = REAL(element(VECTOR_ELT(cut.result, s), "residual"));
    for (int i = 0; i < length[s]; ++i) {
      double sum = 0.0;
      for (int k = 0; k < nimf; ++k) {
        // Cutting must copy values unchanged from the whole decomposition, so the comparison is
        // exact.
        const double value = REAL(all)[first[s] + i + static_cast<R_xlen_t>(k) * n];
        ASSERT_EQ(REAL(mine)[i + static_cast<R_xlen_t>(k) * length[s]], value) << s;
        sum += value;
      }
      // The IMFs are summed from the first to the last in double, as the library does; another
      // order could round differently and fail this exact check.
      EXPECT_EQ(residual[i], x[first[s] + i] - sum) << s << ", " << i;
    }
  }
  R_ReleaseObject(whole.result);
  R_ReleaseObject(cut.result);
}

// Each allocation of the library fails in turn: the call either says that
// memory ran out or completes with the whole decomposition (a failure it
// can do without), never one cut short, and nothing stays allocated.
TEST(SetsSideBySide, EveryAllocationFailureLeavesNothingAllocated) {
  // Short signals, because the whole set is decomposed again for each allocation made to fail.
  SEXP signals = signal_list({16, 11});
  SEXP controls = specified_controls();
  SEXP windows = whole_windows(signals);
  SetCall full = run_set(signals, controls, windows);
  ASSERT_FALSE(full.outcome.raised_error);
  // The number of IMFs is what tells a complete decomposition from one cut short by a failure.
  auto nimf = [](SEXP result, R_xlen_t s) {
    return Rf_asInteger(element(VECTOR_ELT(result, s), "nimf"));
  };
  for (int threads : {1, 2}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    test_threads::Count count(threads);
    // Controls and windows are built outside and reused, so a run consists of the call under test
    // alone.
    const long calls = alloc_probe::for_each_allocation_failure([&](alloc_probe::FailureScope &) {
      SetCall call = run_set(signals, controls, windows);
      if (call.outcome.raised_error) {
        EXPECT_NE(call.outcome.error_message.find("ONDO: not enough memory to decompose"),
                  std::string::npos) << call.outcome.error_message;
      } else {
        for (R_xlen_t s = 0; s < XLENGTH(signals); ++s)
          EXPECT_EQ(nimf(call.result, s), nimf(full.result, s)) << s;
        R_ReleaseObject(call.result);
      }
      // Checked after both outcomes: an error must release the partial results of the signals
      // already decomposed as well.
      EXPECT_EQ(alloc_probe::live_blocks(), 0u);
    });
    // Guards against an empty success: if no allocation were made to fail, the checks inside would
    // prove nothing.
    EXPECT_GT(calls, 2);
  }
  R_ReleaseObject(full.result);
}

TEST(SetsSideBySide, RefusesWhatIsNotAListOfDoubleVectors) {
  SEXP controls = specified_controls();
  // In the last two cases the first element is a good signal, so the message must name signal 2,
  // counting from 1. One fails by its integer type, the other by having a single sample.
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
    // Searches for a part of the message, since the upper length limit that follows is not spelled
    // out in the cases.
    EXPECT_NE(call.outcome.error_message.find(c.message), std::string::npos)
        << c.code << ": " << call.outcome.error_message;
  }
  SetCall call = run_set(signal_list({40}), r_value("list(max_imfs = 2L)"));
  EXPECT_NE(call.outcome.error_message.find("control `tolerance` is missing"),
            std::string::npos);
  call = run_set(signal_list({40}), specified_controls("slow"));
  EXPECT_NE(call.outcome.error_message.find("control `engine` must be"),
            std::string::npos);
  // The signal has 40 samples. c(2L, 40L) would end at sample 41, one too far, and c(1, 40) has
  // the right values but as doubles. The empty list has the right type but not one window per
  // signal.
  const struct {
    const char *windows;
    const char *message;
  } window_cases[] = {
      {"c(1L, 40L)", "ONDO: windows must be a list of one window per signal"},
      {"list()", "ONDO: windows must be a list of one window per signal"},
      {"list(c(2L, 40L))", "ONDO: each window must lie inside the signal's 40 samples"},
      {"list(c(1, 40))", "ONDO: each window must be c(first, length), two integers"},
  };
  for (const auto &c : window_cases) {
    call = run_set(signal_list({40}), controls, r_value(c.windows));
    EXPECT_EQ(call.outcome.error_message, c.message) << c.windows;
  }
}

TEST(SetsSideBySide, ThePolicyNamesItsThreadsAndItsLength) {
  test_threads::Count count(3);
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
  // Two signals of half the budget just fit together; with one sample more in each they exceed it,
  // and the count drops to 1.
  EXPECT_EQ(ondo::side_by_side_threads(ondo::kSamplesInFlight / 2), 2);
  EXPECT_EQ(ondo::side_by_side_threads(ondo::kSamplesInFlight / 2 + 1), 1);
  // However long the signal, one thread must remain, or it could not be decomposed at all.
  EXPECT_EQ(ondo::side_by_side_threads(2000000000), 1);
}

}  // namespace
