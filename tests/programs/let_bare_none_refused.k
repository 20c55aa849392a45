// `let` of a bare `None` that nothing of a known option type is ever stored
// in: nothing says what it holds, so the type must be written.
fn main() {
    let label = None;
    let ready = true;
    if ready {
        println!("{:?}", label);
    }
}
