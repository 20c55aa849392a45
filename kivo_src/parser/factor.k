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
