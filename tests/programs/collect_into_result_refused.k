// Errors of one type gathered as another's, with no `impl From` between
// them: Rust rejects it, and reading one as the other would be wrong.
fn main() {
    let parsed: Result<Vec<i32>, String> = "1,x,3".split(',').map(|x| x.parse::<i32>()).collect();
    println!("{}", parsed.is_err());
}
