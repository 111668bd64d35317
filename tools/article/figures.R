# Draws the figures of the README's tour (man/figures/*.png) and prints the
# summaries and figures it quotes.  Run by hand from the package root after
# installing:
#   R_LIBS=$(bash scripts/install) Rscript tools/article/figures.R
library(ONDO)

figure <- function(name, height, draw) {
  grDevices::png(file.path("man", "figures", name), width = 900,
                 height = height, res = 96)
  on.exit(grDevices::dev.off())
  draw()
}

# The swing (max - min) of IMF1 in the first and the last year and in the
# years between (the widest of them), in ppm.
yearly_swings <- function(d) {
  f <- as.vector(d$imfs[, 1L])
  years <- split(f, (seq_along(f) - 1L) %/% 12L)
  swings <- vapply(years, function(v) diff(range(v)), 0)
  k <- length(swings)
  round(c(first = swings[[1L]], last = swings[[k]],
          widest_between = max(swings[-c(1L, k)])), 2)
}

# The CO2 series with the default treatment of its ends, then as the native
# library decomposes it: one period of a periodic signal, with the
# specified controls.
co2_fif <- fif(co2, progress = FALSE)
print(co2_fif)
print(yearly_swings(co2_fif))
figure("co2-fif.png", 200 * (co2_fif$nimf + 2), function()
  plot(co2_fif, main = "fif(co2): Mauna Loa CO2, ppm"))

co2_periodic <- fif(co2, boundary = "periodic", tolerance = 0.001,
                    growth_factor = 1.1, progress = FALSE)
print(co2_periodic)
print(yearly_swings(co2_periodic))
figure("co2-periodic-fif.png", 200 * (co2_periodic$nimf + 2), function()
  plot(co2_periodic, main = "fif(co2) with the specified controls, read as periodic"))

# The yearly sunspot numbers, every IMF.
sunspots_fif <- fif(sunspot.year, progress = FALSE)
print(sunspots_fif)
figure("sunspots-fif.png", 200 * (sunspots_fif$nimf + 2), function()
  plot(sunspots_fif, main = "fif(sunspot.year)"))

# The length of the solar cycle over time: the Hilbert spectrum of the
# IMFs of 9 and 11 years.
sunspots_hilbert <- hilbert(sunspots_fif)
print(sunspots_hilbert)
figure("sunspots-hilbert.png", 650, function()
  plot(sunspots_hilbert, which = 2:3, frequency_range = c(0.05, 0.14),
       time_bins = 289, frequency_bins = 90, xlab = "year",
       ylab = "frequency (cycles per year)",
       main = "hilbert(fif(sunspot.year)): IMF2-3, the solar cycle"))

# The same decomposition of co2 drawn by ggplot2, and the map of a set.
if (requireNamespace("ggplot2", quietly = TRUE)) {
  library(ggplot2)
  ggplot_figure <- function(name, height, plot) {
    ggsave(file.path("man", "figures", name), plot, width = 900 / 96,
           height = height / 96, dpi = 96)
  }
  ggplot_figure("co2-autoplot.png", 200 * (co2_fif$nimf + 2),
                autoplot(co2_fif) + theme_minimal() +
                  labs(title = "autoplot(fif(co2)): Mauna Loa CO2, ppm"))
  deaths <- fif(cbind(male = mdeaths, female = fdeaths, all = ldeaths),
                progress = FALSE)
  print(summary(deaths))
  ggplot_figure("deaths-autoplot.png", 300,
                autoplot(deaths) + theme_minimal() +
                  labs(title = "autoplot(fif(cbind(male = mdeaths, female = fdeaths, all = ldeaths)))"))
}

# Four stock indices decomposed together: the IMFs of every market side by
# side, where IMF k is one band in all four, and their phase locking; and
# where decompositions one market at a time put the same bands.
stocks <- fif(EuStockMarkets, joint = TRUE, progress = FALSE)
print(stocks)
set.seed(2026)
stocks_locking <- phase_locking(stocks, progress = FALSE)
print(stocks_locking)
print(vapply(colnames(EuStockMarkets), function(j)
  fif(EuStockMarkets[, j], progress = FALSE)$nimf, 1L))
figure("eustock-joint.png", 1000, function()
  plot(stocks, which = c(1, 3, 5, 7, 8),
       main = "fif(EuStockMarkets, joint = TRUE): IMFs 1, 3, 5, 7, 8"))
figure("eustock-locking.png", 700, function()
  plot(stocks_locking, which = 1:8,
       main = "phase_locking(): IMFs 1-8"))

# An image: the volcano's elevation grid, its IMFs and residual.
volcano_fif2d <- fif2d(volcano, progress = FALSE)
print(volcano_fif2d)
figure("volcano-fif2d.png", 560, function()
  plot(volcano_fif2d, main = "fif2d(volcano): Maunga Whau, elevation in metres"))

# Which IMFs of the monthly sunspot numbers are more than noise: against
# white noise and against red noise fitted to the record.
set.seed(2026)
sunspots_month <- fif(sunspot.month, progress = FALSE)
print(significance(sunspots_month, progress = FALSE))
sunspots_red <- significance(sunspots_month, noise = "red", progress = FALSE)
print(sunspots_red)
figure("sunspots-significance.png", 560, function()
  plot(sunspots_red, main = "significance(fif(sunspot.month), noise = \"red\")"))
