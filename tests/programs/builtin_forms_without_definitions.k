fn main() -> i64 {
    let x = 5;
    let y = copy(x);
    let mut v = 10;
    let p = &mut v;
    let z = source(p);
    sink(p, 12);
    println(y);
    println(z);
    println(v);
    println(advance(3, 4));
    println(successor(9));
    0
}
