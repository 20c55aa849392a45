// Run with --bootstrap: a loop over a range with a float end is a type
// finding, and the program is not run; this file is not read.
