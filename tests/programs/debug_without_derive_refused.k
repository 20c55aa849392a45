// `{:?}` of an enum that neither derives nor implements Debug stops the
// compile, naming the type, as it does in Rust.
enum Light { Red, Green }

fn main() {
    let l = Light::Green;
    println!("{:?}", l);
}
