// A future runs its call where it is awaited, not where it is made: kept
// in a variable, made by an `async` method, held in an array or a vector,
// handed to a function. One never awaited never runs.
struct S { k: i64 }
impl S {
    async fn m(&self) -> i64 { println!("m {}", self.k); self.k * 2 }
}
async fn compute(x: i64) -> i64 { println!("compute {}", x); x + 1 }
async fn twice(f: impl std::future::Future<Output = i64>) -> i64 { f.await * 2 }
async fn run() -> i64 {
    let mut x = 4;
    let f = compute(x);
    x += 10;
    println!("made f {}", x);
    let a = f.await;
    let s = S { k: 10 };
    let b = s.m().await;
    let pending = s.m();
    println!("made pending");
    let c = pending.await;
    let fs = [compute(1), compute(2)];
    println!("made fs");
    let [f1, f2] = fs;
    let d = f2.await + f1.await;
    let mut total = 0;
    for f in vec![compute(5), compute(6)] { total += f.await; }
    let e = twice(compute(7)).await;
    let unused = compute(99);
    let _ = unused;
    a + b + c + d + total + e
}
async fn main() {
    println!("{}", run().await);
}
