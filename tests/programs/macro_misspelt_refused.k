// A misspelt macro stops the compile with its name, wherever it stands.
fn helper() -> i64 {
    let v = vec![1, 2, 3];
    printn!("{}", v[2]);
    v[2]
}

fn main() -> i64 {
    println!("never printed");
    helper()
}
