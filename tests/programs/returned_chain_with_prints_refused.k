fn squares() -> impl Iterator<Item = i32> {
    (1..4).map(|x| {
        println!("map {}", x);
        x * x
    })
}

fn main() {
    for s in squares() {
        println!("got {}", s);
    }
}
