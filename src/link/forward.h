// ondo_r's side of the core's table (link/core.h).
#ifndef ONDO_LINK_FORWARD_H
#define ONDO_LINK_FORWARD_H

namespace ondo {

// Fetches the table ONDO registered; false, with nothing fetched, when
// ONDO is not loaded or is of another build.  Called once, when ondo_r is
// loaded, before any of its routines can run.
bool fetch_core_functions();

}  // namespace ondo

#endif
