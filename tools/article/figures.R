# Draws the figures of the README's tour (man/figures/*.png) and prints the
# summaries it quotes.  Run by hand from the package root after installing:
#   R_LIBS=$(bash scripts/install) Rscript tools/article/figures.R
library(ONDO)

figure <- function(name, height, draw) {
  grDevices::png(file.path("man", "figures", name), width = 900,
                 height = height, res = 96)
  on.exit(grDevices::dev.off())
  draw()
}

# The CO2 series as it is, then without its straight-line trend, which is
# added back to the residual.
co2_fif <- fif(co2)
print(co2_fif)
figure("co2-fif.png", 900, function()
  plot(co2_fif, main = "fif(co2): Mauna Loa CO2, ppm"))

t <- as.vector(time(co2))
line <- fitted(lm(co2 ~ t))
co2_detrended <- fif(co2 - line)
co2_detrended$residual <- co2_detrended$residual + line
print(co2_detrended)
figure("co2-detrended-fif.png", 1100, function()
  plot(co2_detrended, main = "fif(co2 - line), line added back to the residual"))

# The yearly sunspot numbers, every IMF, then the IMFs added up in bands of
# period.
sunspots_fif <- fif(sunspot.year)
print(sunspots_fif)
figure("sunspots-fif.png", 1900, function()
  plot(sunspots_fif, main = "fif(sunspot.year)"))

# The bands follow the periods printed above; the README describes them.
stopifnot(sunspots_fif$nimf == 15L)
components <- as.matrix(sunspots_fif)
band <- function(k) rowSums(components[, paste0("IMF", k), drop = FALSE])
bands <- cbind(signal = as.vector(sunspot.year), "IMF1" = band(1),
               "IMF2-4" = band(2:4), "IMF5-9" = band(5:9),
               "IMF10-15" = band(10:15), residual = components[, "residual"])
figure("sunspots-bands.png", 900, function()
  plot(ts(bands, start = start(sunspot.year)), nc = 1, xlab = "year",
       main = "sunspot.year in bands: 5, 10-13, 24-72 and 96-145 years"))

# The length of the solar cycle over time: the Hilbert spectrum of the
# IMFs of 10-13 years.
sunspots_hilbert <- hilbert(sunspots_fif)
print(sunspots_hilbert)
figure("sunspots-hilbert.png", 650, function()
  plot(sunspots_hilbert, which = 2:4, frequency_range = c(0.05, 0.14),
       time_bins = 289, frequency_bins = 90, xlab = "year",
       ylab = "frequency (cycles per year)",
       main = "hilbert(fif(sunspot.year)): IMF2-4, the solar cycle"))
