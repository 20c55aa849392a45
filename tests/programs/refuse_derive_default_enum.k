// An enum's default names a variant: one that marks none is refused.
#[derive(Debug, Default)]
enum Mode { Fast, Slow }

fn main() {
    let m = Mode::Fast;
    println!("{:?}", m);
}
