/*
 * Runs gtest checks of r_fifc_run and ondo::chain_to_result inside a live R session, going through
 * r_session::call so that an R error comes back as an outcome to inspect. The tests of the entry
 * point build R vectors, run them and compare the returned list with the chain that FIF_v2_1
 * yields for the same samples. The tests of the conversion build chains on the heap by hand and
 * pass them straight to chain_to_result, which takes over their blocks. An
 * alloc_probe::FailureScope is opened before the call under test, so its counters can show refused
 * allocations and leaks. R objects held across calls are preserved, and the test that holds them
 * releases them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define R_NO_REMAP
#include <Rinternals.h>
#include <R_ext/Parse.h>

#include "fif/imf_chain.h"
#include "harness/alloc_probe.h"
#include "harness/r_session.h"
#include "host/entry.h"
#include "ondo.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The value of some R code, kept from the garbage collector until released.
SEXP r_value(const std::string &code) {
  SEXP text = Rf_protect(Rf_mkString(code.c_str()));
  ParseStatus status;
  SEXP exprs = Rf_protect(R_ParseVector(text, -1, &status, R_NilValue));
  // Code that parses to no expressions leaves R_NilValue; with several expressions the last value
  // wins.
  SEXP value = R_NilValue;
  for (R_xlen_t i = 0; i < XLENGTH(exprs); ++i)
    value = Rf_eval(VECTOR_ELT(exprs, i), R_GlobalEnv);
  // Preserving comes before the unprotect, so the value is never without a root when R next
  // allocates.
  R_PreserveObject(value);
  Rf_unprotect(2);
  return value;
}

// The caller owns the preserved vector and must pass it to R_ReleaseObject.
SEXP r_doubles(const std::vector<double> &v) {
  SEXP x = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(v.size()));
  R_PreserveObject(x);
  std::memcpy(REAL(x), v.data(), v.size() * sizeof(double));
  return x;
}

// Copies the data, so the vector stays valid after x is released, and comparing two of them is
// exact, element by element. x must be a REALSXP, since REAL is applied without a check.
std::vector<double> doubles_of(SEXP x) {
  return std::vector<double>(REAL(x), REAL(x) + XLENGTH(x));
}

// Runs r_fifc_run on x through R's error handling; the result is kept from
// the garbage collector until released.
using Call = r_session::Returned;

Call run(SEXP x) {
  return r_session::call([&] { return r_fifc_run(x); });
}

// Finds a list element by name; the first match wins and a missing name gives R_NilValue. The
// element is not protected on its own: it lives only as long as the list does.
SEXP element(SEXP list, const char *name) {
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  for (R_xlen_t i = 0; i < XLENGTH(list); ++i)
    if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(list, i);
  return R_NilValue;
}

// Two tones of periods 6 and 40 on a rising line. The 160 samples hold four periods of the slow
// tone, enough for the tests to demand at least two IMFs.
std::vector<double> test_signal() {
  std::vector<double> x(160);
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = std::sin(2 * kPi * i / 6) + 1.5 * std::sin(2 * kPi * i / 40) + 0.1 * i;
  return x;
}

// Checks the names, types and shapes of a result; returns its nimf.
int check_result_shape(SEXP result, R_xlen_t n) {
  EXPECT_EQ(TYPEOF(result), VECSXP);
  EXPECT_EQ(XLENGTH(result), 3);
  SEXP names = Rf_getAttrib(result, R_NamesSymbol);
  EXPECT_EQ(TYPEOF(names), STRSXP);
  const char *expected[] = {"imfs", "residual", "nimf"};
  // EXPECT checks are used throughout because gtest's ASSERT macros need a function returning
  // void. A failed check therefore does not stop the reads that follow.
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(CHAR(STRING_ELT(names, i)), expected[i]);

  SEXP nimf = VECTOR_ELT(result, 2);
  EXPECT_EQ(TYPEOF(nimf), INTSXP);
  EXPECT_EQ(XLENGTH(nimf), 1);
  const int rows = INTEGER(nimf)[0];
  SEXP imfs = VECTOR_ELT(result, 0);
  EXPECT_EQ(TYPEOF(imfs), REALSXP);
  SEXP dim = Rf_getAttrib(imfs, R_DimSymbol);
  EXPECT_EQ(XLENGTH(dim), 2);
  EXPECT_EQ(INTEGER(dim)[0], rows);
  EXPECT_EQ(INTEGER(dim)[1], n);
  SEXP residual = VECTOR_ELT(result, 1);
  EXPECT_EQ(TYPEOF(residual), REALSXP);
  EXPECT_EQ(XLENGTH(residual), n);
  return rows;
}

// ---------------------------------------------------------------------------
// r_fifc_run

TEST(Entry, RefusesWhatIsNotADoubleVectorOfTwoSamplesOrMore) {
  struct Case {
    const char *x;
    const char *message;
  };
  const std::vector<Case> cases = {
      {"1:10", "x must be a numeric vector"},
      {"1L", "x must be a numeric vector"},  // the type is checked first
      {"c(TRUE, FALSE, TRUE)", "x must be a numeric vector"},
      {"c('1', '2', '3')", "x must be a numeric vector"},
      {"list(1, 2, 3)", "x must be a numeric vector"},
      {"NULL", "x must be a numeric vector"},
      {"numeric(0)", "x too short"},
      {"3.5", "x too short"},
  };
  for (const Case &c : cases) {
    SEXP x = r_value(c.x);
    alloc_probe::FailureScope scope;
    const Call call = run(x);
    EXPECT_TRUE(call.outcome.raised_error) << c.x;
    EXPECT_EQ(call.outcome.error_message, c.message) << c.x;
    // No counted allocation may happen before the refusal, so the argument checks have to precede
    // the working copy.
    EXPECT_EQ(scope.calls(), 0) << c.x;
    R_ReleaseObject(x);
  }
}

TEST(Entry, ReportsAWorkingCopyThatCannotBeAllocated) {
  SEXP x = r_doubles(test_signal());
  // With 0 the first counted allocation fails. The single call expected below shows that nothing
  // more is requested after that failure.
  alloc_probe::FailureScope scope(0);
  const Call call = run(x);
  EXPECT_TRUE(scope.fired());
  EXPECT_TRUE(call.outcome.raised_error);
  EXPECT_EQ(call.outcome.error_message, "ONDO: allocation failed (f_work)");
  EXPECT_EQ(scope.calls(), 1);
  R_ReleaseObject(x);
}

TEST(Entry, ReturnsTheImfsOfTheDriverAndTheInputMinusTheirSum) {
  const auto input = test_signal();
  const std::size_t n = input.size();
  SEXP x = r_doubles(input);
  alloc_probe::FailureScope scope;
  const Call call = run(x);
  ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
  // Checked before the test calls the driver itself, whose chain would add live blocks of its own.
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  EXPECT_EQ(doubles_of(x), input);  // the caller's vector is left alone

  const int nimf = check_result_shape(call.result, static_cast<R_xlen_t>(n));
  // Fatal, because with fewer rows the comparisons below would prove little or nothing.
  ASSERT_GE(nimf, 2);
  const double *m = REAL(element(call.result, "imfs"));
  const double *residual = REAL(element(call.result, "residual"));

  // The rows are the driver's IMFs, in the order extracted.
  std::vector<double> work = input;
  // Goes in as the limit on IMFs and comes back as the number found.
  int count = ondo::kImfLimit;
  ImfNode head = FIF_v2_1(work.data(), static_cast<int>(n), &count);
  EXPECT_EQ(count, nimf);
  const ImfNode *record = &head;
  for (int k = 0; k < nimf; ++k, record = record->next)
    for (std::size_t i = 0; i < n; ++i)
      ASSERT_EQ(m[k + i * nimf], record->values[i]) << k << ", " << i;
  ondo::release_chain(head);

  for (std::size_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int k = 0; k < nimf; ++k) sum += m[k + i * nimf];
    // Exact equality holds only if the entry also adds the IMFs in row order and subtracts the sum
    // once, as rounding depends on the order. Adding the sum back rounds again, hence the
    // tolerance in the next check.
    EXPECT_EQ(residual[i], input[i] - sum) << i;
    EXPECT_NEAR(residual[i] + sum, input[i], 1e-12) << i;
  }
  R_ReleaseObject(call.result);
  R_ReleaseObject(x);
}

TEST(Entry, ReadsADoubleMatrixAsItsSequenceOfElements) {
  const auto input = test_signal();
  SEXP v = r_doubles(input);
  SEXP x = r_doubles(input);
  // Protected because setting the attribute may allocate. The shape is 2 by 80, so code that took
  // the row or column count for the length would not see 160 samples.
  SEXP dim = Rf_protect(Rf_allocVector(INTSXP, 2));
  INTEGER(dim)[0] = 2;
  INTEGER(dim)[1] = static_cast<int>(input.size() / 2);
  Rf_setAttrib(x, R_DimSymbol, dim);
  Rf_unprotect(1);
  const Call from_matrix = run(x), from_vector = run(v);
  ASSERT_FALSE(from_matrix.outcome.raised_error) << from_matrix.outcome.error_message;
  ASSERT_FALSE(from_vector.outcome.raised_error);
  check_result_shape(from_matrix.result, static_cast<R_xlen_t>(input.size()));
  EXPECT_EQ(doubles_of(element(from_matrix.result, "imfs")),
            doubles_of(element(from_vector.result, "imfs")));
  for (SEXP s : {from_matrix.result, from_vector.result, x, v}) R_ReleaseObject(s);
}

TEST(Entry, ASignalWithoutImfsComesBackAsTheResidual) {
  // One period of a tone: too few extrema for any IMF.
  std::vector<double> input(50);
  for (int i = 0; i < 50; ++i) input[i] = 3 + std::cos(2 * kPi * i / 50);
  SEXP x = r_doubles(input);
  alloc_probe::FailureScope scope;
  const Call call = run(x);
  ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  // Zero IMFs still give a matrix, with 0 rows and 50 columns, rather than NULL.
  EXPECT_EQ(check_result_shape(call.result, 50), 0);
  EXPECT_EQ(doubles_of(element(call.result, "residual")), input);
  R_ReleaseObject(call.result);
  R_ReleaseObject(x);
}

// ---------------------------------------------------------------------------
// chain_to_result with chains made by hand

double *heap_values(const std::vector<double> &v) {
  double *p = static_cast<double *>(std::malloc(v.size() * sizeof(double)));
  std::memcpy(p, v.data(), v.size() * sizeof(double));
  return p;
}

// Zeroed memory leaves next null, so a new record ends the chain until another is linked to it.
ImfNode *heap_record(double *values) {
  ImfNode *r = static_cast<ImfNode *>(std::calloc(1, sizeof(ImfNode)));
  r->values = values;
  return r;
}

// Converts the chain inside R's error handling.
Call convert(const std::vector<double> &x, ImfNode head, int nimf) {
  return r_session::call([&] {
    // The token is made inside the call, since creating it allocates and can itself raise an R
    // error, and it stays protected while chain_to_result uses it.
    SEXP token = Rf_protect(R_MakeUnwindCont());
    SEXP result = ondo::chain_to_result(x.data(), static_cast<int>(x.size()), head, nimf, token);
    Rf_unprotect(1);
    return result;
  });
}

const std::vector<double> kX = {10, 20, 30, 40};
const std::vector<double> kA = {1, 2, 3, 4};
const std::vector<double> kB = {0.5, -1, 0.25, 8};

TEST(ChainToResult, FillsOneRowPerRecordAndSubtractsTheirSum) {
  alloc_probe::FailureScope scope;
  // The head record sits on the stack and is passed by value; only its values and the later
  // records are heap blocks to be released.
  ImfNode head{};
  head.values = heap_values(kA);
  head.next = heap_record(heap_values(kB));
  head.next->next = heap_record(heap_values({7, 7, 7, 7}));  // the remainder
  const Call call = convert(kX, head, 2);
  ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
  EXPECT_EQ(check_result_shape(call.result, 4), 2);
  // R stores matrices by column, so the two rows alternate: sample 0 of both records, then sample
  // 1. The sevens must not appear, as nimf is 2.
  EXPECT_EQ(doubles_of(element(call.result, "imfs")),
            (std::vector<double>{1, 0.5, 2, -1, 3, 0.25, 4, 8}));
  // The first sample is 10 - (1 + 0.5) = 8.5 and the last 40 - (4 + 8) = 28. These values are
  // exact in binary, so no tolerance is needed.
  EXPECT_EQ(doubles_of(element(call.result, "residual")),
            (std::vector<double>{8.5, 19, 26.75, 28}));
  R_ReleaseObject(call.result);
}

TEST(ChainToResult, ReportsAChainShorterThanNimfAfterReleasingIt) {
  struct Case {
    const char *what;
    int records_with_values;
    // Adds a record whose values are null, which must count as the end of the chain just like a
    // null next.
    bool empty_record_after;
    int nimf;
    // The k in the message is the zero-based index of the first IMF not found: three records with
    // nimf 4 give k=3.
    const char *message;
  };
  const std::vector<Case> cases = {
      {"no second record", 1, false, 2, "FIF output list shorter than nimf (k=1)"},
      {"second record empty", 1, true, 2, "FIF output list shorter than nimf (k=1)"},
      {"three of four", 3, false, 4, "FIF output list shorter than nimf (k=3)"},
  };
  for (const Case &c : cases) {
    alloc_probe::FailureScope scope;
    ImfNode head{};
    head.values = heap_values(kA);
    ImfNode *last = &head;
    // Assigns from right to left: the new record is linked behind the last one, then becomes the
    // last.
    for (int k = 1; k < c.records_with_values; ++k) last = last->next = heap_record(heap_values(kB));
    if (c.empty_record_after) last->next = heap_record(nullptr);
    const Call call = convert(kX, head, c.nimf);
    EXPECT_TRUE(call.outcome.raised_error) << c.what;
    EXPECT_EQ(call.outcome.error_message, c.message) << c.what;
    EXPECT_EQ(alloc_probe::live_blocks(), 0u) << c.what;
  }
}

TEST(ChainToResult, NoImfsWhenTheCountIsBelowOneOrTheHeadHasNoValues) {
  struct Case {
    int nimf;
    bool head_values;
  };
  for (const Case c : {Case{0, true}, Case{-2, true}, Case{3, false}}) {
    alloc_probe::FailureScope scope;
    ImfNode head{};
    if (c.head_values) head.values = heap_values(kA);
    // This record is never turned into a row here, yet it still has to be freed, even behind a
    // head without values.
    head.next = heap_record(heap_values(kB));
    const Call call = convert(kX, head, c.nimf);
    ASSERT_FALSE(call.outcome.raised_error) << call.outcome.error_message;
    EXPECT_EQ(alloc_probe::live_blocks(), 0u) << c.nimf;
    EXPECT_EQ(check_result_shape(call.result, 4), 0) << c.nimf;
    EXPECT_EQ(doubles_of(element(call.result, "residual")), kX);
    R_ReleaseObject(call.result);
  }
}

TEST(ChainToResult, ReleasesTheChainWhenRCannotAllocateTheMatrix) {
  // INT_MAX rows of 1000 samples: far more memory than there is.
  const std::vector<double> x(1000, 1.0);
  alloc_probe::FailureScope scope;
  ImfNode head{};
  head.values = heap_values(x);
  head.next = heap_record(heap_values(x));
  // The matrix would take about 2.1e12 doubles, or 17 TB. The chain has only two records, so
  // expecting the allocation error also fixes the order: the matrix is requested before the chain
  // is found too short.
  const Call call = convert(x, head, INT_MAX);
  EXPECT_TRUE(call.outcome.raised_error);
  EXPECT_NE(call.outcome.error_message.find("cannot allocate"), std::string::npos)
      << call.outcome.error_message;
  EXPECT_EQ(alloc_probe::live_blocks(), 0u);
}

}  // namespace
