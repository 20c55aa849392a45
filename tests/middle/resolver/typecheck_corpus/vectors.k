fn total(v: &Vec<i64>) -> i64 {
    let mut s = 0;
    for x in v {
        s += x;
    }
    s
}

fn evens(n: i64) -> Vec<i64> {
    let mut out = Vec::new();
    for i in 0..n {
        if i % 2 == 0 {
            out.push(i);
        }
    }
    out
}

fn main() -> i64 {
    let v = evens(10);
    let mut w: Vec<i64> = vec![1, 2, 3];
    w.push(4);
    w[0] = 7;
    println(w.len());
    total(&v) + total(&w) + v[1]
}
