// An array literal built on every round of a loop, read only in place, lives
// in one slot of its function: ten million rounds run in constant memory.
// Literals that leave their variable (copied to another, returned, kept in
// a struct) still get blocks of their own, so each keeps its values.
struct Keep { a: [i64; 2] }

fn pair(i: i64) -> [i64; 2] {
    [i, i * 2]
}

fn first(xs: [i64; 3]) -> i64 {
    xs[0]
}

fn main() -> i64 {
    let mut s = 0;
    let mut i = 0;
    while i < 10000000 {
        let a = [i, i + 1, i + 2];
        s = s + a[1] + first(a);
        i = i + 1;
    }
    println(s);

    let p = pair(3);
    let q = pair(4);
    println(p[1] + q[1]);

    let mut saved = [0, 0];
    let mut k = 0;
    while k < 3 {
        let t = [k, k + 10];
        if k == 1 { saved = t; }
        k = k + 1;
    }
    println(saved[0] + saved[1]);

    let held = Keep { a: [5, 6] };
    let other = Keep { a: [7, 8] };
    println(held.a[1] + other.a[0]);
    0
}
