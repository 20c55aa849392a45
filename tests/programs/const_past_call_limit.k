// f(1030) nests deeper than compile-time evaluation allows, so the constant
// is computed at run time; a local of the same name still shadows it, and
// the constant's initialiser never sees the caller's locals.
const fn f(n: i64) -> i64 { if n == 0 { 0 } else { 1 + f(n - 1) } }
const N: i64 = 7;
const X: i64 = f(1030);
const Y: i64 = X + N;

fn shadowed() -> i64 {
    let X = 5;
    X
}

fn main() -> i64 {
    let N = 100;
    println(shadowed());
    println(Y);
    X
}
