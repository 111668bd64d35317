/* Calling the ONDO library from C: the extrema of a sampled wave and its
 * strongest frequency.  Every array the library returns belongs to the
 * caller, who releases it with free(). */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "ondo.h"

#define N 64 /* samples of one period of the wave, plus its first again */

int main(void) {
  const double pi = acos(-1.0);
  double x[N];
  for (int i = 0; i < N; ++i) x[i] = sin(2.0 * pi * 3.0 * i / (N - 1));

  /* The samples are read as one period of a periodic signal whose last
   * sample is the first one again.  Three cycles: three maxima and three
   * minima, positions in ascending order. */
  MaxMinList extrema = Maxmins_v3_8(x, N, 1e-11);
  printf("%d extrema at", extrema.count);
  for (int k = 0; k < extrema.count; ++k) printf(" %d", extrema.positions[k]);
  printf("\n");
  free(extrema.positions);

  /* The discrete Fourier transform of one period, as (re, im) pairs. */
  const int n = N - 1;
  double *spectrum = fft_dir(x, n);
  if (spectrum == NULL) return EXIT_FAILURE;
  int peak = 0;
  double peak_size = 0.0;
  for (int f = 0; f <= n / 2; ++f) {
    const double size = hypot(spectrum[2 * f], spectrum[2 * f + 1]);
    if (size > peak_size) {
      peak = f;
      peak_size = size;
    }
  }
  printf("strongest frequency: %d cycles, amplitude %.3f\n", peak,
         2.0 * peak_size / n);
  free(spectrum);
  return EXIT_SUCCESS;
}
