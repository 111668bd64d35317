// The mask half-length placed by the spectrum: where the residual's power
// spectrum shows its highest band of content standing apart from the rest
// across a gap, the mask is made just long enough for its filter to pass
// that band whole, so that the IMF takes the band and stops at the gap.
// Internal to the library.
#ifndef ONDO_FIF_SPECTRAL_GAP_H
#define ONDO_FIF_SPECTRAL_GAP_H

namespace ondo {

// The frequency (cycles per sample) of the first minimum of a mask's
// spectrum times the mask's half-length: close to 2.05 for every
// half-length from 10 on, a little less below.  Frequencies above a mask's
// first minimum pass its filter whole.
constexpr double kFloorCycles = 2.05;

// A bin is content when its power is at least this share of the strongest
// bin's (from frequency 1 up): 50 dB, which the window's leakage stays
// below a few bins away from a tone.
constexpr double kContentShare = 1e-5;

// Writes the n samples of x times a Hann window to `windowed`: without
// it, the leakage of a record that does not end where it began fills
// every gap.
void hann_windowed(const double *x, int n, double *windowed) noexcept;

// A band stands apart only when its strongest bin holds at least this
// share of the strongest bin's power (30 dB): weaker ones are what earlier
// masks' side lobes left behind, and stay with the band below them.
constexpr double kBandShare = 1e-3;

// A gap is at least this many bins below the content share in a row, and
// at least kGapShare of its upper edge's frequency: a periodogram of white
// noise has a bin so low about once in a hundred, a run of eight almost
// never.
constexpr int kGapBins = 8;
constexpr double kGapShare = 0.05;

// The spectrum's placement is taken only up to this many times the rule's
// half-length: a longer mask would take in a band the extrema say nothing
// of.
constexpr double kMostLengthening = 5.0;

// The lowest bin of the highest band of content of power[0..bins-1] (the
// power at frequencies k / N, k < bins) that stands apart (kBandShare) and
// that a gap separates from the content below it; 0 when there is none.
int highest_band_start(const double *power, int bins) noexcept;

// The bins of a spectrum of working length N below the first minimum of
// the previous IMF's mask (of half-length `previous`; all N / 2 + 1 before
// the first IMF): above it the previous IMF took everything, and what is
// left there is only its side lobes' trace.
int bins_below_floor(int N, double previous) noexcept;

// The half-length of the mask that passes the band from bin `start` up of
// a working length N whole: its first minimum at or just below that bin.
double band_half_length(int start, int N) noexcept;

// The half-length for the next IMF given the power spectrum of the
// residual (N / 2 + 1 values for a working length N), the rule's
// half-length `ruled` and the previous IMF's: the band's when the
// spectrum shows one whose mask is longer than the previous one and at
// most kMostLengthening times the rule's, else 0.
double placed_half_length(const double *power, int N, double ruled,
                          double previous) noexcept;

// A mask placed by the spectrum is iterated to this share of the
// decomposition's tolerance: the band just below the gap lies where the
// mask's spectrum is small, and it leaves the IMF only after many more
// iterations than the relative change of the whole IMF shows.
constexpr double kPlacedTolerance = 1e-3;

}  // namespace ondo

#endif
