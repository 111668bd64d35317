# Decomposes the Mauna Loa CO2 series that ships with R, prints the summary
# and draws the decomposition to a PNG file (the first argument, or
# .build/co2-fif.png).
library(ONDO)

args <- commandArgs(trailingOnly = TRUE)
png_file <- if (length(args) >= 1L) args[1L] else file.path(".build", "co2-fif.png")
dir.create(dirname(png_file), showWarnings = FALSE, recursive = TRUE)

co2_fif <- fif(datasets::co2)
print(co2_fif)

# The ends are clean: the fastest IMF swings no wider in the first and the
# last year than in the years between.
years <- split(as.vector(co2_fif$imfs[, 1L]), (seq_along(datasets::co2) - 1L) %/% 12L)
swings <- vapply(years, function(v) diff(range(v)), 0)
cat(sprintf("IMF1 swing: first year %.2f ppm, last year %.2f ppm, widest year between %.2f ppm\n",
            swings[[1L]], swings[[length(swings)]], max(swings[-c(1L, length(swings))])))

grDevices::png(png_file, width = 1000, height = 200 * (co2_fif$nimf + 2), res = 110)
plot(co2_fif, main = "Mauna Loa CO2 (datasets::co2): FIF decomposition")
invisible(grDevices::dev.off())
cat("plot written to", normalizePath(png_file), "\n")
