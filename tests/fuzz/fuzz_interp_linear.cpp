// Linear interpolation with strictly increasing abscissas (unordered ones
// raise an R error, which this binary has no R for), any values and any
// evaluation points.
//
// Input: m (byte, -1 .. 4), nd (byte, 2 .. 65), ne (byte, 0 .. 64), the
// sample encoding, then nd positive steps between abscissas, nd·m values
// and ne evaluation points.
//
// Checks: a result is returned; its block holds m·ne doubles, each one the interpolant
// computed the plain way (interval of the first interior abscissa above t,
// else the last; products added, then divided by the interval's width);
// the inputs are left as they were.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "ondo.h"

namespace {

// Strictly increasing finite abscissas built from positive steps.  Starts
// and steps are bounded so that 65 of them stay below the largest double; a
// step too small to move the abscissa moves it by one ulp.
std::vector<double> increasing_abscissas(fuzz::ByteReader &in, int nd,
                                         uint8_t mode) {
  std::vector<double> t(nd);
  t[0] = in.sample(mode);
  if (!(std::fabs(t[0]) <= 1e300)) t[0] = 0.0;
  for (int j = 1; j < nd; ++j) {
    double step = std::fabs(in.sample(mode));
    if (!(step <= 1e306)) step = 1.0;
    const double next = t[j - 1] + step;
    t[j] = next > t[j - 1] ? next : std::nextafter(t[j - 1], INFINITY);
  }
  return t;
}

double plain_interpolant(int m, int nd, const std::vector<double> &t_data,
                         const std::vector<double> &y_data, int i, double t) {
  int left = nd - 2;
  for (int j = 1; j <= nd - 2; ++j) {
    if (t < t_data[j]) {
      left = j - 1;
      break;
    }
  }
  const int right = left + 1;
  const double a = (t_data[right] - t) * y_data[i + left * m];
  const double b = (t - t_data[left]) * y_data[i + right * m];
  return (a + b) / (t_data[right] - t_data[left]);
}

// A heap copy of exactly the vector's size, so that reads past it are caught.
double *exact_copy(const std::vector<double> &v) {
  double *p = static_cast<double *>(std::malloc(v.size() * sizeof(double) + !v.size()));
  if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(double));
  return p;
}

bool unchanged(const double *p, const std::vector<double> &v) {
  return v.empty() || std::memcmp(p, v.data(), v.size() * sizeof(double)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  const int m = in.byte() % 6 - 1;
  const int nd = in.byte() % 64 + 2;
  const int ne = in.byte() % 65;
  const uint8_t mode = in.byte();

  const std::vector<double> t_data = increasing_abscissas(in, nd, mode);
  std::vector<double> y_data(static_cast<std::size_t>(m > 0 ? m : 0) * nd);
  for (double &y : y_data) y = in.sample(mode);
  std::vector<double> t_eval(ne);
  for (double &t : t_eval) t = in.sample(mode);

  double *t_data_p = exact_copy(t_data);
  double *y_data_p = exact_copy(y_data);
  double *t_eval_p = exact_copy(t_eval);

  double *y_eval = interp_linear(m, nd, t_data_p, y_data_p, ne, t_eval_p);
  fuzz::check(y_eval != nullptr, "no result");
  const std::size_t values = static_cast<std::size_t>(m > 0 ? m : 0) * ne;
  fuzz::check(values == 0 || fuzz::holds_exactly(y_eval, values),
              "result block of the wrong size");
  for (int k = 0; k < ne; ++k)
    for (int i = 0; i < m; ++i)
      fuzz::check(fuzz::same_double(y_eval[i + k * m],
                                    plain_interpolant(m, nd, t_data, y_data, i,
                                                      t_eval[k])),
                  "interpolant differs from the plain computation");
  fuzz::check(unchanged(t_data_p, t_data) && unchanged(y_data_p, y_data) &&
                  unchanged(t_eval_p, t_eval),
              "input modified");

  std::free(y_eval);
  std::free(t_data_p);
  std::free(y_data_p);
  std::free(t_eval_p);
  return 0;
}
