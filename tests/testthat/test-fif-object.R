# summary(), d[i] and plot(d, which = ...) of a decomposition.

two_tones <- function(n = 240, frequency = 12) {
  i <- seq_len(n) - 1
  ts(3 * sin(2 * pi * i / 12) + sin(2 * pi * i / 60) + 10, frequency = frequency,
     start = 1990)
}

# A decomposition of k made-up IMFs (no filtering), to test what depends on
# the number of components only.
made_up_fif <- function(k, n = 60) {
  imfs <- outer(seq_len(n), seq_len(k), function(i, j) sin(2 * pi * i / (2 + j)) / j)
  ONDO:::new_fif(list(imfs = imfs, residual = rep(1, n), nimf = k), as.double(seq_len(n)))
}

test_that("summary gives periods in units of time, amplitudes, shares and the orthogonality index", {
  x <- two_tones()
  d <- fif(x)
  s <- summary(d)
  expect_s3_class(s, "summary.fif")
  table <- s$components
  expect_named(table, c("component", "period", "amplitude", "variance"))
  expect_identical(table$component, c(colnames(d$imfs), "residual"))
  expect_equal(sum(table$variance), 100)
  # The strongest IMF is the tone of 12 samples, one year at frequency 12,
  # with its amplitude of 3.
  main <- which.max(table$variance[seq_len(d$nimf)])
  expect_equal(table$period[main], 1, tolerance = 0.05)
  expect_equal(table$amplitude[main], 3, tolerance = 0.05)
  # The same signal as a plain vector: periods in samples.
  expect_equal(summary(fif(as.vector(x)))$components$period, table$period * 12)
  # A level in the residual changes neither the shares nor the index.
  shifted <- d
  shifted$residual <- shifted$residual + 1000
  expect_equal(summary(shifted)$components$variance, table$variance)
  expect_equal(summary(shifted)$orthogonality, s$orthogonality)
  expect_identical(s$time_base, tsp(x))
  expect_identical(s$samples, 240L)

  # Whole cycles of different frequencies are orthogonal; exact copies of
  # each other are not.
  i <- 0:59
  apart <- ONDO:::new_fif(list(imfs = cbind(sin(2 * pi * i / 6), cos(2 * pi * i / 20)),
                               residual = rep(5, 60), nimf = 2L), numeric(60))
  expect_equal(summary(apart)$orthogonality, 0)
  twin <- ONDO:::new_fif(list(imfs = cbind(sin(1:50), sin(1:50)), residual = numeric(50),
                              nimf = 2L), numeric(50))
  expect_equal(summary(twin)$orthogonality, 0.5)
  expect_true(is.na(summary(fif(rep(2, 10)))$orthogonality))

  out <- capture.output(res <- print(s))
  expect_identical(res, s)
  expect_match(out[4], "component +period +amplitude +variance")
  expect_match(out, "periods in units of time \\(12 samples per unit\\)", all = FALSE)
  expect_match(out[length(out)], "orthogonality index: [-0-9.]+$")
})

test_that("shares and numbers are printed without exponents or long tails of zeros", {
  cases <- list(
    list(3.74e-26, "<0.001%"), list(0, "0%"), list(0.0499, "0.0499%"),
    list(0.00167, "0.00167%"), list(84.6, "84.6%"), list(100, "100%"), list(10, "10.0%"))
  for (case in cases) {
    expect_identical(ONDO:::format_share(case[[1]], 3L), case[[2]], info = case[[2]])
  }
  expect_identical(ONDO:::format_significant(c(0.943, 1, 117, 1234.6, NA, -0.0123, 99.96,
                                              6.654e-9, 0), 3L),
                   c("0.943", "1.00", "117", "1235", "-", "-0.0123", "100", "6.65e-09", "0"))
  # A decomposition with a near-empty IMF.
  d <- made_up_fif(3)
  d$imfs[, 3] <- d$imfs[, 3] * 1e-15
  expect_match(capture.output(print(d)), "IMF3 .* <0.001%$", all = FALSE)
})

test_that("d[i] keeps the chosen IMFs and moves the others into the residual", {
  x <- two_tones()
  d <- fif(x)
  k <- d$nimf
  expect_gte(k, 3L)
  selections <- list(positions = 2:3, negative = -1, names = c("IMF3", "IMF1"),
                     logical = c(TRUE, FALSE, rep(TRUE, k - 2)), none = integer(0),
                     zero = 0)
  for (case in names(selections)) {
    i <- selections[[case]]
    kept <- d[i]
    expected_names <- unname(setNames(colnames(d$imfs), colnames(d$imfs))[i])
    expect_s3_class(kept, "fif")
    expect_identical(as.character(colnames(kept$imfs)), expected_names, info = case)
    expect_identical(kept$nimf, length(expected_names), info = case)
    expect_identical(unclass(kept$imfs)[, expected_names],
                     unclass(d$imfs)[, expected_names], info = case)
    expect_equal(as.vector(rowSums(kept$imfs) + kept$residual), as.vector(x),
                 tolerance = 1e-12, info = case)
    expect_identical(tsp(kept$residual), tsp(x), info = case)
    if (length(expected_names) > 0) expect_identical(tsp(kept$imfs), tsp(x), info = case)
    expect_identical(kept$controls, d$controls, info = case)
    positions <- match(expected_names, colnames(d$imfs))
    expect_identical(kept$iterations, d$iterations[positions], info = case)
    expect_identical(kept$mask_length, d$mask_length[positions], info = case)
  }
  expect_identical(d[], d)
  expect_identical(d[seq_len(k)], d)
  expect_true(is.matrix(fif(as.vector(x))[1]$imfs))
})

test_that("d[i] refuses selections that are not one of its IMFs once", {
  d <- made_up_fif(4)
  expect_error(d[5], "there are 4 IMFs; no IMF 5")
  expect_error(d[-7], "no IMF -7")
  expect_error(d[c(1, 1)], "IMF1 is selected twice")
  expect_error(d[c("IMF2", "IMF9")], "no IMF named \"IMF9\"; the IMFs are IMF1, IMF2, IMF3, IMF4")
  expect_error(d[c(TRUE, FALSE)], "one value per IMF \\(4\\), not 2")
  expect_error(d[c(1, NA)], "must not contain NA")
  expect_error(d[list(1)], "by position, name or a logical vector")
  expect_error(d[c(-1, 2)], "mix")
})

test_that("plot draws the chosen panels, over as many pages as needed", {
  pages_drawn <- function(d, ..., height = 900) {
    dir <- tempfile()
    dir.create(dir)
    on.exit(unlink(dir, recursive = TRUE))
    grDevices::png(file.path(dir, "page%02d.png"), width = 500, height = height)
    expect_identical(plot(d, ...), d)
    grDevices::dev.off()
    length(list.files(dir))
  }
  # The pages of a PDF document (of `height` inches), which keeps them all.
  pdf_pages <- function(d, height) {
    file <- tempfile(fileext = ".pdf")
    on.exit(unlink(file))
    grDevices::pdf(file, width = 7, height = height, compress = FALSE)
    plot(d)
    grDevices::dev.off()
    sum(grepl("/Type /Page\\b(?!s)", readLines(file, warn = FALSE), perl = TRUE))
  }
  d22 <- made_up_fif(22)  # 24 panels with the signal and the residual
  expect_identical(pages_drawn(d22, per_page = 8), 3L)
  expect_identical(pages_drawn(d22, per_page = 30), 1L)
  # By default as many as fit a device that keeps its pages: 12.5 inches
  # hold 16, 4 inches 4.  An image file gets them all on one page.
  expect_identical(pdf_pages(d22, height = 12.5), 2L)
  expect_identical(pdf_pages(d22, height = 4), 6L)
  expect_identical(pages_drawn(d22), 1L)
  expect_identical(pages_drawn(d22, which = c(1, 5), per_page = 4), 1L)
  chosen <- drawn_calls(plot(d22, which = c(5, 1), per_page = 4))
  expect_identical(drawn_texts(chosen, "C_mtext"),
                   c("signal", "IMF5", "IMF1", "residual", "sample", "FIF decomposition"))
  expect_equal(drawn(chosen, "C_plotXY")[[2L]]$y, unname(d22$imfs[, 5]))
  expect_identical(pages_drawn(d22, which = 1:12, input = FALSE, residual = FALSE,
                               per_page = 4), 3L)
  expect_error(pages_drawn(d22, which = 23), "no IMF 23")
  expect_error(plot(made_up_fif(0), input = FALSE, residual = FALSE), "nothing to draw")

  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  plot(d22, per_page = 5)
  expect_identical(graphics::par("mfrow"), c(1L, 1L))  # restored
})

test_that("a decomposition of any class whose parts disagree is refused by its validator", {
  signal <- made_up_fif(3)
  joint <- fif(cbind(a = sin(1:120 / 2), b = cos(1:120 / 5)), joint = TRUE, progress = FALSE)
  # fif()'s mask factor, which splits this small image into three IMFs.
  image <- fif2d(outer(1:30, 1:30, function(i, j) sin(i / 1.3) + cos(j / 4) + sin((i + j) / 9)),
                 mask_factor = 1.6, progress = FALSE)
  tamper <- function(d, name, value) {
    d[[name]] <- value
    d
  }
  cases <- list(
    list(tamper(signal, "nimf", 2L), "not a decomposition: `nimf` must be the number of IMFs"),
    list(tamper(signal, "iterations", 1:2), "`iterations` and `mask_length` need one value per IMF"),
    list(tamper(signal, "residual", 1:59), "one row per sample"),
    list(tamper(signal, "residual", ts(signal$residual, start = 3)), "the same time base"),
    list(tamper(signal, "imfs", unname(signal$imfs)), "the IMFs must be named"),
    list(tamper(joint, "residual", joint$residual[, 1, drop = FALSE]),
         "not a joint decomposition: `residual` must be a matrix of samples x channels"),
    list(tamper(joint, "mask_length", 1), "need one value per IMF"),
    list(tamper(image, "residual", image$residual[-1, ]),
         "not a decomposition of an image: `imfs` must be an array of rows x columns x IMFs"),
    list(tamper(image, "nimf", 0L), "`nimf` must be the number of IMFs")
  )
  for (case in cases) {
    expect_error(ONDO:::validate_decomposition(case[[1]]), case[[2]], fixed = TRUE,
                 info = case[[2]])
  }
  for (d in list(signal, joint, image)) {
    expect_identical(ONDO:::validate_decomposition(d), d)
  }

  h <- hilbert(signal)
  expect_identical(ONDO:::validate_fif_hilbert(h), h)
  expect_error(ONDO:::validate_fif_hilbert(tamper(h, "time", h$time[-1])),
               "not a Hilbert transform: `time` must have one value per sample.", fixed = TRUE)
  expect_error(ONDO:::validate_fif_hilbert(tamper(h, "phase", h$phase[, 1:2])),
               "must have one shape", fixed = TRUE)
  expect_error(ONDO:::validate_fif_hilbert(tamper(h, "frequency_unit", "Hz")),
               "must name a unit of frequency", fixed = TRUE)
  expect_error(ONDO:::new_fif_set(list(a = signal, b = joint)),
               "not a set of fif: every member must be of class \"fif\"", fixed = TRUE)
  expect_error(ONDO:::new_fif_set(list(signal)), "every member must be named", fixed = TRUE)
})

test_that("d[i] and combine() keep every part in step, whatever the class", {
  joint <- fif(cbind(a = sin(1:120 / 2), b = cos(1:120 / 5)), joint = TRUE, progress = FALSE)
  # fif()'s mask factor, which splits this small image into three IMFs.
  image <- fif2d(outer(1:30, 1:30, function(i, j) sin(i / 1.3) + cos(j / 4) + sin((i + j) / 9)),
                 mask_factor = 1.6, progress = FALSE)
  for (d in list(made_up_fif(3), joint, image)) {
    kept <- d[c(2, 1)]
    expect_identical(kept$nimf, 2L)
    expect_identical(kept$iterations, d$iterations[c(2, 1)])
    expect_identical(kept$mask_length, d$mask_length[c(2, 1)])
    expect_identical(ONDO:::imf_labels(kept), c("IMF2", "IMF1"))
    expect_identical(ONDO:::imf_values(kept, 1L), ONDO:::imf_values(d, 2L))
    expect_identical(attributes(kept$residual), attributes(d$residual))
    # Merging the first two IMFs into one keeps the first's per-IMF values.
    merged <- ONDO:::merge_imfs(d, c(1L, 1L, seq_len(d$nimf - 2L) + 1L))
    expect_identical(merged$nimf, d$nimf - 1L)
    expect_identical(merged$iterations, d$iterations[-2L])
    expect_equal(ONDO:::imf_values(merged, 1L),
                 ONDO:::imf_values(d, 1L) + ONDO:::imf_values(d, 2L))
    expect_identical(merged$residual, d$residual)
  }
})

# One decomposition of each shape, with the input it adds up to (for a
# joint decomposition each channel; as a vector in the order of the
# residual).
every_shape <- function() {
  i <- seq_len(150) - 1
  channels <- cbind(a = sin(2 * pi * i / 7) + sin(2 * pi * i / 31),
                    b = cos(2 * pi * i / 9) + 0.01 * i)
  image <- outer(1:30, 1:28, function(r, c) sin(r / 1.3) + cos(c / 4) + sin((r + c) / 9))
  list(signal = list(d = fif(two_tones(), progress = FALSE), input = as.vector(two_tones())),
       joint = list(d = fif(channels, joint = TRUE, progress = FALSE), input = as.vector(channels)),
       image = list(d = fif2d(image, mask_factor = 1.6, boundary = "mirror",
                                 progress = FALSE),
                    input = as.vector(image)))
}

test_that("every shape shares the parent's d[i], combine() and as.data.frame()", {
  for (shape in names(every_shape())) {
    case <- every_shape()[[shape]]
    d <- case$d
    expect_s3_class(d, "fif_decomposition")
    expect_gte(d$nimf, 3L)
    # d[i]: the IMFs kept by name, the rest in the residual.
    kept <- d[c(3, 1)]
    expect_s3_class(kept, class(d)[1L])
    expect_identical(ONDO:::imf_labels(kept), c("IMF3", "IMF1"), info = shape)
    expect_equal(as.vector(ONDO:::sum_along(ONDO:::plain_imfs(kept), ONDO:::imf_layout(d)$axis)) +
                   as.vector(kept$residual), case$input, tolerance = 1e-12, info = shape)
    # combine(): with an infinite tolerance every run of IMFs with a scale
    # is one; the parts still add up.
    merged <- combine(d, tolerance = Inf)
    expect_s3_class(merged, class(d)[1L])
    expect_lt(merged$nimf, d$nimf)
    expect_identical(merged$residual, d$residual)
    # as.data.frame(): wide, where each value lies and one column per
    # component adding up to the input; long, the same values.
    wide <- as.data.frame(d, long = FALSE)
    components <- c(ONDO:::imf_labels(d), "residual")
    expect_identical(tail(names(wide), length(components)), components, info = shape)
    expect_equal(rowSums(wide[components]), case$input, tolerance = 1e-12, info = shape)
    long <- as.data.frame(d, long = TRUE)
    expect_identical(nrow(long), nrow(wide) * length(components), info = shape)
    expect_setequal(long$value, unlist(wide[components], use.names = FALSE))
  }
  image <- every_shape()$image$d
  expect_named(as.data.frame(image), c("row", "column", ONDO:::imf_labels(image), "residual"))
  expect_identical(as.data.frame(image)$residual[31], image$residual[1, 2])
  joint <- every_shape()$joint$d
  expect_named(as.data.frame(joint, long = FALSE),
               c("channel", "time", ONDO:::imf_labels(joint), "residual"))
})

test_that("a verb that has no meaning for a shape says so, naming the shape", {
  image <- every_shape()$image$d
  expect_error(hilbert(image), "a decomposition of an image (class \"fif2d\") has none",
               fixed = TRUE)
  expect_error(hilbert(1:10), "not an object of class \"integer\"; decompose the signal first")
  expect_error(combine(1:10), "returned by fif() or fif2d()", fixed = TRUE)
  set <- fif(cbind(a = sin(1:100), b = cos(1:100 / 3)), progress = FALSE)
  expect_error(as.data.frame(set, long = FALSE),
               "no meaning for a set of decompositions", fixed = TRUE)
  expect_identical(as.data.frame(set, long = TRUE), as.data.frame(set))
})

test_that("d[[name]] gives an element, a joint decomposition's channel, or an error", {
  shapes <- every_shape()
  for (shape in names(shapes)) {
    d <- shapes[[shape]]$d
    expect_identical(d[["residual"]], d$residual, info = shape)
    expect_identical(d[[2]], d$residual, info = shape)
    expect_error(d[["zz"]], "has no element \"zz\"; its elements are imfs, residual, nimf",
                 info = shape)
  }
  joint <- shapes$joint$d
  expect_identical(joint[["b"]], ONDO:::joint_channel(joint, 2L))
  expect_error(joint[["c"]], "and its channels a, b.", fixed = TRUE)
  set <- fif(cbind(a = sin(1:100), b = cos(1:100 / 3)), progress = FALSE)
  expect_identical(set[["b"]], unclass(set)[["b"]])
  expect_error(set[["c"]], "no signal \"c\" among the 2 signals (a, b).", fixed = TRUE)
})

test_that("one column of a matrix or a data frame is one signal, a list of one a set of one", {
  x <- sin(1:200 / 3) + cos(1:200 / 11)
  d <- fif(x, progress = FALSE)
  expect_identical(fif(cbind(x), progress = FALSE), d)
  expect_identical(fif(data.frame(x = x), progress = FALSE), d)
  expect_identical(fif(t(x), progress = FALSE), d)
  # A time series keeps its time base in every one-column form.
  series <- stats::ts(x, start = 1990, frequency = 12)
  timed <- fif(series, progress = FALSE)
  for (one in list(cbind(series), data.frame(x = series))) {
    expect_identical(fif(one, progress = FALSE), timed)
  }
  one <- fif(list(x = x), progress = FALSE)
  expect_s3_class(one, "fif_set")
  expect_identical(unclass(one[["x"]]), unclass(d))
  expect_error(fif(data.frame(x = letters)), "must be a numeric vector")
})
