# Sourced by configure from the package's root: the object lists of the two
# libraries, from every .cpp under src/, so that no GNU make extension is
# needed to find them.  The lists fill these placeholders of a Makevars
# template (fill_object_lists < template > Makevars):
#   @ONDO_CORE_OBJECTS@   the core, in ONDO, which holds the process's state
#                         and which ondo_r reaches through the table ONDO
#                         registers (src/link/core.h)
#   @ONDO_ONLY_OBJECTS@   ONDO's own: its registration, r_fifc_run and the
#                         table's publication
#   @ONDO_R_OBJECTS@      ondo_r: its registration, its routines, the
#                         decomposition of images, the analyses of IMFs and
#                         the forwarding of the core's functions through the
#                         table
#   @ONDO_FFTW_OBJECTS@   the FFT engine, in ondo_r, the only library linked
#                         with FFTW

ondo_only_sources="init.cpp host/entry.cpp link/publish.cpp"
ondo_r_only_sources="ondo_r_init.cpp rapi/*.cpp analysis/*.cpp image/*.cpp link/forward.cpp"
fftw_sources="fftw/*.cpp"

# The objects of the sources that the patterns name, in src/.
list_objects() {
  # shellcheck disable=SC2048,SC2086
  (cd src && for f in $*; do
    [ -f "$f" ] && printf '%s ' "${f%.cpp}.o"
  done)
}

# Every source that is neither ONDO's own nor ondo_r's.
list_core_objects() {
  (cd src && for f in *.cpp */*.cpp; do
    case " ${ondo_only_sources} " in *" $f "*) continue ;; esac
    case "$f" in ondo_r_init.cpp|rapi/*|fftw/*|analysis/*|image/*|link/*) continue ;; esac
    [ -f "$f" ] && printf '%s ' "${f%.cpp}.o"
  done)
}

fill_object_lists() {
  core_objects=$(list_core_objects)
  ondo_only_objects=$(list_objects "${ondo_only_sources}")
  ondo_r_objects=$(list_objects "${ondo_r_only_sources}")
  fftw_objects=$(list_objects "${fftw_sources}")
  sed -e "s|@ONDO_CORE_OBJECTS@|${core_objects% }|" \
      -e "s|@ONDO_ONLY_OBJECTS@|${ondo_only_objects% }|" \
      -e "s|@ONDO_R_OBJECTS@|${ondo_r_objects% }|" \
      -e "s|@ONDO_FFTW_OBJECTS@|${fftw_objects% }|"
}
