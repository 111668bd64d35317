// The decomposition of images of any doubles, up to 40 x 40, with either
// edge treatment.
//
// Input: byte 0 the rows (-1 .. 40), byte 1 the columns (-1 .. 40), byte 2
// the IMF limit (-1 .. 12), byte 3 the edges (even: mirror), then the
// pixels, column by column, as fuzz_fft_engine's samples.
//
// Checks: an image of fewer than 2 rows or columns is refused with an empty
// chain; any other completes with at most the limit of IMFs (none for a
// limit below 1), every record up to the residual holds exactly the
// image's pixels, each IMF's iterations lie in 1 .. 200, and for finite
// pixels of moderate size the parts add up to the image.
#include <cmath>
#include <cstdint>
#include <vector>

#include "decomposition_checks.h"
#include "fif/imf_chain.h"
#include "fuzz_input.h"
#include "image/image.h"

namespace {

constexpr int kMaxSide = 40;

double largest_magnitude(const std::vector<double> &z) {
  double largest = 0.0;
  for (double v : z) largest = std::fmax(largest, std::fabs(v));
  return largest;
}

void check_parts(const ondo::ImageDecomposition &d, int limit,
                 const std::vector<double> &z) {
  fuzz::check(d.complete, "a decomposition of a usable image did not complete");
  fuzz::check(d.nimf >= 0 && d.nimf <= (limit > 0 ? limit : 0),
              "more IMFs than the limit");
  std::vector<double> sum(z.size(), 0.0);
  const ImfNode *r = &d.head;
  for (int k = 0; k <= d.nimf; ++k, r = r->next) {
    fuzz::check(r != nullptr && r->values != nullptr, "a record without values");
    fuzz::check(fuzz::holds_exactly(r->values, z.size()), "a record of the wrong size");
    if (k < d.nimf)
      fuzz::check(r->iterations >= 1 && r->iterations <= fuzz::kMaxIterations,
                  "iterations out of range");
    for (std::size_t i = 0; i < z.size(); ++i) sum[i] += r->values[i];
  }
  fuzz::check(r == nullptr, "records after the residual");
  const double scale = largest_magnitude(z);
  if (!fuzz::all_finite(z) || scale > 1e100) return;
  for (std::size_t i = 0; i < z.size(); ++i)
    fuzz::check(std::fabs(sum[i] - z[i]) <= 1e-9 * scale * (d.nimf + 1),
                "the parts do not add up to the image");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const int rows = in.byte() % (kMaxSide + 2) - 1;
  const int cols = in.byte() % (kMaxSide + 2) - 1;
  const int limit = in.byte() % 14 - 1;
  const ondo::ImageEdges edges =
      in.byte() % 2 == 0 ? ondo::ImageEdges::kMirror : ondo::ImageEdges::kPeriodic;
  const int pixels = rows > 0 && cols > 0 ? rows * cols : 0;
  const std::vector<double> z = fuzz::signal(in, pixels);

  ondo::Options options = ondo::specified_options(limit);
  options.tolerance = 1e-4;
  options.growth_factor = 1.3;
  ondo::ImageDecomposition d = ondo::extract_image_imfs(
      pixels > 0 ? z.data() : nullptr, rows, cols, options, edges, nullptr);
  if (rows < 2 || cols < 2)
    fuzz::check(!d.complete && d.head.values == nullptr && d.nimf == 0,
                "an image of fewer than 2 rows or columns was not refused");
  else
    check_parts(d, limit, z);
  ondo::release_chain(d.head);
  return 0;
}
