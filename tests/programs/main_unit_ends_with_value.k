// `fn main()` declared to return nothing ends with status 0, whatever its
// last statement computes: a discarded call, a count, a block's value.
fn compute(n: i64) -> i64 {
    println!("compute {}", n);
    n * 3
}

fn main() {
    println!("hi");
    let v = vec![1, 2, 3];
    if v.len() > 2 {
        println!("long");
    }
    {
        3 + 4
    };
    compute(23);
    (0..69).count();
}
