# What the plan's workers are sent to run.  A worker started afresh (a
# multisession or cluster worker) loads ONDO from its own library paths,
# which are this session's .libPaths() but not a `lib.loc` that this
# session loaded ONDO from: library(ONDO, lib.loc = ".build/lib"), as the
# README has it, would leave the workers without the package.  So the
# function sent names the package's function rather than carrying it (a
# function of the namespace would make the worker load the namespace
# before anything of ours runs) and puts the library this session loaded
# ONDO from first on the worker's paths, when that folder exists there.

# A function of (...) for the plan's workers that calls the function of this
# package named `name` on its arguments (and `keep = keep` when keep is a
# function), ONDO loaded from this session's library of it where the worker
# can see that library.  Its environment holds the name, the path and keep
# only, so that nothing of the namespace travels with it, and the future
# framework finds keep there with whatever keep uses.
worker_function <- function(name, keep = NULL) {
  calling <- function(name, library_path, keep) {
    function(...) {
      if (dir.exists(library_path) && !library_path %in% .libPaths()) {
        .libPaths(c(library_path, .libPaths()))
      }
      fun <- get(name, envir = asNamespace("ONDO"), mode = "function")
      if (is.null(keep)) fun(...) else fun(..., keep = keep)
    }
  }
  environment(calling) <- baseenv()
  calling(name, ondo_library(), keep)
}

# The library this session loaded ONDO from.
ondo_library <- function() dirname(getNamespaceInfo("ONDO", "path"))
