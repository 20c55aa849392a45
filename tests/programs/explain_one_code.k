// kivoc NAME.k --explain E4001 explains the code and compiles nothing.
