// Autoregressive models fitted by Burg's method.
//
// Burg's method fits the models of orders 1, 2, ... in turn.  The model of
// order p predicts x[t] as a[p][1] x[t-1] + ... + a[p][p] x[t-p]; its last
// coefficient (the reflection coefficient) minimises the sum of the squared
// forward and backward prediction errors of order p, and its others follow
// from the model of order p - 1 (Levinson's recursion).  The innovations
// variance falls by the factor 1 - a[p][p]^2 from one order to the next.
#ifndef ONDO_ANALYSIS_BURG_H
#define ONDO_ANALYSIS_BURG_H

namespace ondo {

// The models of orders 1..order_max of x[0..n-1] (taken as it is, not
// less its mean), 1 <= order_max < n: `coefficients` (order_max x
// order_max, column-major) holds in row p - 1 the coefficients a[p][1..p]
// of the model of order p and zeros after them; `variance` (order_max + 1)
// the innovations variance of each order, the mean square of x at order 0.
// Once the prediction errors are all zero the higher orders add nothing
// (reflection coefficients 0).  False when the scratch (2n doubles) cannot
// be allocated.
bool burg_models(const double *x, int n, int order_max, double *coefficients,
                 double *variance) noexcept;

// The model a[0..order-1] (a[j] weighing the value j + 1 steps back) run
// on for m steps past `recent` (its last `order` values, most recent first)
// with no innovations: out[t] = 0.0 + a[0] y[t-1] + ... + a[order-1]
// y[t-order], added in that order, y being `recent` followed by `out`.
void ar_forecast(const double *a, int order, const double *recent, int m,
                 double *out) noexcept;

}  // namespace ondo

#endif
