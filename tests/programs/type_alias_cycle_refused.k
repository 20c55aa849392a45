type A = Vec<B>;
type B = Option<A>;

fn main() {
    let x: A = vec![];
    println!("{}", x.len());
}
