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
