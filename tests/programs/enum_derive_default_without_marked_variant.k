// An enum deriving Default must mark the variant it gives.
#[derive(Debug, Default)]
enum Shape {
    Circle,
    Square,
}

fn main() {
    println!("{:?}", Shape::default());
}
