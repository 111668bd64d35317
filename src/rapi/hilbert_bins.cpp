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

extern "C" SEXP ondo_hilbert_bins(SEXP frequency, SEXP amplitude, SEXP chosen, SEXP time_bin,
                                  SEXP layout, SEXP flags) {
  SEXP dim = Rf_getAttrib(frequency, R_DimSymbol);
  if (!Rf_isReal(frequency) || !Rf_isReal(amplitude) || TYPEOF(dim) != INTSXP ||
      XLENGTH(dim) != 2 || XLENGTH(amplitude) != XLENGTH(frequency) ||
      TYPEOF(chosen) != INTSXP || TYPEOF(time_bin) != INTSXP ||
      XLENGTH(time_bin) != INTEGER(dim)[0] || !Rf_isReal(layout) || XLENGTH(layout) != 7 ||
      !Rf_isLogical(flags) || XLENGTH(flags) != 2)
    Rf_error("ONDO: a Hilbert spectrum needs frequency and amplitude matrices alike, the IMFs, "
             "a time bin per sample, the layout of the grid and two flags");
  const std::size_t n = static_cast<std::size_t>(INTEGER(dim)[0]);
  const int imfs = INTEGER(dim)[1];
  const double *spec = REAL(layout);
  const int time_bins = static_cast<int>(spec[0]);
  const FrequencyBins bins{static_cast<int>(spec[1]), spec[2], spec[3], spec[4], spec[5],
                           LOGICAL(flags)[0] == TRUE};
  const ondo::PowerOfTwo scale(-static_cast<int>(spec[6]));
  const bool energy = LOGICAL(flags)[1] == TRUE;
  const int *bin_of = INTEGER(time_bin);
  for (std::size_t t = 0; t < n; ++t) {
    if (bin_of[t] < 1 || bin_of[t] > time_bins) Rf_error("ONDO: a time bin is out of range");
  }
  for (R_xlen_t c = 0; c < XLENGTH(chosen); ++c) {
    if (INTEGER(chosen)[c] < 1 || INTEGER(chosen)[c] > imfs)
      Rf_error("ONDO: IMF %d is not one of the %d", INTEGER(chosen)[c], imfs);
  }
  if (time_bins < 1 || bins.count < 1) Rf_error("ONDO: a Hilbert spectrum needs bins");
  SEXP out = Rf_protect(Rf_allocVector(
      REALSXP, static_cast<R_xlen_t>(time_bins) * static_cast<R_xlen_t>(bins.count)));
  double *grid = REAL(out);
  for (R_xlen_t cell = 0; cell < XLENGTH(out); ++cell) grid[cell] = 0.0;
  for (R_xlen_t c = 0; c < XLENGTH(chosen); ++c) {
    const std::size_t offset = static_cast<std::size_t>(INTEGER(chosen)[c] - 1) * n;
    const double *frequencies = REAL(frequency) + offset;
    const double *amplitudes = REAL(amplitude) + offset;
    for (std::size_t t = 0; t < n; ++t) {
      const double a = scale(amplitudes[t]);
      add_reading(grid, time_bins, bins, bin_of[t] - 1, frequencies[t], energy ? a * a : a);
    }
  }
  Rf_unprotect(1);
  return out;
}
