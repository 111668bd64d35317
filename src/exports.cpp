// The library's C interface (inst/include/ondo.h): every exported name is
// defined here and forwards to the module that does the work, so that the
// modules themselves call each other through their internal headers.
#include "ondo.h"

#include "dft/dft.h"
#include "extrema/maxmins.h"
#include "fif/driver.h"
#include "interp/interp.h"
#include "mask/mask.h"

extern "C" {

// The driver's latest extremum list; only the driver writes it.
MaxMinList MaxMin = {nullptr, 0};

// Exported for native callers; nothing in the library reads or writes it.
int fappo = 0;

// Passes the exported MaxMin itself as the driver's extremum list, so successive calls work on the
// same process-wide object and calls must not overlap.
ImfNode FIF_v2_1(double *x, int n, int *nimf) {
  return ondo::extract_imfs_specified(x, n, nimf, MaxMin);
}

double *getMask(const double *table, int table_len, double half_length,
                int *out_len, double tolerance) {
  return ondo::get_mask(table, table_len, half_length, out_len, tolerance);
}

// An empty list, {nullptr, 0}, stands for no extremum as well as for null x, n < 2 or a failed
// allocation, so the caller cannot tell these apart. Positions come back ascending, maxima and
// minima mixed without a mark. With a small tol, the five samples 0, 1, 0, -1, 0 give positions 1
// and 3: the last sample repeats the first, so the period is 4.
MaxMinList Maxmins_v3_8(const double *x, unsigned int n, double tol) {
  return ondo::find_extrema(x, n, tol);
}

// Usable as a qsort callback on int arrays; both pointers are read as int, and equal positions
// compare as 0.
int comp(const void *a, const void *b) { return ondo::compare_positions(a, b); }

// Keeps only the cosine sums, so the phase is lost: x = {1, 2} gives {3, -1}. The null observer
// means nothing can stop the n * n terms midway; null comes back for null x, n <= 0 or a failed
// allocation.
double *realFFT(const double *x, int n) {
  return ondo::real_dft(x, n, nullptr);
}

// Returns 2n doubles covering all n frequencies, not a half spectrum, in a block that the caller
// owns.
double *fft_dir(const double *x, int n) {
  return ondo::forward_dft(x, n, nullptr);
}

// Here n counts (re, im) pairs, so X must hold 2n doubles. The division by n makes this undo
// fft_dir up to rounding; the imaginary part of the inverse is dropped.
double *fft_inv(const double *X, int n) {
  return ondo::inverse_dft(X, n, nullptr);
}

double *interp_linear(int m, int nd, const double *t_data, const double *y_data,
                      int ne, const double *t_eval) {
  // The ondo:: qualifier is essential wherever both names match: without it the call would find
  // this exported function and recurse without end.
  return ondo::interp_linear(m, nd, t_data, y_data, ne, t_eval);
}

double *cc_abscissas(int n) { return ondo::cc_abscissas(n); }

double *cc_abscissas_ab(double a, double b, int n) {
  return ondo::cc_abscissas_ab(a, b, n);
}

double *f1_abscissas(int n) { return ondo::f1_abscissas(n); }

double *f1_abscissas_ab(double a, double b, int n) {
  return ondo::f1_abscissas_ab(a, b, n);
}

double *f2_abscissas(int n) { return ondo::f2_abscissas(n); }

double *f2_abscissas_ab(double a, double b, int n) {
  return ondo::f2_abscissas_ab(a, b, n);
}

double *ncc_abscissas(int n) { return ondo::ncc_abscissas(n); }

double *ncc_abscissas_ab(double a, double b, int n) {
  return ondo::ncc_abscissas_ab(a, b, n);
}

double *nco_abscissas(int n) { return ondo::nco_abscissas(n); }

double *nco_abscissas_ab(double a, double b, int n) {
  return ondo::nco_abscissas_ab(a, b, n);
}

double *interp_lagrange(int m, int nd, const double *t_data,
                        const double *y_data, int ne, const double *t_eval) {
  return ondo::interp_lagrange(m, nd, t_data, y_data, ne, t_eval);
}

// Takes no data values, so the result depends only on the nodes and the evaluation points.
double *lagrange_value(int nd, const double *t_data, int ne,
                       const double *t_eval) {
  return ondo::lagrange_value(nd, t_data, ne, t_eval);
}

double *r8mat_mm_new(int rows_a, int cols_a, int cols_b, const double *a,
                     const double *b) {
  return ondo::r8mat_mm_new(rows_a, cols_a, cols_b, a, b);
}

double *interp_nearest(int m, int nd, const double *t_data,
                       const double *y_data, int ne, const double *t_eval) {
  return ondo::interp_nearest(m, nd, t_data, y_data, ne, t_eval);
}

int r8vec_sorted_nearest0(int n, const double *a, double value) {
  return ondo::r8vec_sorted_nearest0(n, a, value);
}

double *parameterize_arc_length(int m, int nd, const double *y_data) {
  return ondo::parameterize_arc_length(m, nd, y_data);
}

double *parameterize_index(int m, int nd, const double *y_data) {
  return ondo::parameterize_index(m, nd, y_data);
}

double *r8vec_expand_linear(int n, const double *x, int n_insert) {
  return ondo::r8vec_expand_linear(n, x, n_insert);
}

double *r8vec_expand_linear2(int n, const double *x, int n_before, int n_insert,
                             int n_after) {
  return ondo::r8vec_expand_linear2(n, x, n_before, n_insert, n_after);
}

double *r8mat_expand_linear2(int m, int n, const double *a, int m_out,
                             int n_out) {
  return ondo::r8mat_expand_linear2(m, n, a, m_out, n_out);
}

double r8_abs(double x) { return ondo::r8_abs(x); }

int r8vec_ascends_strictly(int n, const double *x) {
  return ondo::r8vec_ascends_strictly(n, x);
}

// Returns nothing itself; the bracket comes back through left and right.
void r8vec_bracket0(int n, const double *x, double value, int *left,
                    int *right) {
  ondo::r8vec_bracket0(n, x, value, left, right);
}

void timestamp(void) { ondo::timestamp(); }

}  // extern "C"
