# A decomposition does not depend on the signal's magnitude: scaled by a
# power of two it is the same bits scaled, by any other factor the same up
# to rounding, and every finite magnitude decomposes and can be read.

magnitude_fixture <- function(n = 240) {
  i <- seq_len(n) - 1
  sin(2 * pi * i / 9.3) + 0.5 * sin(2 * pi * i / 41) + 0.01 * i
}

same_parts <- function(d, reference, factor) {
  if (inherits(d, "fif_set")) {
    return(identical(names(d), names(reference)) &&
             all(mapply(same_parts, d, reference, MoreArgs = list(factor = factor))))
  }
  identical(d$nimf, reference$nimf) &&
    identical(unclass(d$imfs), factor * unclass(reference$imfs)) &&
    identical(d$residual, factor * reference$residual)
}

test_that("a power of two scales every part bit for bit, over the whole range", {
  skip_if_under_valgrind()
  set.seed(7)
  signals <- list(tones = magnitude_fixture(), noise = rnorm(200))
  for (name in names(signals)) {
    x <- signals[[name]]
    for (boundary in c("predict", "periodic", "odd_taper")) {
      reference <- fif(x, boundary = boundary)
      for (k in c(-1000, -500, -100, 100, 500, 1000)) {
        expect_true(same_parts(fif(2^k * x, boundary = boundary), reference, 2^k),
                    info = paste(name, boundary, k))
      }
    }
  }
})

test_that("parts added up for a short record round as they would unscaled", {
  # At 2^-1000 some of this signal's IMF values are subnormal; two of its
  # IMFs share a period and are added up.
  i <- 0:999
  x <- sin(2 * pi * i / 37.3) + 8 * (i / 1000 - 0.3)^2
  reference <- fif(x, boundary = "odd_taper")
  expect_true(same_parts(fif(2^-1000 * x, boundary = "odd_taper"), reference, 2^-1000))
})

test_that("any other factor gives the same IMFs up to rounding", {
  skip_if_under_valgrind()
  x <- magnitude_fixture()
  for (boundary in c("predict", "periodic", "ends", "mirror")) {
    reference <- fif(x, boundary = boundary)
    # The forecast of "predict" is a long recursion that carries the
    # rounding of its model further than the filtering does.
    bound <- if (boundary == "predict") 1e-8 else 1e-12
    for (factor in c(3, 1e-7, 1e250)) {
      d <- fif(factor * x, boundary = boundary)
      expect_identical(d$nimf, reference$nimf, info = paste(boundary, factor))
      expect_lte(max(abs(d$imfs / factor - reference$imfs)), bound * max(abs(x)))
    }
  }
})

test_that("every finite magnitude decomposes, spikes included, and every method reads it", {
  x <- magnitude_fixture(120)
  set.seed(3)
  spike <- c(rnorm(59), 1, rnorm(60))
  signals <- list(
    "near the smallest normal" = 2^-1020 * x,
    "1e-300" = 1e-300 * x,
    "1e200" = 1e200 * x,
    "near the largest" = (.Machine$double.xmax / 4 / max(abs(x))) * x,
    "spike at 1e300" = replace(spike, 60, 1e300),
    "spike near the largest" = replace(spike, 60, .Machine$double.xmax)
  )
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (name in names(signals)) {
    d <- fif(signals[[name]])
    expect_true(all(is.finite(as.matrix(d))), info = name)
    expect_lte(max(abs(rowSums(as.matrix(d)) - signals[[name]])),
               1e-12 * max(abs(signals[[name]])))
    s <- summary(d)
    expect_true(all(is.finite(s$components$amplitude)), info = name)
    expect_output(print(d), "residual")
    expect_output(print(s), "orthogonality")
    # Near the smallest normal number R's axis code warns that it widened
    # a tiny range; the drawing itself must not fail.
    expect_no_error(suppressWarnings(plot(d, ask = FALSE)))
    expect_s3_class(combine(d), "fif")
    if (d$nimf > 0L) {
      h <- hilbert(d)
      expect_true(all(is.finite(h$amplitude)), info = name)
      expect_output(print(h), "IMF1")
      expect_no_error(suppressWarnings(plot(h)))
      expect_no_error(suppressWarnings(plot(h, energy = TRUE)))
    }
  }
})

test_that("scaled signals keep their IMF count at the ends of the range", {
  x <- magnitude_fixture()
  reference <- fif(x)$nimf
  for (magnitude in c(1e-300, 1e-200, 1e200, 1e300)) {
    expect_identical(fif(magnitude * x)$nimf, reference, info = format(magnitude))
  }
})

test_that("a set's signals are scaled as a single signal is", {
  x <- magnitude_fixture(200)
  s <- fif(cbind(large = 2^900 * x, small = 2^-900 * x, plain = x))
  expect_true(same_parts(s$large, s$plain, 2^900))
  expect_true(same_parts(s$small, s$plain, 2^-900))
})

# The number of IMFs of d, of each member of a set.
part_counts <- function(d) if (inherits(d, "fif_set")) vapply(d, `[[`, 1L, "nimf") else d$nimf

# One input of each shape, with what decomposes it and what its print
# shows: a set, channels together and an image scale as a single signal
# does.
shape_fixtures <- function() {
  i <- seq_len(160) - 1
  channels <- cbind(a = magnitude_fixture(160), b = sin(2 * pi * i / 23) + 0.002 * i,
                    c = cos(2 * pi * i / 7.1) - 0.3 * sin(2 * pi * i / 51))
  image <- outer(seq_len(40), seq_len(36), function(r, c) {
    sin(2 * pi * (r + c) / 6.4 / sqrt(2)) + 0.6 * sin(2 * pi * c / 17) + 0.01 * r
  })
  list(
    signal = list(x = magnitude_fixture(), decompose = function(x) fif(x, progress = FALSE)),
    set = list(x = channels, decompose = function(x) fif(x, progress = FALSE),
               printed = "main periods"),
    joint = list(x = channels,
                 decompose = function(x) fif(x, joint = TRUE, progress = FALSE)),
    "joint, periodic" = list(x = channels, decompose = function(x) {
      fif(x, joint = TRUE, boundary = "periodic", progress = FALSE)
    }),
    image = list(x = image, decompose = function(z) fif2d(z, progress = FALSE)),
    "image, periodic" = list(x = image, decompose = function(z) {
      fif2d(z, boundary = "periodic", progress = FALSE)
    }))
}

test_that("every shape scales by a power of two bit for bit and keeps its count at any magnitude", {
  skip_if_under_valgrind()
  for (shape in names(shape_fixtures())) {
    fixture <- shape_fixtures()[[shape]]
    reference <- fixture$decompose(fixture$x)
    expect_true(all(part_counts(reference) > 1L), info = shape)
    for (k in c(-1000, -300, -1, 1, 300, 1000)) {
      expect_true(same_parts(fixture$decompose(2^k * fixture$x), reference, 2^k),
                  info = paste(shape, k))
    }
    for (magnitude in c(1e-300, 1e300)) {
      expect_identical(part_counts(fixture$decompose(magnitude * fixture$x)),
                       part_counts(reference), info = paste(shape, magnitude))
    }
  }
})

test_that("every shape's decomposition is read at any finite magnitude", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (shape in names(shape_fixtures())) {
    fixture <- shape_fixtures()[[shape]]
    for (magnitude in c(2^-1020, 1e300, .Machine$double.xmax / 4)) {
      d <- fixture$decompose(magnitude * fixture$x)
      info <- paste(shape, magnitude)
      expect_output(print(d), if (is.null(fixture$printed)) "residual" else fixture$printed,
                    info = info)
      expect_output(print(summary(d)), "IMF1", info = info)
      expect_no_error(suppressWarnings(plot(d)))
      expect_true(all(is.finite(as.matrix(as.data.frame(d, long = TRUE)$value))), info = info)
      expect_s3_class(combine(d), class(d)[1L])
    }
  }
})
