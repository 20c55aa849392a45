// A returned iterator is gathered when the function returns, so one that
// never ends is refused rather than left to run out of memory.
fn naturals() -> impl Iterator<Item = u64> {
    (1..).map(|x| x * 2)
}

fn main() {
    let v: Vec<u64> = naturals().take(3).collect();
    println!("{:?}", v);
}
