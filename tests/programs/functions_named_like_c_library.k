// Program functions may bear the names of C library functions (`labs`,
// `llabs`): each call computes the program's own body, constant arguments
// included, in the JIT, linked and as WebAssembly.
fn labs(x: i64) -> i64 {
    x * 3 + 1
}

fn llabs(x: i64) -> i64 {
    x - 100
}

fn main() -> i64 {
    let mut k = 0;
    let mut s = 0;
    while k < 3 {
        s = s + labs(k) + llabs(-k);
        k = k + 1;
    }
    println(labs(2));
    println(llabs(-5));
    println(s);
    0
}
