// `mod name;` without name.k or name/mod.k beside the file.
mod nowhere;

fn main() {
    println!("{}", nowhere::f());
}
