// Loops over integers: a nested loop of mixed arithmetic with a branch.
fn mix(n: i64) -> i64 {
    let mut acc = 0;
    for i in 0..n {
        let mut j = 0;
        while j < 100 {
            let v = (i * 31 + j * 17) % 1009;
            if v % 3 == 0 {
                acc = acc + v;
            } else {
                acc = acc ^ v;
            }
            j = j + 1;
        }
        acc = acc % 1000000007;
    }
    acc
}

fn main() -> i64 {
    println(mix(400000));
    0
}
