# Decomposes the Mauna Loa CO2 series that ships with R, prints the summary
# and draws the decomposition to a PNG file (the first argument, or
# .build/co2-fif.png).
library(ONDO)

args <- commandArgs(trailingOnly = TRUE)
png_file <- if (length(args) >= 1L) args[1L] else file.path(".build", "co2-fif.png")
dir.create(dirname(png_file), showWarnings = FALSE, recursive = TRUE)

co2_fif <- fif(datasets::co2)
print(co2_fif)

grDevices::png(png_file, width = 1000, height = 200 * (co2_fif$nimf + 2), res = 110)
plot(co2_fif, main = "Mauna Loa CO2 (datasets::co2): FIF decomposition")
invisible(grDevices::dev.off())
cat("plot written to", normalizePath(png_file), "\n")
