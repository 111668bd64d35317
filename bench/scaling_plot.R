# Draws the time of the FFT engine against n on log-log axes, one line per
# thread count, with the n log n line through each line's largest n:
#   Rscript bench/scaling_plot.R <csv of n,threads,seconds> <png>
args <- commandArgs(trailingOnly = TRUE)
d <- utils::read.csv(args[1])
grDevices::png(args[2], width = 900, height = 650, res = 120)
threads <- sort(unique(d$threads))
colours <- c("#1b6ca8", "#c0392b", "#27ae60", "#8e44ad")[seq_along(threads)]
graphics::plot(d$n, d$seconds, log = "xy", type = "n", xlab = "n (samples of white noise)",
               ylab = "seconds", main = "fif(x), engine \"fft\": time against n")
for (i in seq_along(threads)) {
  part <- d[d$threads == threads[i], ]
  part <- part[order(part$n), ]
  graphics::lines(part$n, part$seconds, type = "b", pch = 19, col = colours[i])
  top <- part[nrow(part), ]
  grid_n <- 10^seq(log10(min(d$n)), log10(max(d$n)), length.out = 50)
  graphics::lines(grid_n, top$seconds * (grid_n * log(grid_n)) / (top$n * log(top$n)),
                  lty = 2, col = colours[i])
}
graphics::legend("topleft", bty = "n",
                 legend = c(paste(threads, ifelse(threads == 1, "thread", "threads")),
                            "n log n through the largest n"),
                 col = c(colours, "black"), lty = c(rep(1, length(threads)), 2),
                 pch = c(rep(19, length(threads)), NA))
invisible(grDevices::dev.off())
