# Methods of a joint decomposition.  Each channel is read as the
# decomposition of that channel alone ("fif"), so that summaries, plots of
# one channel, long forms and Hilbert spectra are the single
# decomposition's own; what is joint (IMFs of all channels side by side,
# their phase locking) is drawn here.

# Channel j of a joint decomposition as a decomposition of its own.
joint_channel <- function(x, j) {
  residual <- x$residual[, j]
  imfs <- matrix(x$imfs[, , j], nrow = sample_count(x),
                 dimnames = list(NULL, imf_labels(x)))
  parts <- unclass(x)
  parts$imfs <- imfs
  parts$residual <- as.vector(residual)
  new_fif(parts, residual)
}

# The channels of a joint decomposition as a set of decompositions.
channel_set <- function(x) {
  channels <- channel_names(x)
  new_fif_set(stats::setNames(lapply(seq_along(channels), joint_channel, x = x),
                              channels))
}

channel_names <- function(x) dimnames(x$imfs)[[3L]]

#' Print or summarise a joint decomposition
#'
#' `print()` shows, per IMF, its mean period (the median over the channels
#' of each channel's mean period, see [summary.fif()]) and each channel's
#' share of its own variance in that IMF.  `summary()` measures every
#' component of every channel as [summary.fif()] does: its mean period,
#' amplitude and share of the variance; printed, it shows the periods and
#' the shares, channels by components.
#'
#' @param x,object A joint decomposition (see [fif_joint]), or for
#'   `print.summary.fif_joint()` its summary.
#' @param digits Significant digits of the periods and shares.
#' @param n The most channels the printed summary lists.
#' @param ... Not used: an argument given here is an error.
#' @return `summary()`: an object of class `"summary.fif_joint"`, as
#'   [summary.fif_set()]'s with a channel per signal: `signals` (one row
#'   per channel) and `components` (one row per component of each channel:
#'   `signal`, `component`, `period`, `amplitude`, `variance`).  `print()`:
#'   its argument, invisibly.
#' @seealso [fif_joint]
#' @examples
#' d <- fif(datasets::EuStockMarkets, joint = TRUE)
#' d
#' s <- summary(d)
#' s$components[s$components$component == "IMF6", ]
#' @export
print.fif_joint <- function(x, digits = 3L, ...) {
  check_dots_empty(...)
  cat("Joint Fast Iterative Filtering decomposition\n")
  cat(sprintf("  %d channel%s of %d samples%s\n", length(channel_names(x)),
              if (length(channel_names(x)) == 1L) "" else "s",
              sample_count(x), time_span_text(stats::tsp(time_base(x)))))
  cat(sprintf("  IMFs:   %d, each one band in every channel\n", imf_count(x)))
  tables <- lapply(unclass(channel_set(x)), function(d) summary(d)$components)
  periods <- vapply(tables, `[[`, numeric(imf_count(x) + 1L), "period")
  shares <- vapply(tables, function(t) format_share(t$variance, digits),
                   character(imf_count(x) + 1L))
  cells <- cbind(component = tables[[1L]]$component,
                 period = format_significant(apply(matrix(periods, ncol = length(tables)),
                                                   1L, stats::median, na.rm = TRUE),
                                             digits),
                 matrix(shares, ncol = length(tables),
                        dimnames = list(NULL, names(tables))))
  cat("  Mean period, and each channel's share of its variance:\n")
  print_table(cells)
  invisible(x)
}

#' @rdname print.fif_joint
#' @export
summary.fif_joint <- function(object, ...) {
  check_dots_empty(...)
  s <- summary(channel_set(object))
  class(s) <- c("summary.fif_joint", class(s))
  s
}

#' @rdname print.fif_joint
#' @export
print.summary.fif_joint <- function(x, n = 20L, ...) {
  check_dots_empty(...)
  cat("Joint decomposition: IMF k is one band in every channel (a channel per signal)\n")
  NextMethod()
}

#' Keep some IMFs and channels of a joint decomposition
#'
#' `d[i, j]` keeps the IMFs selected by `i` (the others are added to the
#' residual, so the parts still add up to each channel) and the channels
#' selected by `j`.
#'
#' @param x A joint decomposition (see [fif_joint]).
#' @param i The IMFs to keep, as for \code{\link[=[.fif]{d[i]}}; all when
#'   missing.
#' @param j The channels to keep: positions, names or a logical vector;
#'   all when missing.
#' @return A joint decomposition.
#' @examples
#' d <- fif(datasets::EuStockMarkets, joint = TRUE)
#' d[5:7, c("DAX", "FTSE")]
#' @export
`[.fif_joint` <- function(x, i, j) {
  channels <- channel_names(x)
  kept_channels <- if (missing(j)) seq_along(channels) else
    stats::setNames(seq_along(channels), channels)[j]
  if (anyNA(kept_channels) || length(kept_channels) == 0L) {
    stop("select channels among ", paste(channels, collapse = ", "),
         " by position, name or a logical vector.", call. = FALSE)
  }
  x$imfs <- x$imfs[, , kept_channels, drop = FALSE]
  x$residual <- x$residual[, kept_channels, drop = FALSE]
  keep_imfs(x, if (missing(i)) seq_len(imf_count(x)) else imf_positions(imf_labels(x), i))
}

#' A joint decomposition in long form
#'
#' One row per channel, component and sample: the form ggplot2's facets and
#' dplyr's grouped verbs take.
#'
#' @param x A joint decomposition (see [fif_joint]).
#' @param row.names,optional Ignored; for compatibility with
#'   [as.data.frame()].
#' @param long `TRUE`: the long form; `FALSE`: one row per channel and
#'   sample, with one column per component (see
#'   [as.data.frame.fif_decomposition()]).
#' @param ... Not used: an argument given here is an error.
#' @return A data frame with the columns `channel` (a factor, in the order of
#'   the channels), `component` (`IMF1`, ..., `residual`), `time` (the time
#'   of a time series, else the sample number) and `value`.
#' @examples
#' long <- as.data.frame(fif(datasets::EuStockMarkets, joint = TRUE))
#' head(long)
#' @export
as.data.frame.fif_joint <- function(x, row.names = NULL, optional = FALSE, ...,
                                    long = TRUE) {
  if (!long) return(NextMethod())
  check_dots_empty(..., ignored = "stringsAsFactors")
  long <- as.data.frame(channel_set(x))
  names(long)[names(long) == "signal"] <- "channel"
  long
}

#' @export
named_part.fif_joint <- function(x, name) {
  j <- match(name, channel_names(x))
  if (is.na(j)) NULL else joint_channel(x, j)
}

#' @export
part_coordinates.fif_joint <- function(x) {
  channels <- channel_names(x)
  data.frame(channel = factor(rep(channels, each = sample_count(x)), levels = channels),
             time = rep(sample_times(x), length(channels)))
}

# The median over the channels of each IMF's mean period, in samples.
#' @export
imf_periods.fif_joint <- function(x) {
  periods <- vapply(seq_along(channel_names(x)),
                    function(j) imf_periods(joint_channel(x, j)), numeric(imf_count(x)))
  apply(matrix(periods, nrow = imf_count(x)), 1L, stats::median, na.rm = TRUE)
}

#' @rdname hilbert
#' @export
hilbert.fif_joint <- function(x, ..., sampling_rate = NULL, threads = NULL) {
  check_dots_empty(...)
  hilbert(channel_set(x), sampling_rate = sampling_rate, threads = threads)
}

#' Phase locking between the channels of a joint decomposition
#'
#' For every IMF, the phase-locking value of every pair of channels: the
#' length of the mean of \eqn{e^{i(\phi_a(t) - \phi_b(t))}}{exp(i (phase_a(t) -
#' phase_b(t)))} over the samples, from the instantaneous phases of
#' [hilbert()].  1 when the two channels' oscillations in that band keep a
#' fixed phase difference throughout (whatever it is: a lag is locked too),
#' near 0 when their phases drift independently.  Read the values of the
#' IMFs that carry a real part of both channels' variance (see
#' [summary.fif_joint()]) and hold many cycles: two unrelated phases over
#' m cycles still give about \eqn{1/\sqrt{m}}{1/sqrt(m)}, and an IMF in
#' which a channel has next to nothing has the phases of what leaks into
#' it.
#'
#' The chance level of each pair in each IMF is what records with the
#' same channels but no tie between them reach: `surrogates` records whose
#' channels each have the spectrum of the record's channel, smoothed over a
#' band a tenth of each frequency wide on either side, with phases drawn at
#' random, decomposed jointly with the record's controls (as a set of
#' records, see [fif_joint]: threads, future plan, progress, interrupt),
#' each IMF compared with the surrogate's IMF of the nearest mean period.
#' The chance level is the surrogates' value that a value must exceed for
#' its p-value (the share of the surrogates and itself at least as high)
#' to be at most `1 - level`: the \eqn{\lceil level (S + 1) \rceil}{ceiling(level * (S + 1))}-th
#' smallest of the S surrogates' (infinite, so that nothing is marked,
#' with too few surrogates for the level: fewer than 19 at 0.95).  A value
#' above it is marked as locked.  The level is high where the IMF
#' holds few cycles (the attribute `cycles`): over three cycles two
#' unrelated random walks keep close phases by chance, at 0.9 or more.
#' The spectrum is smoothed so that a rhythm of one exact period shared by
#' two channels, whose phase difference holds over the whole record, is
#' marked: with the exact spectrum each surrogate channel would again be a
#' sine of that period, as locked to the other as the record's; smoothed,
#' it is a narrow band whose phase wanders.  Two channels that each keep
#' a strict rhythm of one period, tied or not, are therefore marked as
#' locked, as their phases are.  The surrogates are drawn from R's random
#' numbers: call [set.seed()] first for reproducible levels.
#'
#' @param x A joint decomposition (see [fif_joint]).
#' @param threads The most threads for the Hilbert transforms, as in [fif()].
#' @param level The level of the chance level, between 0 and 1: unrelated
#'   channels exceed it with probability `1 - level`.
#' @param surrogates The number of records that make the chance level, a
#'   whole number >= 0; 0 for none (nothing is marked).
#' @param progress Whether to report the surrogates decomposed through the
#'   progressr package, as for a set (see [fif_set]).
#' @param ... Not used: an argument given here is an error.
#' @return An object of class `"fif_phase_locking"`: an array of channels x
#'   channels x IMFs, symmetric in the channels with 1 on the diagonal, with
#'   the attributes `chance` (the chance levels, an array like it with `NA`
#'   on the diagonal, all `NA` without surrogates), `cycles` (the cycles of
#'   each IMF in the record: the record's length over the median of the
#'   channels' mean periods), `level` and `surrogates`.  `print()` shows each pair's value in each IMF, starred when
#'   above chance, and the cycles of each IMF; `plot()` draws a matrix of
#'   the channels per IMF, the cells above chance framed.
#' @seealso [fif_joint], [hilbert()]
#' @examples
#' d <- fif(datasets::EuStockMarkets, joint = TRUE)
#' p <- phase_locking(d)
#' p
#' plot(p)
#' @export
phase_locking <- function(x, ..., threads = NULL, level = 0.95, surrogates = 100L,
                          progress = interactive()) {
  check_dots_empty(...)
  if (!inherits(x, "fif_joint")) {
    stop("phase_locking() takes a joint decomposition, fif(x, joint = TRUE), ",
         "not ", describe_class(x), ".", call. = FALSE)
  }
  check_level(level)
  surrogates <- checked_count(surrogates, "surrogates", lower = 0L)
  checked_flag(progress, "progress")
  values <- locking_values(x, threads)
  periods <- joint_periods(x)
  chance <- values
  chance[] <- NA_real_
  if (surrogates > 0L) {
    chance[] <- chance_levels(x, periods, level, surrogates, progress, threads)
  }
  structure(values, class = "fif_phase_locking", chance = chance,
            cycles = stats::setNames(sample_count(x) / periods, imf_labels(x)),
            level = level, surrogates = surrogates)
}

#' @rdname phase_locking
#' @param digits Significant digits of the values printed.
#' @export
print.fif_phase_locking <- function(x, digits = 3L, ...) {
  check_dots_empty(...)
  channels <- dimnames(x)[[1L]]
  pairs <- which(lower.tri(diag(length(channels))), arr.ind = TRUE)
  pairs <- pairs[order(pairs[, 1L]), , drop = FALSE]
  cat("Phase-locking values of", nrow(pairs), "channel pairs in",
      dim(x)[3L], "IMFs\n")
  locked <- above_chance(x)
  values <- vapply(seq_len(dim(x)[3L]), function(k) {
    cells <- pairs[, c(2L, 1L), drop = FALSE]
    paste0(format_significant(unclass(x)[, , k][cells], digits),
           ifelse(locked[, , k][cells], "*", " "))
  }, character(nrow(pairs)))
  print_table(cbind(pair = c(paste(channels[pairs[, 2L]], channels[pairs[, 1L]], sep = "-"),
                             "cycles"),
                    rbind(matrix(values, nrow = nrow(pairs),
                                 dimnames = list(NULL, dimnames(x)[[3L]])),
                          paste0(format_significant(attr(x, "cycles"), 2L), " "))))
  if (attr(x, "surrogates") > 0L) {
    cat(sprintf(paste0("  *: above the chance level at %s, from %d records of the channels' ",
                       "smoothed\n     spectra with random phases, decomposed alike\n"),
                format(attr(x, "level")), attr(x, "surrogates")))
  }
  invisible(x)
}

#' @rdname phase_locking
#' @param row.names,optional Ignored; for compatibility with
#'   [as.data.frame()].
#' @export
as.data.frame.fif_phase_locking <- function(x, row.names = NULL, optional = FALSE, ...) {
  check_dots_empty(..., ignored = "stringsAsFactors")
  names <- dimnames(x)
  data.frame(channel_a = factor(rep(names[[1L]], length(names[[2L]]) * length(names[[3L]])),
                                levels = names[[1L]]),
             channel_b = factor(rep(rep(names[[2L]], each = length(names[[1L]])),
                                    length(names[[3L]])), levels = names[[2L]]),
             component = factor(rep(names[[3L]], each = length(names[[1L]]) * length(names[[2L]])),
                                levels = names[[3L]]),
             value = as.vector(unclass(x)))
}

#' @rdname phase_locking
#' @param which The IMFs to draw: positions, names or a logical vector.
#' @param main The title above the panels.
#' @param col The colours from a phase-locking value of 0 to 1; each cell
#'   also shows its value, framed when above chance.
#' @export
plot.fif_phase_locking <- function(x, which = seq_len(dim(x)[3L]),
                                   main = "Phase locking between channels",
                                   col = grDevices::hcl.colors(20L, "YlOrRd", rev = TRUE),
                                   ...) {
  check_dots_graphical(...)
  shown <- imf_positions(dimnames(x)[[3L]], which)
  channels <- dimnames(x)[[1L]]
  m <- length(channels)
  columns <- ceiling(sqrt(length(shown)))
  old <- graphics::par(mfrow = c(ceiling(length(shown) / columns), columns),
                       mar = c(2.5, 4, 2, 0.5), oma = c(0, 0, 2.5, 0), las = 1)
  on.exit(graphics::par(old))
  for (k in shown) {
    graphics::image(seq_len(m), seq_len(m), unclass(x)[, , k], zlim = c(0, 1),
                    col = col, axes = FALSE, xlab = "", ylab = "",
                    main = dimnames(x)[[3L]][k], ...)
    graphics::axis(1L, seq_len(m), channels, tick = FALSE, cex.axis = 0.8)
    graphics::axis(2L, seq_len(m), channels, tick = FALSE, cex.axis = 0.8)
    # Each pair's value in its cell, dark on the pale cells and white on
    # the dark ones.
    cells <- which(lower.tri(diag(m)) | upper.tri(diag(m)), arr.ind = TRUE)
    values <- unclass(x)[, , k][cells]
    graphics::text(cells[, 1L], cells[, 2L], format_significant(values, 2L),
                   col = ifelse(values > 0.6, "white", "black"), cex = 0.8)
    locked <- which(above_chance(x)[, , k], arr.ind = TRUE)
    graphics::rect(locked[, 1L] - 0.45, locked[, 2L] - 0.45, locked[, 1L] + 0.45,
                   locked[, 2L] + 0.45, border = "black", lwd = 2)
  }
  graphics::mtext(main, side = 3L, line = 0.8, outer = TRUE, font = 2L)
  invisible(x)
}

#' Plot a joint decomposition
#'
#' By default one panel per IMF with every channel drawn in it, each in its
#' own colour, on a shared time axis: how the channels move in each band.
#' With `overlay = FALSE`, one column of panels per channel instead, the
#' panels of an IMF on one vertical scale, so that the channels' swings
#' compare.  With `channel`, that channel's own decomposition as
#' [plot.fif()] draws it.
#'
#' The colours are those of Okabe and Ito's palette, which readers with
#' any common colour vision deficiency tell apart, without its yellow,
#' faint on white.  Long records are drawn as [plot.fif()] draws them.
#'
#' @param x A joint decomposition (see [fif_joint]).
#' @param which The IMFs to draw: positions, names or a logical vector.
#' @param channel The name or position of one channel to draw alone, or
#'   `NULL` for every channel together.
#' @param overlay Whether the channels of an IMF share one panel (`TRUE`)
#'   or each has its own (`FALSE`).
#' @param main The title above the panels.
#' @param col The colours of the channels.
#' @param ... Further arguments for [plot.fif()] (with `channel`) or
#'   graphical parameters for [graphics::lines()].
#' @return `x`, invisibly.
#' @seealso [fif_joint]
#' @examples
#' d <- fif(datasets::EuStockMarkets, joint = TRUE)
#' plot(d, which = 4:7)
#' plot(d, which = 6:8, overlay = FALSE)
#' plot(d, channel = "DAX")
#' @export
plot.fif_joint <- function(x, which = seq_len(x$nimf), channel = NULL, overlay = TRUE,
                           main = "Joint FIF decomposition",
                           col = channel_colours(length(channel_names(x))), ...) {
  if (!is.null(channel)) {
    position <- signal_position(channel_set(x), channel)
    graphics::plot(joint_channel(x, position), which = which,
                   main = paste(main, "-", channel_names(x)[position]), ...)
    return(invisible(x))
  }
  check_dots_graphical(...)
  shown <- imf_positions(imf_labels(x), which)
  if (length(shown) == 0L) stop("nothing to draw: no IMF chosen.", call. = FALSE)
  overlay <- checked_flag(overlay, "overlay")
  channels <- channel_names(x)
  col <- rep_len(col, length(channels))
  panels <- if (overlay) list(seq_along(channels)) else as.list(seq_along(channels))
  at <- sample_times(x)
  old <- graphics::par(mfrow = c(length(shown), length(panels)), mar = c(0.3, 0.6, 0.3, 0.6),
                       oma = c(3.5, 5, if (overlay) 4.5 else 5.5, 0.4), mgp = c(3, 0.6, 0),
                       las = 1)
  on.exit(graphics::par(old))
  for (k in shown) {
    curves <- lapply(seq_along(channels), function(j) {
      curve_envelope(at, curve_source(x$imfs, (j - 1L) * dim(x$imfs)[2L] + k))
    })
    limits <- range(unlist(lapply(curves, `[`, c("lower", "upper"))))
    for (p in seq_along(panels)) {
      graphics::plot.new()
      graphics::plot.window(range(at), limits)
      for (j in panels[[p]]) draw_envelope(curves[[j]], col[j], ...)
      graphics::box()
      if (p == 1L) {
        graphics::axis(2L)
        graphics::mtext(imf_labels(x)[k], side = 2L, line = 3.4, las = 0,
                        cex = graphics::par("cex") * graphics::par("cex.lab"))
      }
      draw_time_axis(at, labels = k == shown[length(shown)])
      if (!overlay && k == shown[1L]) {
        graphics::mtext(channels[p], side = 3L, line = 0.4, col = col[p], font = 2L)
      }
    }
  }
  graphics::mtext(if (has_times(x)) "time" else "sample",
                  side = 1L, line = 2.2, outer = TRUE, cex = 0.8)
  graphics::mtext(main, side = 3L, line = if (overlay) 2.6 else 3.6, outer = TRUE, font = 2L)
  if (overlay) {
    graphics::par(fig = c(0, 1, 0, 1), oma = c(0, 0, 0, 0), mar = c(0, 0, 0, 0),
                  new = TRUE)
    graphics::plot.new()
    graphics::legend("top", legend = channels, col = col, lty = 1L, lwd = 2,
                     horiz = TRUE, bty = "n", inset = 0.035, seg.len = 1.5)
  }
  invisible(x)
}

# The channels of every record of a set of joint decompositions as one set
# of decompositions, each named "<record>/<channel>".
joint_set_channels <- function(x) {
  sets <- lapply(unclass(x), function(d) unclass(channel_set(d)))
  names <- unlist(Map(function(record, channels) paste(record, names(channels), sep = "/"),
                      names(x), sets), use.names = FALSE)
  new_fif_set(stats::setNames(unlist(sets, recursive = FALSE, use.names = FALSE), names))
}

#' @rdname fif_joint
#' @param object A set of joint decompositions.
#' @export
summary.fif_joint_set <- function(object, ...) {
  check_dots_empty(...)
  summary(joint_set_channels(object))
}

#' @rdname fif_joint
#' @param record The name or position of one record to draw as
#'   [plot.fif_joint()] draws it, or `NULL` for the map of the periods of
#'   every channel of every record ([plot.fif_set()]).
#' @export
plot.fif_joint_set <- function(x, record = NULL, ...) {
  if (is.null(record)) {
    graphics::plot(joint_set_channels(x), ...)
  } else {
    graphics::plot(x[[signal_position(x, record, "record", "records")]], ...)
  }
  invisible(x)
}

#' @rdname fif_joint
#' @param row.names,optional Ignored; for compatibility with
#'   [as.data.frame()].
#' @param long `TRUE`, the one form of a set of records.
#' @export
as.data.frame.fif_joint_set <- function(x, row.names = NULL, optional = FALSE, ...,
                                        long = TRUE) {
  check_dots_empty(..., ignored = "stringsAsFactors")
  refuse_wide_set(long, "a set of joint decompositions", "record")
  parts <- lapply(unclass(x), as.data.frame)
  records <- factor(rep(seq_along(x), vapply(parts, nrow, 1L)), levels = seq_along(x),
                    labels = make.unique(names(x)))
  long <- cbind(record = records, do.call(rbind, unname(parts)))
  rownames(long) <- NULL
  long
}

#' @rdname hilbert
#' @export
hilbert.fif_joint_set <- function(x, ..., sampling_rate = NULL, threads = NULL) {
  check_dots_empty(...)
  hilbert(joint_set_channels(x), sampling_rate = sampling_rate, threads = threads)
}

# Colours for n channels: Okabe and Ito's palette without its yellow (faint
# on white), strong colours first, then grey and again from the start.
channel_colours <- function(n) {
  okabe_ito <- grDevices::palette.colors(palette = "Okabe-Ito")
  rep_len(unname(okabe_ito[c("blue", "vermillion", "bluishgreen", "reddishpurple",
                             "orange", "skyblue", "black", "gray")]), n)
}

#' @rdname fif_joint
#' @param n The most records to list.
#' @param ... Not used: an argument given here is an error.
#' @export
print.fif_joint_set <- function(x, n = 20L, ...) {
  check_dots_empty(...)
  print_members(x, n, "Joint Fast Iterative Filtering decompositions of", function(shown) {
    print_table(cbind(record = names(shown),
                      channels = vapply(shown, function(d) length(channel_names(d)), 1L),
                      samples = vapply(shown, sample_count, 1L),
                      IMFs = vapply(shown, imf_count, 1L)))
  })
  print_skipped(x, "record")
  invisible(x)
}
