// Run with --bootstrap: a name nothing binds stops the run before any code
// is generated; this file is not read.
