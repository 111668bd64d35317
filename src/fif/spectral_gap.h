// The mask half-length placed by the spectrum: where the residual's power
// spectrum shows its highest band of content standing apart from the rest
// across a gap, the mask is made just long enough for its filter to pass
// that band whole, so that the IMF takes the band and stops at the gap.
// Internal to the library.
#ifndef ONDO_FIF_SPECTRAL_GAP_H
#define ONDO_FIF_SPECTRAL_GAP_H

namespace ondo {

// The frequency f (cycles per sample) of the first minimum of the spectrum
// of a mask of half-length L: f L = kFloorCycles - kFloorShortfall / L
// within 0.5% from L = 10 to 1000 (measured on the prefilter table's
// masks).  Frequencies above a mask's first minimum pass its filter whole.
constexpr double kFloorCycles = 2.07;
constexpr double kFloorShortfall = 0.94;

// The half-length of the mask whose spectrum has its first minimum at
// frequency f (0 < f <= 1/2): the larger root of f L^2 - kFloorCycles L +
// kFloorShortfall = 0.
double floor_half_length(double f) noexcept;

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

// A band of content: its lowest, highest and strongest bins.
struct BandEdges {
  int start = 0;  // 0 when there is no band
  int top = 0;
  int strongest = 0;
};

// The highest band of content of power[0..bins-1] (the power at
// frequencies k / N, k < bins) that stands apart (kBandShare) and that a
// gap separates from the content below it.
BandEdges highest_band(const double *power, int bins) noexcept;

// A band no wider than this many times its start is a tone's, however it
// is spread by the window: its mask's first minimum is put on its
// strongest bin, where the mask's spectrum stays near zero on both sides,
// and it may be iterated to kPlacedTolerance without the mask's side lobes
// wearing it down.  A wider band (a sweep) reaches those side lobes, which
// many iterations would eat into: its mask's first minimum is put at its
// start, and it keeps the decomposition's tolerance.
constexpr double kNarrowBand = 1.3;

// The bins of a spectrum of working length N below the first minimum of
// the previous IMF's mask (of half-length `previous`; all N / 2 + 1 before
// the first IMF): above it the previous IMF took everything, and what is
// left there is only its side lobes' trace.
int bins_below_floor(int N, double previous) noexcept;

// The half-length, rounded up, of the mask whose first minimum lies at or
// just below bin `bin` of a working length N.
double band_half_length(int bin, int N) noexcept;

// A mask placed by the spectrum on a narrow band is iterated to this share
// of the decomposition's tolerance: the content just below the gap lies
// where the mask's spectrum is small, and it leaves the IMF only after many
// more iterations than the relative change of the whole IMF shows.
constexpr double kPlacedTolerance = 1e-3;

// The mask the spectrum places: its half-length (0 when there is none)
// and whether its band is narrow (kNarrowBand).
struct Placement {
  double half_length = 0.0;
  bool narrow = false;
};

// The mask for the next IMF given the power spectrum of the residual
// (N / 2 + 1 values for a working length N), the rule's half-length
// `ruled` and the previous IMF's: the band's when the spectrum shows one
// whose mask is longer than the previous one and at most
// kMostLengthening times the rule's.
Placement band_placement(const double *power, int N, double ruled,
                         double previous) noexcept;

}  // namespace ondo

#endif
