// A body that is one block holding a `return` gives the returned value.
struct Pair {
    a: i64,
    b: i64,
}

impl Pair {
    fn sum(&self) -> i64 {
        { return self.a + self.b; }
    }
}

fn plus_two(x: i64) -> i64 {
    { return x + 2; }
}

fn plus_bound(x: i64) -> i64 {
    let z = 5;
    {
        return x + z
    }
}

fn label(n: i64) -> String {
    { return format!("n={}", n); }
}

fn main() {
    println!("{}", plus_two(1));
    println!("{}", plus_bound(1));
    println!("{}", Pair { a: 3, b: 4 }.sum());
    println!("{}", label(9));
}
