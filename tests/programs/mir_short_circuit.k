fn main() -> i64 {
    let z = 0;
    let a = if z != 0 && 10 / z > 1 { 1 } else { 2 };
    let b = if z == 0 || 10 / z > 1 { 1 } else { 2 };
    a * 10 + b
}
