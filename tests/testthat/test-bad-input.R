# Every kind of object R users might hand over: the registered routine and
# fif() answer each with their stated result or error, and leave it as it was.

raw_run <- function(x) .Call(ONDO:::r_fifc_run, x)

refused <- list(
  "NULL" = list(NULL, "x must be a numeric vector"),
  list = list(list(1, 2, 3), "x must be a numeric vector"),
  character = list(c("1", "2", "3"), "x must be a numeric vector"),
  complex = list(c(1i, 2, 3), "x must be a numeric vector"),
  integer = list(1:10, "x must be a numeric vector"),
  logical = list(c(TRUE, FALSE, TRUE), "x must be a numeric vector"),
  factor = list(factor(c("a", "b", "a")), "x must be a numeric vector"),
  "integer of length 1" = list(1L, "x must be a numeric vector"),
  "length 0" = list(numeric(0), "x too short"),
  "length 1" = list(2.5, "x too short"),
  "NA alone" = list(NA_real_, "x too short")
)

test_that("the registered routine refuses what is not a double vector of 2 or more samples", {
  for (case in names(refused)) {
    x <- refused[[case]][[1]]
    kept <- x
    expect_error(raw_run(x), refused[[case]][[2]], fixed = TRUE, info = case)
    expect_identical(x, kept, info = case)
  }
})

test_that("a double vector longer than 2^31 - 1 samples is refused without being allocated", {
  x <- 1:2147483648  # a compact sequence: no memory behind it
  expect_type(x, "double")
  expect_error(raw_run(x), "x too long for this implementation", fixed = TRUE)
  expect_error(fif(x), "`x` has 2,147,483,648 samples", fixed = TRUE)
})

test_that("the registered routine gives non-finite signals back whole, without IMFs", {
  for (x in list(c(1, NA, 3, 2), c(NaN, 1, 2, 1), c(1, Inf, 2, 1), c(-Inf, 1, 2, 1))) {
    kept <- x
    r <- raw_run(x)
    expect_identical(r$nimf, 0L)
    expect_identical(dim(r$imfs), c(0L, length(x)))
    expect_identical(r$residual, kept)
    expect_identical(x, kept)
  }
})

test_that("two samples and a double matrix are decomposed by the registered routine", {
  r <- raw_run(c(1, 2))
  expect_identical(r$residual + colSums(r$imfs), c(1, 2))
  m <- matrix(sin(1:60), 6)
  kept <- m
  r <- raw_run(m)
  expect_equal(colSums(r$imfs) + r$residual, as.vector(m), tolerance = 1e-12)
  expect_identical(m, kept)
})

test_that("fif() refuses every unusable object with an error naming `x`", {
  for (x in c(refused[c("NULL", "list", "character", "complex", "factor", "length 0",
                        "length 1", "NA alone")], list(list(c(1, NA, 2)), list(c(NaN, 1, 2)),
                                                     list(c(Inf, 1, 2))))) {
    x <- x[[1]]
    kept <- x
    expect_error(fif(x), "`x`", fixed = TRUE)
    expect_identical(x, kept)
  }
})

test_that("an argument a function does not take is refused, not ignored", {
  d <- fif(datasets::co2, max_imfs = 3)
  set <- fif(cbind(a = sin(1:100 / 3), b = cos(1:100 / 7)))
  calls <- list(
    "hilbert(d, which = 99)" = function() hilbert(d, which = 99),
    "hilbert(set, wich = 1)" = function() hilbert(set, wich = 1),
    "summary(d, digits = 2)" = function() summary(d, digits = 2),
    "summary(set, 3)" = function() summary(set, 3),
    "print(d, n = 2)" = function() print(d, n = 2),
    "print(summary(d), colour = TRUE)" = function() print(summary(d), colour = TRUE),
    "print(set, digits = 2)" = function() print(set, digits = 2),
    "print(hilbert(d), n = 1)" = function() print(hilbert(d), n = 1),
    "print(hilbert(set), digits = 1)" = function() print(hilbert(set), digits = 1),
    "as.matrix(d, 2)" = function() as.matrix(d, 2),
    "as.data.frame(d, lng = TRUE)" = function() as.data.frame(d, lng = TRUE),
    "as.data.frame(set, wide = TRUE)" = function() as.data.frame(set, wide = TRUE),
    "as.data.frame(hilbert(d), which = 1)" = function() as.data.frame(hilbert(d), which = 1),
    "as.data.frame(hilbert(set), which = 1)" = function() as.data.frame(hilbert(set), which = 1),
    "combine(d, 0.1, 2)" = function() combine(d, 0.1, 2),
    "combine(set, tolerence = 1)" = function() combine(set, tolerence = 1)
  )
  for (call in names(calls)) {
    expect_error(calls[[call]](), "\\(\\)` (has no argument `|takes no further argument by position)",
                 info = call)
  }
  expect_error(summary(d, 3, digits = 2), "has no argument `digits` .* and takes no further")
  # data.frame() hands every list it is given a stringsAsFactors.
  expect_identical(data.frame(d), as.data.frame(d))
})

test_that("every exported function and method that takes `...` refuses a misspelt argument", {
  skip_if_under_valgrind()
  d <- fif(datasets::co2, max_imfs = 3)
  set <- fif(cbind(a = sin(1:100 / 3), b = cos(1:100 / 7)))
  joint <- fif(datasets::EuStockMarkets[1:200, ], joint = TRUE, max_imfs = 3)
  image <- fif2d(datasets::volcano, max_imfs = 1)
  joint_set <- fif(list(a = joint$residual, b = joint$residual), joint = TRUE)
  h <- hilbert(d)
  tested <- significance(d, surrogates = 20, progress = FALSE)
  tested_set <- significance(set, surrogates = 20, progress = FALSE)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  # One call with a misspelt argument per function, named after it.
  calls <- list(
    fif = function() fif(datasets::co2, max_imf = 3),
    fif2d = function() fif2d(datasets::volcano, max_imf = 1),
    hilbert = function() hilbert(d, samplig_rate = 2),
    hilbert.fif = function() hilbert(d, sampling = 2),
    hilbert.fif_set = function() hilbert(set, thread = 1),
    hilbert.fif_joint = function() hilbert(joint, thread = 1),
    hilbert.fif_joint_set = function() hilbert(joint_set, thread = 1),
    combine = function() combine(d, tolerence = 0.2),
    combine.fif_decomposition = function() combine(d, tol = 0.2),
    combine.fif_joint_set = function() combine(joint_set, tolerence = 0.2),
    combine.fif_set = function() combine(set, tolerence = 0.2),
    phase_locking = function() phase_locking(joint, thread = 1),
    significance = function() significance(d, levl = 0.9),
    significance.fif = function() significance(d, noize = "red"),
    significance.fif_set = function() significance(set, levl = 0.9),
    significance.fif_joint = function() significance(joint, levl = 0.9),
    denoise = function() denoise(d, tset = tested),
    denoise.fif = function() denoise(d, levl = 0.9),
    denoise.fif_set = function() denoise(set, levl = 0.9),
    denoise.fif_joint = function() denoise(joint, levl = 0.9),
    print.fif_significance = function() print(tested, digts = 2),
    print.fif_significance_set = function() print(tested_set, digts = 2),
    plot.fif_significance = function() plot(tested, nlul = FALSE),
    plot.fif_significance_set = function() plot(tested_set, signl = "a"),
    autoplot.fif_significance = function() ggplot2::autoplot(tested, nlul = FALSE),
    as.matrix.fif = function() as.matrix(d, lng = TRUE),
    as.array.fif2d = function() as.array(image, lng = TRUE),
    as.data.frame.fif_decomposition = function() as.data.frame(d, lng = TRUE),
    as.data.frame.fif_joint_set = function() as.data.frame(joint_set, lng = TRUE),
    as.data.frame.fif_phase_locking = function() {
      as.data.frame(phase_locking(joint, surrogates = 0), lng = TRUE)
    },
    as.data.frame.fif_set = function() as.data.frame(set, lng = TRUE),
    as.data.frame.fif_joint = function() as.data.frame(joint, lng = TRUE),
    as.data.frame.fif_hilbert = function() as.data.frame(h, lng = TRUE),
    as.data.frame.fif_hilbert_set = function() as.data.frame(hilbert(set), lng = TRUE),
    summary.fif = function() summary(d, digts = 2),
    summary.fif2d = function() summary(image, digts = 2),
    summary.fif_set = function() summary(set, digts = 2),
    summary.fif_joint = function() summary(joint, digts = 2),
    summary.fif_joint_set = function() summary(joint_set, digts = 2),
    print.fif = function() print(d, digts = 2),
    print.fif2d = function() print(image, digts = 2),
    print.fif_set = function() print(set, digts = 2),
    print.fif_joint = function() print(joint, digts = 2),
    print.fif_joint_set = function() print(joint_set, digts = 2),
    print.fif_hilbert = function() print(h, digts = 2),
    print.fif_hilbert_set = function() print(hilbert(set), digts = 2),
    print.fif_phase_locking = function() print(phase_locking(joint, surrogates = 0L), digts = 2),
    print.summary.fif = function() print(summary(d), digts = 2),
    print.summary.fif2d = function() print(summary(image), digts = 2),
    print.summary.fif_set = function() print(summary(set), digts = 2),
    print.summary.fif_joint = function() print(summary(joint), digts = 2),
    plot.fif = function() plot(d, whihc = 1),
    plot.fif2d = function() plot(image, whihc = 1),
    plot.fif_set = function() plot(set, signl = "a"),
    plot.fif_joint = function() plot(joint, chanel = "DAX"),
    plot.fif_joint_set = function() plot(joint_set, recrd = "a"),
    plot.fif_hilbert = function() plot(h, whihc = 1),
    plot.fif_hilbert_set = function() plot(hilbert(set), signl = "a"),
    plot.fif_phase_locking = function() plot(phase_locking(joint, surrogates = 0L), whihc = 1),
    autoplot.fif = function() ggplot2::autoplot(d, whihc = 1),
    autoplot.fif_hilbert = function() ggplot2::autoplot(h, whihc = 1),
    autoplot.fif_set = function() ggplot2::autoplot(set, signl = "a"),
    autoplot.fif_joint = function() ggplot2::autoplot(joint, chanel = "DAX"),
    autoplot.fif_joint_set = function() ggplot2::autoplot(joint_set, recrd = "a"),
    autoplot.fif2d = function() ggplot2::autoplot(image, whihc = 1),
    autoplot.fif_phase_locking = function() {
      ggplot2::autoplot(phase_locking(joint, surrogates = 0), whihc = 1)
    })
  # Every function of the package that users call and that takes `...`, or
  # that would take a shortened name, has its call here.
  ns <- asNamespace("ONDO")
  methods <- getNamespaceInfo(ns, "S3methods")[, 3L]
  callable <- unique(c(getNamespaceExports(ns), methods))
  with_dots <- Filter(function(f) "..." %in% names(formals(get(f, ns))), callable)
  # The methods for the shapes a verb does not take only refuse them.
  refusing <- c("hilbert.default", "hilbert.fif_decomposition", "significance.default",
                "significance.fif2d", "denoise.default")
  expect_setequal(setdiff(with_dots, c("[.fif", "[.fif2d", "[.fif_joint", "[.fif_set", refusing)),
                  names(calls))
  for (name in names(calls)) {
    if (startsWith(name, "autoplot") && !requireNamespace("ggplot2", quietly = TRUE)) next
    expect_error(expect_no_warning(calls[[name]]()),
                 "\\(\\)` has no argument `[a-z_]+`", info = name)
  }
  # Graphical parameters still reach the plots.
  expect_no_warning(plot(d, lwd = 2, cex.axis = 0.8, xlim = c(1960, 1970)))
  expect_no_warning(plot(h, cex.main = 0.8))
  expect_no_warning(plot(joint, lty = 2))
})
