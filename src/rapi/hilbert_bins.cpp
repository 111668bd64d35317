// The Hilbert spectrum a plot draws: the instantaneous amplitudes (or
// energies) of some IMFs summed on a grid of time bins by frequency bins,
// read where the Hilbert transform lies, so that binning millions of
// samples allocates nothing per sample.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cmath>
#include <cstddef>

#include "rapi/power_of_two.h"
#include "rapi/routines.h"

namespace {

// How each reading is placed: frequency bins of equal width from `first`
// (of log10 frequency on a log axis), readings outside [lowest, highest]
// left out.
struct FrequencyBins {
  int count;
  double first;
  double width;
  double lowest;
  double highest;
  bool log_scale;
};

// Adds the reading `value` at `frequency` in time bin `time_bin` (from 0)
// to the grid of time_bins rows, shared by the two frequency bins whose
// centres it lies between in proportion to its nearness (the whole of it
// in the first or last bin beyond their centres).
void add_reading(double *grid, int time_bins, const FrequencyBins &bins, int time_bin,
                 double frequency, double value) {
  if (!std::isfinite(frequency) || frequency < bins.lowest || frequency > bins.highest) return;
  const double scaled = bins.log_scale ? std::log10(frequency) : frequency;
  double position = (scaled - bins.first) / bins.width - 0.5;
  if (position < 0.0) position = 0.0;
  if (position > bins.count - 1) position = bins.count - 1;
  double lower = std::floor(position);
  if (lower > bins.count - 2) lower = bins.count - 2;
  if (lower < 0.0) lower = 0.0;
  const double upper_share = position - lower;
  const std::size_t cell =
      static_cast<std::size_t>(lower) * static_cast<std::size_t>(time_bins) + time_bin;
  if (1.0 - upper_share > 0.0) grid[cell] += value * (1.0 - upper_share);
  if (upper_share > 0.0) grid[cell + time_bins] += value * upper_share;
}

}  // namespace

// The time bin (from 0) of sample t (from 0) of n cut into `bins` bins of
// equal numbers of consecutive samples, as R's ceiling(t * bins / n) of
// the sample numbers from 1, in doubles.
int time_bin_of(std::size_t t, int bins, std::size_t n) {
  return static_cast<int>(std::ceil(static_cast<double>(t + 1) * bins / static_cast<double>(n))) - 1;
}

extern "C" SEXP ondo_hilbert_bins(SEXP frequency, SEXP amplitude, SEXP chosen, SEXP time,
                                  SEXP layout, SEXP flags) {
  SEXP dim = Rf_getAttrib(frequency, R_DimSymbol);
  if (!Rf_isReal(frequency) || !Rf_isReal(amplitude) || TYPEOF(dim) != INTSXP ||
      XLENGTH(dim) != 2 || XLENGTH(amplitude) != XLENGTH(frequency) ||
      TYPEOF(chosen) != INTSXP || (TYPEOF(time) != REALSXP && TYPEOF(time) != INTSXP) ||
      XLENGTH(time) != INTEGER(dim)[0] || INTEGER(dim)[0] < 1 || !Rf_isReal(layout) ||
      XLENGTH(layout) != 7 || !Rf_isLogical(flags) || XLENGTH(flags) != 2)
    Rf_error("ONDO: a Hilbert spectrum needs frequency and amplitude matrices alike, the IMFs, "
             "a time per sample, the layout of the grid and two flags");
  const std::size_t n = static_cast<std::size_t>(INTEGER(dim)[0]);
  const int imfs = INTEGER(dim)[1];
  const double *spec = REAL(layout);
  const int time_bins = static_cast<int>(spec[0]);
  const FrequencyBins bins{static_cast<int>(spec[1]), spec[2], spec[3], spec[4], spec[5],
                           LOGICAL(flags)[0] == TRUE};
  if (time_bins < 1 || static_cast<std::size_t>(time_bins) > n || bins.count < 1)
    Rf_error("ONDO: a Hilbert spectrum needs from 1 to n time bins and a frequency bin");
  for (R_xlen_t c = 0; c < XLENGTH(chosen); ++c) {
    if (INTEGER(chosen)[c] < 1 || INTEGER(chosen)[c] > imfs)
      Rf_error("ONDO: IMF %d is not one of the %d", INTEGER(chosen)[c], imfs);
  }
  const ondo::PowerOfTwo scale(-static_cast<int>(spec[6]));
  const bool energy = LOGICAL(flags)[1] == TRUE;

  const char *names[] = {"grid", "time", "count", ""};
  SEXP out = Rf_protect(Rf_mkNamed(VECSXP, names));
  SEXP grid_sexp = Rf_allocVector(
      REALSXP, static_cast<R_xlen_t>(time_bins) * static_cast<R_xlen_t>(bins.count));
  SET_VECTOR_ELT(out, 0, grid_sexp);
  SEXP times = Rf_allocVector(REALSXP, time_bins);
  SET_VECTOR_ELT(out, 1, times);
  SEXP counts = Rf_allocVector(REALSXP, time_bins);
  SET_VECTOR_ELT(out, 2, counts);
  double *grid = REAL(grid_sexp);
  for (R_xlen_t cell = 0; cell < XLENGTH(grid_sexp); ++cell) grid[cell] = 0.0;
  // Each time bin's mean time and its samples.
  for (int b = 0; b < time_bins; ++b) REAL(times)[b] = REAL(counts)[b] = 0.0;
  for (std::size_t t = 0; t < n; ++t) {
    const int b = time_bin_of(t, time_bins, n);
    REAL(times)[b] += TYPEOF(time) == REALSXP ? REAL(time)[t] : INTEGER(time)[t];
    REAL(counts)[b] += 1.0;
  }
  for (int b = 0; b < time_bins; ++b) REAL(times)[b] /= REAL(counts)[b];
  for (R_xlen_t c = 0; c < XLENGTH(chosen); ++c) {
    const std::size_t offset = static_cast<std::size_t>(INTEGER(chosen)[c] - 1) * n;
    const double *frequencies = REAL(frequency) + offset;
    const double *amplitudes = REAL(amplitude) + offset;
    for (std::size_t t = 0; t < n; ++t) {
      const double a = scale(amplitudes[t]);
      add_reading(grid, time_bins, bins, time_bin_of(t, time_bins, n), frequencies[t],
                  energy ? a * a : a);
    }
  }
  Rf_unprotect(1);
  return out;
}
