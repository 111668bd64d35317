// The extrema of an image's lines, which set the radius of each mask.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "extrema/maxmins.h"
#include "fif/driver_steps.h"
#include "image/image.h"
#include "util/heap.h"
#include "util/parallel.h"

namespace ondo {
namespace {

// The samples a smoothed line's means are taken over.
constexpr std::size_t kSmoothingWindow = 10;

// A run of `count` lines of `length` values, line l starting at
// first + l * line_step, each value `step` after the one before.
struct Lines {
  const double *first;
  std::size_t count;
  std::size_t length;
  std::size_t step;
  std::size_t line_step;
};

// The values of a line as one period: mirrored, the line and then the same
// backwards (2 * length values); periodic, the line (length).  Returns the
// period.
std::size_t period_of_line(const double *line, const Lines &lines,
                           ImageEdges edges, double *out) noexcept {
  const std::size_t n = lines.length;
  for (std::size_t i = 0; i < n; ++i) out[i] = line[i * lines.step];
  std::size_t period = n;
  if (edges == ImageEdges::kMirror) {
    for (std::size_t i = 0; i < n; ++i) out[n + i] = out[n - 1 - i];
    period = 2 * n;
  }
  return period;
}

// s[i] = the mean of p[i - 5] .. p[i + 4], the period p[0 .. P-1] read
// circularly: the window a signal's residual is smoothed with
// (smooth_residual()), as a running sum, since a line's counts need not
// match a signal's bits and the sum is taken again for every line after
// every IMF.
void smooth_period(const double *p, std::size_t P, double *s) noexcept {
  auto at = [p, P](std::size_t i, std::size_t back) { return p[(i + P * 5 - back) % P]; };
  double sum = 0.0;
  for (std::size_t j = 0; j < kSmoothingWindow; ++j) sum += at(j, 5);
  for (std::size_t i = 0; i < P; ++i) {
    s[i] = sum / kSmoothingWindow;
    sum += at(i + kSmoothingWindow, 5) - at(i, 5);
  }
}

// The extrema of one period of a line (`out`, with room for one more
// value), as the extremum finder takes a period, followed by its first
// value again; smoothed first into `smoothed` when that is given.
int period_extrema(double *out, std::size_t period, double *smoothed) noexcept {
  double *counted = out;
  if (smoothed) {
    smooth_period(out, period, smoothed);
    counted = smoothed;
  }
  counted[period] = counted[0];
  return find_extrema_count(counted, static_cast<unsigned int>(period + 1), kSignificance);
}

// The extrema of a line of its own, from the `found` of its mirrored
// period: where the line meets its mirror image the direction always turns,
// so a line that is not level has an extremum at both joins, which the
// rule is not to count; the others come in mirrored pairs.
int own_extrema(int found) noexcept { return found >= 2 ? (found - 2) / 2 : 0; }

// The extrema of each line in counts[l], or -1 for the lines of a stretch
// that could not allocate its scratch line.  The lines are handed out in
// stretches of whole lines, sized by the values they hold.
void count_each_line(const Lines &lines, ImageEdges edges, bool smooth,
                     int *counts) noexcept {
  const std::size_t room = 2 * lines.length + 1;
  const std::size_t per_stretch = std::max<std::size_t>(1, kPointwiseChunk / lines.length);
  for_each_stretch(lines.count * lines.length, [&](std::size_t a, std::size_t b) {
    const std::size_t from = a / lines.length;
    const std::size_t to = b / lines.length;
    HeapArray<double> period = heap_alloc<double>(room);
    HeapArray<double> smoothed = smooth ? heap_alloc<double>(room) : nullptr;
    for (std::size_t l = from; l < to; ++l) {
      if (!period || (smooth && !smoothed)) {
        counts[l] = -1;
        continue;
      }
      const std::size_t values =
          period_of_line(lines.first + l * lines.line_step, lines, edges, period.get());
      const int found = period_extrema(period.get(), values, smoothed.get());
      counts[l] = edges == ImageEdges::kMirror ? own_extrema(found) : found;
    }
  }, per_stretch * lines.length);
}

// The extrema of all the lines, or -1 when a line could not be counted;
// the counts are added in line order.
double total_extrema(const Lines &lines, ImageEdges edges, bool smooth) noexcept {
  HeapArray<int> counts = heap_alloc<int>(lines.count);
  if (!counts) return -1.0;
  count_each_line(lines, edges, smooth, counts.get());
  double total = 0.0;
  for (std::size_t l = 0; l < lines.count; ++l) {
    if (counts[l] < 0) return -1.0;
    total += counts[l];
  }
  return total;
}

}  // namespace

LineExtrema count_line_extrema(const double *x, int rows, int cols,
                               ImageEdges edges, bool smooth) noexcept {
  return count_window_extrema(x, rows, ImageWindow{0, 0, rows, cols}, edges, smooth);
}

LineExtrema count_window_extrema(const double *x, int rows, const ImageWindow &window,
                                 ImageEdges edges, bool smooth) noexcept {
  const std::size_t stride = static_cast<std::size_t>(rows);
  const std::size_t r = static_cast<std::size_t>(window.rows);
  const std::size_t c = static_cast<std::size_t>(window.cols);
  const double *corner = x + static_cast<std::size_t>(window.first_col) * stride +
                         static_cast<std::size_t>(window.first_row);
  const Lines columns{corner, c, r, 1, stride};
  const Lines image_rows{corner, r, c, stride, 1};
  const double down = total_extrema(columns, edges, smooth);
  const double across = total_extrema(image_rows, edges, smooth);
  LineExtrema out{};
  out.counted = down >= 0.0 && across >= 0.0;
  if (!out.counted) return out;
  out.down_per_line = down / window.cols;
  out.across_per_line = across / window.rows;
  out.down_rate = out.down_per_line / window.rows;
  out.across_rate = out.across_per_line / window.cols;
  return out;
}

double largest_magnitude(const double *x, std::size_t n) noexcept {
  double largest = 0.0;
  for (std::size_t i = 0; i < n; ++i) largest = std::fmax(largest, std::fabs(x[i]));
  return largest;
}

double image_half_length(const LineExtrema &lines, double factor) noexcept {
  const double rate = std::sqrt(lines.down_rate * lines.down_rate +
                                lines.across_rate * lines.across_rate);
  return std::round(factor * (2.0 / rate));
}

ExtremumReading LineCounter::read(const double *x, int n, double L,
                                  const Options &options) noexcept {
  if (!(largest_magnitude(x, static_cast<std::size_t>(n)) > kSignificance)) {
    ended_ = true;
    return ExtremumReading{0, 0.0};
  }
  const LineExtrema lines =
      count_window_extrema(x, rows_, counted_, edges_, L >= kSmoothingHalfLength);
  if (!lines.counted) return ExtremumReading{0, 0.0};
  const double per_line = std::max(lines.down_per_line, lines.across_per_line);
  if (per_line == 0.0) {
    ended_ = true;
    return ExtremumReading{0, 0.0};
  }
  return ExtremumReading{static_cast<int>(std::ceil(per_line)),
                         image_half_length(lines, options.mask_factor)};
}

}  // namespace ondo
