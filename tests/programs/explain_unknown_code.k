// An unknown code is reported on stderr and the run still succeeds.
