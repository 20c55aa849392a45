async fn main() {
    let x = 5;
    let v = x.await;
    println!("{}", v);
}
