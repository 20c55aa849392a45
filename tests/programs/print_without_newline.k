// `print` writes numbers and strings without a newline; a program's own
// `print` is not this one.
fn row(xs: [i64; 4]) {
    for i in 0..4 {
        print(xs[i]);
        if i < 3 { print(", "); }
    }
    println("");
}

fn main() -> i64 {
    print("sorted: ");
    row([-2, 0, 7, 40]);
    print(-9223372036854775807 - 1);
    println("");
    0
}
