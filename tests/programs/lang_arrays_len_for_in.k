fn main() -> i64 {
    let a = [3, 1, 4, 1, 5];
    let z = [7; 4];
    let mut s = 0;
    for x in a { s = s + x; }
    println(s);
    println(a[2] + z[3]);
    let mut b = [0; 3];
    b[1] = 9;
    let mut i = 0;
    while i < 3 { println(b[i]); i = i + 1; }
    let n = a.len();
    println(n);
    s
}
