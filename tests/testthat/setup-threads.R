# Decompositions record the threads they used, and a default count gives
# way to other programs' load on a shared machine: so that results compared
# across calls do not differ in that record alone, the tests' default count
# is the cores granted, whatever the load.  test-threads.R checks the
# yielding itself.
options(ondo.yield_to_load = FALSE)
