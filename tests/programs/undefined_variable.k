// A misspelt variable stops the compile instead of reading 0.
fn total_price(quantity: i64, price: i64) -> i64 {
    let subtotal = quantity * price;
    subtotl + 5
}

fn main() -> i64 {
    println(total_price(2, 10));
    0
}
