// The interpolation, quadrature-node and vector utilities, for the library's
// own callers (the mask builder uses interp_linear).  Results are new C-heap
// arrays for the caller to free.  The routines that check their arguments
// (interp_linear and the abscissas) report a bad one through R's error
// stream and R's error "ONDO: fatal error", which does not return: call
// them on R's main thread, holding no owner with a destructor.
#ifndef ONDO_INTERP_INTERP_H
#define ONDO_INTERP_INTERP_H

namespace ondo {

// Piecewise-linear interpolation of m-component data (column-major m x nd)
// at ne points: m x ne values.  Needs nd >= 2 strictly increasing t_data.
double *interp_linear(int m, int nd, const double *t_data, const double *y_data,
                      int ne, const double *t_eval) noexcept;

// The n nodes of a quadrature rule on [-1, 1] (or mapped onto [a, b]):
// Clenshaw-Curtis, Fejer's first and second rules, closed and open
// Newton-Cotes.  Needs n >= 1.
double *cc_abscissas(int n) noexcept;
double *cc_abscissas_ab(double a, double b, int n) noexcept;
double *f1_abscissas(int n) noexcept;
double *f1_abscissas_ab(double a, double b, int n) noexcept;
double *f2_abscissas(int n) noexcept;
double *f2_abscissas_ab(double a, double b, int n) noexcept;
double *ncc_abscissas(int n) noexcept;
double *ncc_abscissas_ab(double a, double b, int n) noexcept;
double *nco_abscissas(int n) noexcept;
double *nco_abscissas_ab(double a, double b, int n) noexcept;

// Lagrange interpolation: the nd x ne basis values at t_eval, and the data
// weighed with them through a matrix product.
double *interp_lagrange(int m, int nd, const double *t_data,
                        const double *y_data, int ne,
                        const double *t_eval) noexcept;
double *lagrange_value(int nd, const double *t_data, int ne,
                       const double *t_eval) noexcept;
// The rows_a x cols_b product of column-major a and b.
double *r8mat_mm_new(int rows_a, int cols_a, int cols_b, const double *a,
                     const double *b) noexcept;

// Nearest-neighbour interpolation over sorted abscissas, and the index of
// the entry of a sorted vector nearest to value (-1 for an empty one).
double *interp_nearest(int m, int nd, const double *t_data,
                       const double *y_data, int ne,
                       const double *t_eval) noexcept;
int r8vec_sorted_nearest0(int n, const double *a, double value) noexcept;

// Parameters of the nd points (columns) of an m x nd matrix: cumulative
// polygon length, or the point's position.
double *parameterize_arc_length(int m, int nd, const double *y_data) noexcept;
double *parameterize_index(int m, int nd, const double *y_data) noexcept;

// Linear refinement of a vector (with margins that extend its end lines)
// and bilinear resampling of an m x n matrix to m_out x n_out.
double *r8vec_expand_linear(int n, const double *x, int n_insert) noexcept;
double *r8vec_expand_linear2(int n, const double *x, int n_before, int n_insert,
                             int n_after) noexcept;
double *r8mat_expand_linear2(int m, int n, const double *a, int m_out,
                             int n_out) noexcept;

// Small tools over doubles and sorted vectors.
double r8_abs(double x) noexcept;
int r8vec_ascends_strictly(int n, const double *x) noexcept;
void r8vec_bracket0(int n, const double *x, double value, int *left,
                    int *right) noexcept;

// The current local date and time on R's console.
void timestamp() noexcept;

}  // namespace ondo

#endif
