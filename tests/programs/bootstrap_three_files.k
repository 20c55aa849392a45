// Run with --bootstrap: the program is every .k file under kivo_src/ (the
// constant of c.k comes before the functions of m/); this file is not read.
