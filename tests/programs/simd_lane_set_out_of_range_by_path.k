// A lane set with a constant lane past the vector is refused when the
// program is compiled, written as a path call as in the flat form.
fn main() {
    let v = Vector::new(1, 2, 3, 4, 5, 6, 7, 8);
    let w = v;
    Vector::set(w, 50, 8);
    println!("{}", Vector::get(w, 1));
}
