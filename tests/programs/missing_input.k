// A missing input file ends the run with its OS error.
