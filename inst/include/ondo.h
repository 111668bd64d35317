/*
 * ondo.h - public C interface of the ONDO native library.
 *
 * ONDO decomposes a real signal into intrinsic mode functions (IMFs) by
 * Fast Iterative Filtering.  Every routine declared here is exported from
 * ONDO.so with C linkage under its plain name.  Arrays returned by these
 * routines are allocated with malloc/calloc and belong to the caller, who
 * releases them with free().
 *
 * The routines that check their arguments (interp_linear and the abscissa
 * generators) report a bad argument through R: they print three lines on
 * R's error stream and raise the R error "ONDO: fatal error".  Call them
 * only from R's main thread, inside an R session.
 */
#ifndef ONDO_H
#define ONDO_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ONDO_API
#else
#define ONDO_API __attribute__((visibility("default")))
#endif

/* Positions of the maxima and minima of a signal, in ascending order.
 * The empty list is {NULL, 0}.  `positions` is released with free(). */
typedef struct MaxMinList {
  int *positions;
  int count;
} MaxMinList;

/* One record of the decomposition's output chain: one per IMF, then one
 * terminal record.  Only the count written by FIF_v2_1 tells how many
 * records at the head of the chain are IMFs. */
typedef struct ImfNode {
  double mask_length;     /* mask half-length the IMF was extracted with */
  int min_index;          /* index of the mask spectrum's floor */
  double min_value;       /* the floor value subtracted from the spectrum */
  int iterations;         /* filter iterations applied, 1..200 */
  struct ImfNode *next;   /* following record, NULL in the last one */
  double *values;         /* n doubles, or NULL where nothing was stored */
} ImfNode;

/* The driver's latest extremum list; empty between calls. */
extern ONDO_API MaxMinList MaxMin;
/* Zero at load; not used by the library. */
extern ONDO_API int fappo;

/* Decomposition driver.  Overwrites x; reads the IMF limit from *nimf and
 * writes back the number of IMFs extracted.  The caller frees the head's
 * values and every later record with its values.  Not re-entrant. */
ONDO_API ImfNode FIF_v2_1(double *x, int n, int *nimf);

/* Resamples `table` into a symmetric mask of odd length written to
 * *out_len.  NULL on failure. */
ONDO_API double *getMask(const double *table, int table_len,
                         double half_length, int *out_len, double tolerance);

/* Extremum finder over n samples read as one period of a periodic signal. */
ONDO_API MaxMinList Maxmins_v3_8(const double *x, unsigned int n, double tol);
/* qsort comparator for int positions. */
ONDO_API int comp(const void *a, const void *b);

/* Direct-summation Fourier transforms; NULL for a NULL input, n <= 0 or a
 * failed allocation.  Complex arrays hold (re, im) pairs. */
ONDO_API double *realFFT(const double *x, int n);
ONDO_API double *fft_dir(const double *x, int n);
ONDO_API double *fft_inv(const double *X, int n);

/* Piecewise-linear interpolation of m-component data (column-major). */
ONDO_API double *interp_linear(int m, int nd, const double *t_data,
                               const double *y_data, int ne,
                               const double *t_eval);

/* Quadrature abscissas on [-1, 1] and on [a, b]. */
ONDO_API double *cc_abscissas(int n);
ONDO_API double *cc_abscissas_ab(double a, double b, int n);
ONDO_API double *f1_abscissas(int n);
ONDO_API double *f1_abscissas_ab(double a, double b, int n);
ONDO_API double *f2_abscissas(int n);
ONDO_API double *f2_abscissas_ab(double a, double b, int n);
ONDO_API double *ncc_abscissas(int n);
ONDO_API double *ncc_abscissas_ab(double a, double b, int n);
ONDO_API double *nco_abscissas(int n);
ONDO_API double *nco_abscissas_ab(double a, double b, int n);

/* Interpolation and vector utilities. */
ONDO_API double *interp_lagrange(int m, int nd, const double *t_data,
                                 const double *y_data, int ne,
                                 const double *t_eval);
ONDO_API double *lagrange_value(int nd, const double *t_data, int ne,
                                const double *t_eval);
ONDO_API double *r8mat_mm_new(int rows_a, int cols_a, int cols_b,
                              const double *a, const double *b);
ONDO_API double *interp_nearest(int m, int nd, const double *t_data,
                                const double *y_data, int ne,
                                const double *t_eval);
ONDO_API int r8vec_sorted_nearest0(int n, const double *a, double value);
ONDO_API double *parameterize_arc_length(int m, int nd, const double *y_data);
ONDO_API double *parameterize_index(int m, int nd, const double *y_data);
ONDO_API double *r8vec_expand_linear(int n, const double *x, int n_insert);
ONDO_API double *r8vec_expand_linear2(int n, const double *x, int n_before,
                                      int n_insert, int n_after);
ONDO_API double *r8mat_expand_linear2(int m, int n, const double *a,
                                      int m_out, int n_out);
ONDO_API double r8_abs(double x);
ONDO_API int r8vec_ascends_strictly(int n, const double *x);
ONDO_API void r8vec_bracket0(int n, const double *x, double value, int *left,
                             int *right);
ONDO_API void timestamp(void);

#ifdef __cplusplus
}
#endif

#endif /* ONDO_H */
