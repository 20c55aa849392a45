// A vector's length is not known where `let` binds: a slice pattern there
// stops the compile instead of leaving its names unset when it differs.
fn main() {
    let v = vec![1, 2, 3];
    let [a, b] = v[..];
    println!("{} {}", a, b);
}
