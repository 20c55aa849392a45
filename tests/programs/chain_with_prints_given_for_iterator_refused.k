fn shows(it: impl Iterator<Item = i32>) {
    println!("in");
    for x in it {
        println!("{}", x);
    }
}

fn main() {
    shows((1..3).map(|x| {
        println!("x {}", x);
        x
    }));
}
