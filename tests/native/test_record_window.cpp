// chain_to_record_window: fif()'s layout of a decomposition (the record
// window, one column per IMF, without the IMFs that oscillate only outside it), built
// from chains made by hand, and nothing left allocated on any path.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define R_NO_REMAP
#include <Rinternals.h>

#include "harness/alloc_probe.h"
#include "harness/r_session.h"
#include "ondo.h"
#include "rapi/record_window.h"

namespace {

using r_session::element;
using r_session::r_value;
using Call = r_session::Returned;

std::vector<double> doubles_of(SEXP x) {
  return std::vector<double>(REAL(x), REAL(x) + XLENGTH(x));
}

std::vector<int> ints_of(SEXP x) {
  return std::vector<int>(INTEGER(x), INTEGER(x) + XLENGTH(x));
}

double *heap_values(const std::vector<double> &v) {
  double *p = static_cast<double *>(std::malloc(v.size() * sizeof(double)));
  std::memcpy(p, v.data(), v.size() * sizeof(double));
  return p;
}

// A chain of records holding `imfs` (and each its iterations and mask
// length), followed by one record more, as the driver leaves the remainder.
ImfNode chain_of(const std::vector<std::vector<double>> &imfs) {
  ImfNode head{};
  ImfNode *last = &head;
  for (std::size_t k = 0; k < imfs.size(); ++k) {
    if (k > 0) last = last->next = static_cast<ImfNode *>(std::calloc(1, sizeof(ImfNode)));
    last->values = heap_values(imfs[k]);
    last->iterations = static_cast<int>(10 + k);
    last->mask_length = 2.5 * static_cast<double>(k + 1);
  }
  last->next = static_cast<ImfNode *>(std::calloc(1, sizeof(ImfNode)));
  last->next->values = heap_values(std::vector<double>(imfs.at(0).size(), 7.0));
  return head;
}

// Converts the chain inside R's error handling.
Call convert(const std::vector<double> &x, ondo::RecordWindow window, ImfNode head, int nimf) {
  return r_session::call([&] {
    SEXP token = Rf_protect(R_MakeUnwindCont());
    SEXP result = ondo::chain_to_record_window(x.data(), static_cast<int>(x.size()), window,
                                               head, nimf, token);
    Rf_unprotect(1);
    return result;
  });
}

// Checks the names of a result and the shape of its IMFs; returns its nimf.
int check_window_shape(SEXP result, int length) {
  const char *expected[] = {"imfs", "residual", "nimf", "iterations", "mask_length"};
  SEXP names = Rf_getAttrib(result, R_NamesSymbol);
  EXPECT_EQ(XLENGTH(result), 5);
  for (int i = 0; i < 5 && i < XLENGTH(result); ++i)
    EXPECT_STREQ(CHAR(STRING_ELT(names, i)), expected[i]);
  const int nimf = Rf_asInteger(element(result, "nimf"));
  SEXP dim = Rf_getAttrib(element(result, "imfs"), R_DimSymbol);
  EXPECT_EQ(INTEGER(dim)[0], length);
  EXPECT_EQ(INTEGER(dim)[1], nimf);
  EXPECT_EQ(XLENGTH(element(result, "residual")), length);
  for (const char *per_imf : {"iterations", "mask_length"})
    EXPECT_EQ(XLENGTH(element(result, per_imf)), nimf) << per_imf;
  return nimf;
}

// Eight samples, the record the six in the middle; the samples outside it
// are far off, so that any of them in the result shows.  The IMFs hold the
// record alone, as the driver keeps it.  On the record, x has 4 extrema,
// so IMF 1 stays; x - a has none (it only rises, in level steps), so IMF 2
// and what follows belong to the residual.
const std::vector<double> kX = {99, 0, 3, 1, 4, 2, 5, 99};
const std::vector<double> kA = {0, 2, 0, 2, 0, 2};
const std::vector<double> kB = {0, 1, -1, 1, -1, 0};
constexpr ondo::RecordWindow kRecord{1, 6};

TEST(RecordWindow, CutsTheRecordAndLeavesOutWhatOscillatesOnlyOutsideIt) {
  alloc_probe::FailureScope scope;
  const Call call = convert(kX, kRecord, chain_of({kA, kB}), 2);
  ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  ASSERT_EQ(check_window_shape(call.result, 6), 1);
  EXPECT_EQ(doubles_of(element(call.result, "imfs")), kA);
  SEXP names = VECTOR_ELT(Rf_getAttrib(element(call.result, "imfs"), R_DimNamesSymbol), 1);
  ASSERT_EQ(XLENGTH(names), 1);
  EXPECT_STREQ(CHAR(STRING_ELT(names, 0)), "IMF1");
  EXPECT_EQ(doubles_of(element(call.result, "residual")),
            (std::vector<double>{0, 1, 1, 2, 2, 3}));
  EXPECT_EQ(ints_of(element(call.result, "iterations")), (std::vector<int>{10}));
  EXPECT_EQ(doubles_of(element(call.result, "mask_length")), (std::vector<double>{2.5}));
  R_ReleaseObject(call.result);
}

TEST(RecordWindow, AWholeSignalKeepsEveryImfInColumns) {
  alloc_probe::FailureScope scope;
  const std::vector<double> x(kX.begin() + 1, kX.end() - 1);
  const Call call = convert(x, ondo::RecordWindow{0, 6}, chain_of({kA, kB}), 2);
  ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  ASSERT_EQ(check_window_shape(call.result, 6), 2);
  EXPECT_EQ(doubles_of(element(call.result, "imfs")),
            (std::vector<double>{0, 2, 0, 2, 0, 2, 0, 1, -1, 1, -1, 0}));
  SEXP names = VECTOR_ELT(Rf_getAttrib(element(call.result, "imfs"), R_DimNamesSymbol), 1);
  ASSERT_EQ(XLENGTH(names), 2);
  EXPECT_STREQ(CHAR(STRING_ELT(names, 1)), "IMF2");
  EXPECT_EQ(doubles_of(element(call.result, "residual")),
            (std::vector<double>{0, 0, 2, 1, 3, 3}));
  EXPECT_EQ(ints_of(element(call.result, "iterations")), (std::vector<int>{10, 11}));
  R_ReleaseObject(call.result);
}

TEST(RecordWindow, SubtractsTheImfsSummedFromTheFirstToTheLast) {
  // 0.0 + 1 + 1e16 rounds to 1e16, so the sum in this order is 0; summed
  // from the last IMF it would be 1.
  alloc_probe::FailureScope scope;
  const Call call = convert({5, 5}, ondo::RecordWindow{0, 2},
                            chain_of({{1, 1}, {1e16, 1e16}, {-1e16, -1e16}}), 3);
  ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  EXPECT_EQ(doubles_of(element(call.result, "residual")), (std::vector<double>{5, 5}));
  R_ReleaseObject(call.result);
}

TEST(RecordWindow, NoImfsWhenTheCountIsBelowOneOrTheHeadHasNoValues) {
  struct Case {
    int nimf;
    bool head_values;
  };
  for (const Case c : {Case{0, true}, Case{-2, true}, Case{3, false}}) {
    alloc_probe::FailureScope scope;
    ImfNode head = chain_of({kA, kB});
    if (!c.head_values) {
      std::free(head.values);
      head.values = nullptr;
    }
    const Call call = convert(kX, kRecord, head, c.nimf);
    ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
    EXPECT_EQ(alloc_probe::live_blocks(), 0u) << c.nimf;
    EXPECT_EQ(check_window_shape(call.result, 6), 0) << c.nimf;
    EXPECT_EQ(doubles_of(element(call.result, "residual")),
              std::vector<double>(kX.begin() + 1, kX.end() - 1));
    R_ReleaseObject(call.result);
  }
}

TEST(RecordWindow, ReportsAChainShorterThanNimfAfterReleasingIt) {
  alloc_probe::FailureScope scope;
  const Call call = convert(kX, kRecord, chain_of({kA, kB}), 4);
  EXPECT_TRUE(call.outcome.raised_error);
  // The remainder record holds values too, so three columns were filled.
  EXPECT_EQ(call.outcome.error_message, "FIF output list shorter than nimf (k=3)");
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
}

TEST(RecordWindow, ReleasesTheChainWhenRCannotAllocateTheMatrix) {
  // INT_MAX columns of 1000 samples: far more memory than there is.
  const std::vector<double> x(1000, 1.0);
  alloc_probe::FailureScope scope;
  const Call call = convert(x, ondo::RecordWindow{0, 1000}, chain_of({x}), INT_MAX);
  EXPECT_TRUE(call.outcome.raised_error);
  EXPECT_NE(call.outcome.error_message.find("cannot allocate"), std::string::npos)
      << call.outcome.error_message;
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
}

TEST(RecordWindow, RefusesAWindowThatIsNotAStretchOfTheSignal) {
  const char *cases[] = {"c(1, 4)", "1L", "c(1L, 4L, 1L)", "c(NA, 4L)", "c(0L, 4L)",
                         "c(2L, 0L)", "c(2L, 10L)", "c(11L, 1L)"};
  for (const char *code : cases) {
    SEXP window = r_value(code);
    const r_session::Outcome outcome =
        r_session::capture([&] { ondo::record_window_from(window, 10, "window"); });
    EXPECT_TRUE(outcome.raised_error) << code;
    EXPECT_EQ(outcome.error_message.rfind("ONDO: window must ", 0), 0u)
        << code << ": " << outcome.error_message;
    R_ReleaseObject(window);
  }
  SEXP whole = r_value("c(1L, 10L)");
  SEXP last = r_value("c(10L, 1L)");
  EXPECT_EQ(ondo::record_window_from(whole, 10, "window").first, 0);
  EXPECT_EQ(ondo::record_window_from(whole, 10, "window").length, 10);
  EXPECT_EQ(ondo::record_window_from(last, 10, "window").first, 9);
  R_ReleaseObject(whole);
  R_ReleaseObject(last);
}

}  // namespace
