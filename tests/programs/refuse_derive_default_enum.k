// An enum's default names a variant, which derive cannot choose here.
#[derive(Debug, Default)]
enum Mode { Fast, Slow }

fn main() {
    let m = Mode::Fast;
    println!("{:?}", m);
}
