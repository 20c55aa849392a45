// A small evaluator written in kivo: the tokens of "(1 + 2) * (3 + 4) * 2",
// held in an array, are read by recursive descent. `kivoc` with no
// arguments compiles this file and prints what `main` returns (42).

// A token is its number when it is 0 or more, else one of these codes.
const PLUS: i64 = -1;
const TIMES: i64 = -2;
const OPEN: i64 = -3;
const CLOSE: i64 = -4;
const END: i64 = -5;

// expr = term { "+" term }
fn expr(toks: [i64; 14], pos: &mut [i64; 1]) -> i64 {
    let mut value = term(toks, pos);
    while toks[pos[0]] == PLUS {
        pos[0] = pos[0] + 1;
        value = value + term(toks, pos);
    }
    value
}

// term = factor { "*" factor }
fn term(toks: [i64; 14], pos: &mut [i64; 1]) -> i64 {
    let mut value = factor(toks, pos);
    while toks[pos[0]] == TIMES {
        pos[0] = pos[0] + 1;
        value = value * factor(toks, pos);
    }
    value
}

// factor = number | "(" expr ")"
fn factor(toks: [i64; 14], pos: &mut [i64; 1]) -> i64 {
    let tok = toks[pos[0]];
    pos[0] = pos[0] + 1;
    if tok == OPEN {
        let value = expr(toks, pos);
        pos[0] = pos[0] + 1;
        value
    } else {
        tok
    }
}

fn main() -> i64 {
    let toks = [OPEN, 1, PLUS, 2, CLOSE, TIMES, OPEN, 3, PLUS, 4, CLOSE, TIMES, 2, END];
    // The read position, lent to every rule so that each moves the same one.
    let mut pos = [0];
    expr(toks, &mut pos)
}
