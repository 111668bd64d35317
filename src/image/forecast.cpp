// An image continued past its edges by forecasts: each column up and down
// by the forecast of its own autoregressive model, then each row of that
// taller image left and right by its own, every forecast fading to 0 where
// the continuations meet in the periodic repetition.
#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

#include "analysis/burg.h"
#include "image/image.h"
#include "util/heap.h"
#include "util/parallel.h"

namespace ondo {
namespace {

// The models a line's order is chosen among go up to this order, and to a
// quarter of the line.
constexpr int kLongestModel = 40;

// A model predicts a line exactly once its innovations variance is this
// small a part of the line's mean square.
constexpr double kExactPrediction = 1e-10;

// The coefficients of the model a line is forecast by, of the order
// Akaike's criterion picks among its Burg fits, or of the lowest that
// already predicts the line exactly: the higher orders the criterion goes
// on to for a line of a few tones are fitted to rounding noise.  Empty
// when the line is too short for a model or level, or the scratch cannot
// be allocated.
std::vector<double> line_model(const double *line, int n) {
  const int order_max = std::min(n / 4, kLongestModel);
  if (order_max < 2 || std::all_of(line, line + n, [&](double v) { return v == line[0]; }))
    return {};
  std::vector<double> coefficients(static_cast<std::size_t>(order_max) * order_max);
  std::vector<double> variance(static_cast<std::size_t>(order_max) + 1);
  if (!burg_models(line, n, order_max, coefficients.data(), variance.data()))
    throw std::bad_alloc();
  int order = 0;
  double best = n * std::log(variance[0]);
  for (int p = 1; p <= order_max; ++p) {
    const double criterion = n * std::log(variance[p]) + 2.0 * p;
    if (criterion < best) best = criterion, order = p;
  }
  for (int p = 1; p < order; ++p) {
    if (variance[p] / variance[0] <= kExactPrediction) {
      order = p;
      break;
    }
  }
  if (order == 0) return {0.0};  // white noise: forecast its mean, 0
  std::vector<double> a(static_cast<std::size_t>(order));
  for (int j = 0; j < order; ++j)
    a[j] = coefficients[static_cast<std::size_t>(j) * order_max + (order - 1)];
  return a;
}

// The weight of step i (1-based) of m continued values: a half cosine
// falling from next to 1 at the line's end to next to 0 at the far end.
double fade(int i, int m) {
  constexpr double kPi = 3.141592653589793238462643383279502884;
  return 0.5 * (1.0 + std::cos(kPi * i / (m + 1)));
}

// The line of n values at line[0], line[step], ... continued: out (before
// + n + after values, `step` apart) gets the forecasts before, the line and
// the forecasts after, each forecast faded; a line without a model
// continues as its end values, faded.
void forecast_line(const double *line, int n, std::size_t step, int before, int after,
                   double *out) {
  std::vector<double> values(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) values[i] = line[i * step];
  std::vector<double> back(static_cast<std::size_t>(before), values[0]);
  std::vector<double> ahead(static_cast<std::size_t>(after), values[n - 1]);
  const std::vector<double> a = line_model(values.data(), n);
  const int order = static_cast<int>(a.size());
  if (order > 0) {
    std::vector<double> recent(static_cast<std::size_t>(order));
    for (int j = 0; j < order; ++j) recent[j] = values[j];
    ar_forecast(a.data(), order, recent.data(), before, back.data());
    for (int j = 0; j < order; ++j) recent[j] = values[n - 1 - j];
    ar_forecast(a.data(), order, recent.data(), after, ahead.data());
  }
  for (int i = 0; i < before; ++i) out[(before - 1 - i) * step] = back[i] * fade(i + 1, before);
  for (int i = 0; i < n; ++i) out[(before + i) * step] = values[i];
  for (int i = 0; i < after; ++i) out[(before + n + i) * step] = ahead[i] * fade(i + 1, after);
}

}  // namespace

bool forecast_image(const double *z, int rows, int cols, const ImageMargins &margins,
                    double *out) noexcept {
  const int tall = margins.before_rows + rows + margins.after_rows;
  const int wide = margins.before_cols + cols + margins.after_cols;
  const std::size_t column_step = static_cast<std::size_t>(tall);
  const std::size_t work = static_cast<std::size_t>(tall) * wide * kLongestModel;
  std::atomic<bool> failed{false};
  auto continued = [&](const double *line, int n, std::size_t step, int before, int after,
                       double *to) {
    try {
      forecast_line(line, n, step, before, after, to);
    } catch (...) {
      failed = true;
    }
  };
  for_each_task(cols, threads_for(work), [&](int j) {
    continued(z + static_cast<std::size_t>(j) * rows, rows, 1, margins.before_rows,
              margins.after_rows,
              out + (static_cast<std::size_t>(margins.before_cols) + j) * column_step);
  });
  if (failed) return false;
  for_each_task(tall, threads_for(work), [&](int i) {
    const double *row = out + static_cast<std::size_t>(margins.before_cols) * column_step + i;
    continued(row, cols, column_step, margins.before_cols, margins.after_cols, out + i);
  });
  return !failed;
}

}  // namespace ondo
