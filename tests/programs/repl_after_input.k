// The word --repl after the input is taken as the input path.
