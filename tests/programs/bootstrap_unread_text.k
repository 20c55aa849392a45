// Run with --bootstrap: two files hold text the parser stops at; both are
// reported, then the run ends before anything is compiled.
