// Run with --bootstrap: a failed macro expansion is reported and the
// program is built from the items as they were; this file is not read.
