fn compute() -> i64 { 5 }

fn main() -> i64 {
    let v = compute().await;
    v
}
