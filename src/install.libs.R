# Installs both libraries built in src/: ONDO (R's .Call reaches r_fifc_run
# there) and ondo_r (the routines behind fif()'s options), with the symbol
# tables R CMD check reads.
libraries <- paste0(c("ONDO", "ondo_r"), SHLIB_EXT)
destination <- file.path(R_PACKAGE_DIR, paste0("libs", R_ARCH))
dir.create(destination, recursive = TRUE, showWarnings = FALSE)
file.copy(libraries, destination, overwrite = TRUE)
if (file.exists("symbols.rds")) {
  file.copy("symbols.rds", destination, overwrite = TRUE)
}
