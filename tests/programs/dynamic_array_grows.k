// A dynamic array grows from nothing; every element survives each growth.
fn main() -> i64 {
    let mut v = [dynamic]i64 {};
    for i in 0..1000 {
        v.push(i * 3);
    }
    println(v.len());
    println(v[0]);
    println(v[999]);
    let mut w = [dynamic]i64 { 4, 5 };
    w.push(6);
    let mut sum = 0;
    for x in w {
        sum = sum + x;
    }
    println(sum);
    println(w.pop().unwrap());
    println(w.len());
    v[1000]
}
