fn pick(x: i64) -> i64 {
    if let 3 = x { 10 } else { 20 }
}

fn flag(a: i64) -> i64 {
    let t = !(a < 2);
    if t { 1000 } else { 0 }
}

fn main() -> i64 {
    let n = !0;
    pick(3) + pick(4) + n * 100 + flag(1) + flag(5)
}
