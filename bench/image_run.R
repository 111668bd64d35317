# One timed decomposition of the benchmark image in a fresh process:
# Rscript image_run.R <method> <n>.  Prints "seconds peak_MiB growth_MiB
# parts err_fine err_coarse err_slope": the process's peak resident memory
# and how far the decomposition raised it, the number of parts (IMFs and
# residual, or modes), and for n <= 512 the error of each component of the
# image recovered by the best group of adjacent parts (NA above, where only
# fif2d() runs).
args <- commandArgs(trailingOnly = TRUE)
method <- args[1]; n <- as.integer(args[2])
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))

# Two gratings, of wavelengths 6 and 40 pixels at 20 and 70 degrees, and a
# slope rising by 1.5 across the image.
bench_image_components <- function(n) {
  at <- seq_len(n)
  grating <- function(wavelength, degrees) {
    a <- degrees * pi / 180
    outer(at, at, function(i, j) cos(2 * pi * (i * cos(a) + j * sin(a)) / wavelength))
  }
  list(fine = grating(6, 20), coarse = grating(40, 70),
       slope = outer(at, at, function(i, j) (i + 0.5 * j) / n))
}

# The relative RMS error, away from the edges (the outer 5% on each side
# left out), of the best sum of adjacent parts against each component.
component_errors <- function(parts, components) {
  n <- dim(parts)[1L]
  inner <- seq(ceiling(0.05 * n) + 1, n - ceiling(0.05 * n))
  count <- dim(parts)[3L]
  sums <- list()
  for (first in seq_len(count)) {
    running <- 0
    for (last in first:count) {
      running <- running + parts[inner, inner, last]
      sums[[length(sums) + 1L]] <- running
    }
  }
  vapply(components, function(truth) {
    truth <- truth[inner, inner]
    min(vapply(sums, function(s) sqrt(mean((s - truth)^2) / mean(truth^2)), 0))
  }, 0)
}

components <- bench_image_components(n)
z <- components$fine + components$coarse + components$slope

# Each method: its call (timed), then its parts as one array of rows x
# columns x parts (after the clock stops).
ondo <- function(boundary) list(
  run = function(z) ONDO::fif2d(z, boundary = boundary, progress = FALSE),
  parts = as.array)
method_of <- switch(method,
  ONDO = ondo("mirror"),
  "ONDO-periodic" = ondo("periodic"),
  "ONDO-predict" = ondo("predict"),
  VMDecomp = list(
    run = function(z) {
      set.seed(1)
      # The settings of the method's authors' two-dimensional example, with
      # the tolerance VMDecomp suggests (1e-6 to 1e-7; the looser one).
      VMDecomp::vmd(z, alpha = 5000, tau = 0.25, K = 3, DC = TRUE, init = 1,
                    tol = 1e-6)
    },
    parts = function(d) d$u),
  EMD = list(
    run = function(z) {
      # emd2d() fits its envelopes with fields::mKrig(), which looks its
      # covariance function up by name: fields must be attached.
      suppressPackageStartupMessages(library(fields))
      EMD::emd2d(z)
    },
    parts = function(d) array(c(unlist(d$imf), d$residue), dim = c(dim(z), d$nimf + 1L))),
  stop("unknown method ", method)
)
source(file.path(here, "peak_memory.R"))
invisible(loadNamespace(if (startsWith(method, "ONDO")) "ONDO" else method))
before <- peak_mib()
seconds <- system.time(result <- method_of$run(z))[["elapsed"]]
after <- peak_mib()
# Above 512 pixels a side the parts are counted without being gathered.
parts <- if (n <= 512) method_of$parts(result) else NULL
count <- if (is.null(parts)) result$nimf + 1L else dim(parts)[3L]
errors <- if (is.null(parts)) rep(NA_real_, 3) else component_errors(parts, components)
cat(sprintf("%.3f %.1f %.1f %d %.4f %.4f %.4f\n", seconds, after, after - before,
            count, errors[1], errors[2], errors[3]))
