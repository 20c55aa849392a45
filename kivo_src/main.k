// The evaluator of examples/selfhost.k, split over files: `kivoc --bootstrap`
// gathers every .k file under kivo_src/ into one program and runs it (42).
fn main() -> i64 {
    // (1 + 2) * (3 + 4) * 2
    let toks = [OPEN, 1, PLUS, 2, CLOSE, TIMES, OPEN, 3, PLUS, 4, CLOSE, TIMES, 2, END];
    // The read position, lent to every rule so that each moves the same one.
    let mut pos = [0];
    expr(toks, &mut pos)
}
