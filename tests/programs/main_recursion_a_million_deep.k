// A million nested calls fit in every mode: a linked program's `main` gets
// the stack it gets in the JIT, and WebAssembly's is as large.
fn depth(n: i64) -> i64 {
    if n == 0 {
        return 1;
    }
    let r = depth(n - 1);
    (r * 7 + n) % 1000
}

fn main() -> i64 {
    depth(1000000) % 100
}
