// Run with --bootstrap in a directory without kivo_src/: this file is not read.
