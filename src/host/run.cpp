/*
 * Turns a finished chain into an R object under R_UnwindProtect, whose cleanup releases the chain
 * on return and on a jump alike, or raises the stop of a run that ended early.
 */
#define R_NO_REMAP
#include "host/run.h"

#include <R.h>
#include <Rinternals.h>

#include "host/interrupt.h"

namespace ondo {
namespace {

struct HeldChain {
  LayoutBuild build;
  void *layout;
  ImfNode *head;
  int nimf;
  int filled;
};

SEXP build_held(void *data) {
  HeldChain &held = *static_cast<HeldChain *>(data);
  return held.build(held.layout, *held.head, held.nimf, &held.filled);
}

// Called after the build, whether it returned or R unwound it.
void release_held(void *data, Rboolean /*jump*/) {
  release_chain(*static_cast<HeldChain *>(data)->head);
}

}  // namespace

SEXP lay_out_chain(LayoutBuild build, void *layout, ImfNode head, int count,
                   SEXP unwind_token) {
  const int nimf = count < 1 || !head.values ? 0 : count;
  // filled starts at nimf, so a build that never writes it counts as complete.
  HeldChain held{build, layout, &head, nimf, nimf};
  SEXP result =
      R_UnwindProtect(build_held, &held, release_held, &held, unwind_token);
  // The cleanup has already run, so this error's long jump leaves no chain behind.
  if (held.filled < nimf)
    Rf_error("FIF output list shorter than nimf (k=%d)", held.filled);
  return result;
}

void raise_stop(bool interrupted, const char *no_memory) {
  if (interrupted) raise_interrupt();
  Rf_error("%s", no_memory);
}

}  // namespace ondo
