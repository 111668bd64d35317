# autoplot(): ggplot2 versions of the base plots, from the same data.

draws_to_png <- function(plot) {
  file <- tempfile(fileext = ".png")
  on.exit(unlink(file))
  grDevices::png(file, width = 600, height = 600)
  print(plot)
  grDevices::dev.off()
  expect_gt(file.size(file), 5000)
}

test_that("autoplot draws a decomposition, its Hilbert spectrum and a set as the base plots do", {
  skip_if_not_installed("ggplot2")
  skip_if_under_valgrind()  # ggplot2's drawing alone takes minutes there
  d <- fif(datasets::co2)

  panels <- ggplot2::autoplot(d, which = 2:3)
  expect_s3_class(panels, "ggplot")
  expect_identical(levels(panels$data$component), c("signal", "IMF2", "IMF3", "residual"))
  # A short record is its line: the band's edges are both the IMF.
  imf2 <- panels$data[panels$data$component == "IMF2", ]
  expect_identical(imf2$lower, as.vector(d$imfs[, 2]))
  expect_identical(imf2$upper, as.vector(d$imfs[, 2]))
  expect_equal(unique(panels$data$time), as.vector(time(datasets::co2)))
  draws_to_png(panels)

  h <- hilbert(d)
  spectrum <- ggplot2::autoplot(h, time_bins = 100, frequency_bins = 50)
  grDevices::pdf(NULL)
  base <- plot(h, time_bins = 100, frequency_bins = 50)
  grDevices::dev.off()
  expect_equal(sum(spectrum$data$value), sum(base$spectrum))
  expect_setequal(unique(spectrum$data$frequency), base$frequency[colSums(base$spectrum) > 0])
  draws_to_png(spectrum)
  draws_to_png(ggplot2::autoplot(h, which = 1, log_frequency = FALSE, energy = TRUE))

  set <- fif(cbind(male = datasets::mdeaths, female = datasets::fdeaths))
  map <- ggplot2::autoplot(set)
  expect_identical(map$data, ONDO:::period_map(set))
  draws_to_png(map)

  expect_error(ggplot2::autoplot(d, colour = "red"), "has no argument `colour`")
  expect_error(ggplot2::autoplot(d, which = 9), "no IMF 9")
})

test_that("autoplot draws a joint decomposition, an image's and phase locking as the base plots do", {
  skip_if_not_installed("ggplot2")
  skip_if_under_valgrind()
  joint <- fif(datasets::EuStockMarkets[1:500, ], joint = TRUE, progress = FALSE)
  panels <- ggplot2::autoplot(joint, which = c("IMF3", "IMF1"))
  expect_identical(levels(panels$data$component), c("IMF3", "IMF1"))
  expect_identical(panels$data$value[panels$data$component == "IMF1" & panels$data$channel == "SMI"],
                   as.vector(joint$imfs[, "IMF1", "SMI"]))
  draws_to_png(panels)
  locking <- ggplot2::autoplot(phase_locking(joint), which = 1:2)
  expect_identical(nrow(locking$data), 4L * 4L * 2L)
  draws_to_png(locking)

  image <- fif2d(datasets::volcano, progress = FALSE)
  each <- ggplot2::autoplot(image, which = 2)
  expect_identical(levels(each$data$panel), c("image", "IMF2", "residual"))
  expect_identical(range(each$data$value[each$data$panel == "IMF2"]), c(0, 1))
  shared <- ggplot2::autoplot(image, which = 2, input = FALSE, scale = "shared")
  expect_identical(shared$data$value[shared$data$panel == "IMF2"], as.vector(image$imfs[, , 2]))
  draws_to_png(each)
  expect_error(ggplot2::autoplot(image, scale = "both"), '`scale` must be "each" or "shared"')
  expect_error(ggplot2::autoplot(joint, which = integer(0)), "nothing to draw")
})
