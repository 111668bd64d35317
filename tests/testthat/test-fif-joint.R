# Joint decompositions: the mask rule over the channels, a channel alone,
# refusals, methods and phase locking.

# Three channels sharing a rhythm of period 40, each with one of its own.
shared_rhythm_record <- function(n = 1200, seed = 1) {
  set.seed(seed)
  t <- seq_len(n)
  shared <- sin(2 * pi * t / 40)
  cbind(a = shared + sin(2 * pi * t / 9), b = shared + 0.8 * sin(2 * pi * t / 15),
        c = shared + sin(2 * pi * t / 150)) + matrix(rnorm(3 * n, sd = 0.05), n)
}

joint_controls <- function(engine = "fft", boundary = "periodic", threads = 1L) {
  controls <- ONDO:::decomposition_controls(Inf, 1e-4, 200, 1.6, 1.3, engine, FALSE)
  controls$boundary <- boundary
  controls$threads <- threads
  controls
}

test_that("one channel decomposed jointly is fif() of that channel, bit for bit", {
  # fif() reads a short record's scales (shown_scales()); a joint
  # decomposition leaves its IMFs aligned, so the reading is applied here.
  set.seed(5)
  # The last masks of the short walk are longer than it: the signal is
  # repeated for them.
  walk <- cumsum(rnorm(80)) + sin(1:80)
  tones <- shared_rhythm_record(600)[, "b"]
  for (case in list(c("fft", "periodic"), c("fft", "predict"), c("exact", "periodic"),
                    c("exact", "ends"), c("fft", "periodic", "walk"),
                    c("exact", "periodic", "walk"))) {
    x <- if (length(case) == 3L) walk else tones
    single <- fif(x, engine = case[1], boundary = case[2], progress = FALSE)
    joint <- ONDO:::decompose_joint(cbind(b = x),
                                    joint_controls(case[1], case[2], threads = 2L))
    alone <- ONDO:::joint_channel(joint, 1L)
    if (case[2] != "periodic") alone <- ONDO:::shown_scales(alone)
    expect_identical(unname(alone$imfs), unname(single$imfs), label = case)
    expect_identical(unname(alone$residual), single$residual, label = case)
    expect_identical(alone$iterations, single$iterations)
    expect_identical(alone$mask_length, single$mask_length)
  }
  expect_gt(2 * max(single$mask_length) + 1, length(walk))
})

test_that("every IMF takes the shortest mask the channels' extrema give", {
  x <- shared_rhythm_record(800)
  d <- fif(x, joint = TRUE, boundary = "periodic", progress = FALSE)
  # IMF1's mask follows the channel of the densest extrema, as if alone.
  alone <- vapply(colnames(x), function(j) {
    fif(x[, j], boundary = "periodic", max_imfs = 1, progress = FALSE)$mask_length
  }, 1)
  expect_identical(d$mask_length[1], min(alone))
  expect_true(all(diff(d$mask_length) > 0))
  expect_identical(dim(d$imfs), c(800L, d$nimf, 3L))
  for (j in 1:3) {
    expect_equal(rowSums(d$imfs[, , j]) + d$residual[, j], unname(x[, j]),
                 tolerance = 1e-12)
  }
})

test_that("the shared rhythm lands in one IMF of every channel", {
  x <- shared_rhythm_record()
  d <- fif(x, joint = TRUE, progress = FALSE)
  shared <- sin(2 * pi * seq_len(nrow(x)) / 40)
  errors <- apply(d$imfs, c(2, 3), function(imf) sqrt(mean((imf - shared)^2)))
  best <- apply(errors, 2, which.min)
  expect_identical(unname(best), rep(best[[1]], 3L))
  expect_true(all(errors[cbind(best, 1:3)] < 0.15))
})

test_that("the same bits at any thread count, in both engines", {
  skip_if_under_valgrind()
  x <- shared_rhythm_record(500)
  for (engine in c("fft", "exact")) {
    one <- fif(x, joint = TRUE, engine = engine, threads = 1, progress = FALSE)
    four <- fif(x, joint = TRUE, engine = engine, threads = 4, progress = FALSE)
    one$controls$threads <- four$controls$threads <- NULL
    expect_identical(one, four)
  }
})

test_that("a channel left all zeros by its trend is decomposed beside the others", {
  x <- cbind(line = seq(0, 1, length.out = 300), wave = sin(seq_len(300) / 3))
  d <- fif(x, joint = TRUE, progress = FALSE)
  expect_equal(max(abs(d$imfs[, , "line"])), 0)
  expect_equal(d$residual[, "line"], x[, "line"])
  expect_equal(rowSums(d$imfs[, , "wave"]) + d$residual[, "wave"], x[, "wave"],
               tolerance = 1e-12)
})

test_that("bad records are refused with a message naming the problem", {
  ok <- matrix(rnorm(40), 20)
  with_na <- ok
  with_na[7, 2] <- NA
  cases <- list(
    list(list(a = 1:10, b = 1:9), "one length.*\"b\" 9"),
    list(data.frame(a = 1:5, b = letters[1:5]), "channel \"b\".*not a numeric"),
    list(with_na, "channel \"signal2\" has one at sample 7"),
    list(ok[, 1, drop = FALSE], "1 channel; a joint decomposition needs at least 2"),
    list(matrix(rnorm(30), 3), "10 channels of 3 samples: more channels than samples"),
    list(1:10, "must be a numeric matrix"),
    list(list(), "holds no channels")
  )
  for (case in cases) {
    expect_error(fif(case[[1]], joint = TRUE, progress = FALSE), case[[2]])
  }
  expect_error(fif(ok, joint = NA), "joint")
})

test_that("print, summary, [ and as.data.frame read every channel", {
  d <- fif(datasets::EuStockMarkets[1:400, ], joint = TRUE, progress = FALSE)
  expect_output(print(d), "4 channels of 400 samples")
  expect_output(print(d), "IMF1 .*DAX .*SMI|DAX +SMI +CAC +FTSE")
  s <- summary(d)
  expect_s3_class(s, "summary.fif_joint")
  expect_identical(unique(s$components$signal), c("DAX", "SMI", "CAC", "FTSE"))
  expect_output(print(s), "Share of the variance")

  part <- d[2:3, c("FTSE", "DAX")]
  expect_identical(dimnames(part$imfs)[[3]], c("FTSE", "DAX"))
  # The IMFs keep their names, as a single decomposition's do.
  expect_identical(dimnames(part$imfs)[[2]], c("IMF2", "IMF3"))
  expect_identical(part$nimf, 2L)
  expect_identical(part$mask_length, d$mask_length[2:3])
  expect_equal(rowSums(part$imfs[, , "DAX"]) + part$residual[, "DAX"],
               unname(datasets::EuStockMarkets[1:400, "DAX"]))
  expect_error(d[, "NIKKEI"], "select channels among DAX")
  expect_error(d[99], "no IMF 99")

  long <- as.data.frame(d)
  expect_named(long, c("channel", "component", "time", "value"))
  expect_identical(nrow(long), 400L * (d$nimf + 1L) * 4L)
  sums <- tapply(long$value, list(long$time, long$channel), sum)
  expect_equal(unname(sums[, "CAC"]), unname(datasets::EuStockMarkets[1:400, "CAC"]))
})

test_that("a multivariate time series keeps its time base, in the IMFs too", {
  d <- fif(datasets::EuStockMarkets[, 1:2], joint = TRUE, max_imfs = 3, progress = FALSE)
  expect_identical(stats::tsp(d$residual), stats::tsp(datasets::EuStockMarkets))
  scaled <- fif(2^-1000 * datasets::EuStockMarkets[, 1:2], joint = TRUE, max_imfs = 3,
                progress = FALSE)
  for (part in list(d, d[2:3, "SMI"], combine(d, tolerance = Inf), scaled)) {
    expect_identical(stats::tsp(part$imfs), stats::tsp(datasets::EuStockMarkets))
  }
  expect_null(stats::tsp(fif(datasets::EuStockMarkets[1:400, ], joint = TRUE, max_imfs = 2,
                             progress = FALSE)$imfs))
  expect_equal(as.data.frame(d)$time[1:2], as.vector(time(datasets::EuStockMarkets))[1:2])
})

test_that("phase locking is high for a shared lagged rhythm, low for unrelated noise", {
  skip_if_under_valgrind()
  set.seed(3)
  t <- seq_len(4000)
  x <- cbind(lead = sin(2 * pi * t / 50), lag = sin(2 * pi * (t - 7) / 50),
             noise1 = rnorm(4000), noise2 = rnorm(4000))
  x[, 1:2] <- x[, 1:2] + rnorm(8000, sd = 0.1)
  d <- fif(x, joint = TRUE, progress = FALSE)
  p <- phase_locking(d, surrogates = 0L)
  expect_s3_class(p, "fif_phase_locking")
  expect_identical(dim(p), c(4L, 4L, d$nimf))
  band <- which.max(apply(d$imfs[, , "lead"], 2, var))
  expect_gt(p["lead", "lag", band], 0.9)
  # In the IMFs that carry the noises (5% of their variance or more).
  shares <- subset(summary(d)$components, signal %in% c("noise1", "noise2"))
  carried <- with(shares, tapply(variance >= 5, component, all))[paste0("IMF", seq_len(d$nimf))]
  expect_true(sum(carried) >= 2)
  expect_lt(max(p["noise1", "noise2", carried]), 0.2)
  expect_output(print(p), "lead-lag")
  # The shared rhythm is above chance and the noises are not.  (A rhythm
  # of one exact frequency locks as strongly in records of its exact
  # spectrum with random phases; in the surrogates' smoothed spectrum it is
  # a narrow band whose phase wanders.)
  set.seed(4)
  chance <- phase_locking(d, surrogates = 40L, progress = FALSE)
  expect_identical(unclass(chance)[, , ], unclass(p)[, , ])
  locked <- ONDO:::above_chance(chance)
  expect_true(locked["lead", "lag", band])
  expect_lt(attr(chance, "chance")["lead", "lag", band], 0.9)
  expect_lte(sum(locked["noise1", "noise2", ]), 1L)
  expect_equal(attr(chance, "cycles")[[band]], 4000 / 50, tolerance = 0.05)
  expect_identical(attr(chance, "surrogates"), 40L)
  expect_output(print(chance), "lead-lag .*\\*")
  expect_error(phase_locking(d, level = 2), "`level` must be a single number between 0 and 1")
  expect_error(phase_locking(d, surrogates = -1), "`surrogates` must be a whole number from 0")

  # A surrogate has the spectrum of its channel smoothed over a tenth of
  # each frequency, the mean and every band's power kept.
  v <- rnorm(101)
  power <- Mod(fft(ONDO:::phase_randomised(v)))^2
  expect_equal(power[1L], Mod(fft(v))[1L]^2)
  expect_equal(power[2:10], Mod(fft(v))[2:10]^2)
  expect_equal(power[41L], mean(Mod(fft(v))[37:45]^2))
  # The chance level: a value above it has at most 1 - level of the
  # surrogates and itself at least as high; too few surrogates mark nothing.
  expect_identical(ONDO:::chance_quantile(sample(1:100), 0.95), 96L)
  expect_identical(ONDO:::chance_quantile(1:10, 0.95), Inf)
  h <- hilbert(d)
  expect_s3_class(h, "fif_hilbert_set")
  expect_named(h, colnames(x))
})

test_that("plots draw every IMF's channels, one channel, and the locking", {
  d <- fif(datasets::EuStockMarkets[1:300, ], joint = TRUE, progress = FALSE)
  file <- tempfile(fileext = ".pdf")
  grDevices::pdf(file)
  on.exit({
    grDevices::dev.off()
    unlink(file)
  })
  expect_invisible(plot(d, which = 1:3))
  expect_invisible(plot(d, channel = "SMI", ask = FALSE))
  expect_invisible(plot(phase_locking(d, surrogates = 0L), which = 1:4))
  expect_error(plot(d, which = integer(0)), "nothing to draw")

  # Every channel of each IMF chosen, in order, and a key naming them.
  channels <- colnames(datasets::EuStockMarkets)
  calls <- drawn_calls(plot(d, which = c(3, 1)))
  curves <- drawn(calls, "C_plotXY")
  expect_length(curves, 2L * length(channels))
  for (j in seq_along(channels)) {
    expect_identical(curves[[j]]$y, unname(d$imfs[, 3, j]), info = channels[j])
    expect_identical(curves[[length(channels) + j]]$y, unname(d$imfs[, 1, j]))
  }
  expect_identical(drawn_texts(calls, "C_text"), channels)
  # One channel alone is its own decomposition's plot.
  alone <- drawn_calls(plot(d, channel = "SMI", which = 2, ask = FALSE))
  expect_identical(drawn(alone, "C_plotXY")[[2L]]$y, unname(d$imfs[, 2, "SMI"]))
  # Each cell of the locking shows its pair's value.
  set.seed(1)
  locking <- phase_locking(d, surrogates = 20L, progress = FALSE)
  cells <- drawn_calls(plot(locking, which = 2))
  shown <- drawn(cells, "C_text")[[1L]]
  values <- unclass(locking)[, , 2]
  pairs <- which(row(values) != col(values), arr.ind = TRUE)
  expect_identical(shown, ONDO:::format_significant(values[pairs], 2L))
  expect_identical(drawn_texts(cells, "C_title"), "IMF2")
  # The pairs above chance are framed.
  framed <- Filter(function(call) identical(call$name, "C_rect"), cells)
  expect_length(framed, 1L)
  expect_length(framed[[1L]]$args[[1L]], sum(ONDO:::above_chance(locking)[, , 2]))
})

test_that("a list of records is a set of joint decompositions, each as alone", {
  records <- list(first = shared_rhythm_record(300, 1), second = shared_rhythm_record(200, 2))
  set <- fif(records, joint = TRUE, progress = FALSE)
  expect_s3_class(set, "fif_joint_set")
  expect_named(set, c("first", "second"))
  expect_identical(set$second,
                   fif(records$second, joint = TRUE, progress = FALSE))
  expect_output(print(set), "second +3 +200")
})

test_that("a set's bad records are named together before any work, or skipped", {
  good <- shared_rhythm_record(200, 1)
  with_na <- good
  with_na[5, 2] <- NA
  records <- list(good = good, one = good[, 1, drop = FALSE], gap = with_na)
  expect_error(fif(records, joint = TRUE, progress = FALSE),
               paste0("2 of the 3 signals of `x` cannot be decomposed:\n",
                      "\\* \"one\" \\(element 2\\) has 1 channel; .*\n",
                      "\\* \"gap\" \\(element 3\\) must not contain NA"))
  expect_warning(set <- fif(records, joint = TRUE, bad_signals = "skip", progress = FALSE),
                 "2 of 3 signals skipped")
  expect_named(set, "good")
  expect_identical(set$good, fif(good, joint = TRUE, progress = FALSE))
  expect_identical(attr(set, "skipped")$position, 2:3)
  expect_output(print(set), "2 records skipped: one, gap")
})

test_that("a set of joint decompositions is read record by record and channel by channel", {
  records <- list(first = shared_rhythm_record(300, 1), second = shared_rhythm_record(200, 2))
  set <- fif(records, joint = TRUE, progress = FALSE)
  expect_identical(set["second"][["second"]], set$second)
  expect_s3_class(set[2:1], "fif_joint_set")
  expect_error(set["third"], "no such signal")
  s <- summary(set)
  expect_identical(s$signals$signal[1:2], paste0("first/", ONDO:::channel_names(set$first)[1:2]))
  expect_identical(nrow(s$signals), 6L)
  long <- as.data.frame(set)
  expect_named(long, c("record", "channel", "component", "time", "value"))
  expect_identical(nrow(long), nrow(as.data.frame(set$first)) + nrow(as.data.frame(set$second)))
  expect_identical(long$value[long$record == "second"], as.data.frame(set$second)$value)
  expect_identical(names(hilbert(set))[4], paste0("second/", ONDO:::channel_names(set$second)[1]))
  expect_identical(combine(set, tolerance = 0)$first, combine(set$first, tolerance = 0))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_identical(plot(set), set)
  expect_identical(plot(set, record = "second", which = 1:2), set)
  expect_error(plot(set, record = "third"), "`record` must be the name or position of one of the 2 records")

  locking <- as.data.frame(phase_locking(set$first, surrogates = 0L))
  expect_named(locking, c("channel_a", "channel_b", "component", "value"))
  expect_identical(locking$value,
                   as.vector(unclass(phase_locking(set$first, surrogates = 0L))))
})
