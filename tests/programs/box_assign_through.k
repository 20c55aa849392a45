struct Account { balance: i64 }

fn main() {
    let mut count = Box::new(5i32);
    *count += 1;
    println!("{}", count);
    *count = 7;
    println!("{}", count);
    let mut total: Box<i64> = Box::new(40);
    *total += 2;
    println!("{}", total);
    let mut rate = Box::new(1.5f64);
    *rate += 1.0;
    *rate *= 2.0;
    println!("{}", rate);
    let mut acct = Box::new(Account { balance: 3 });
    acct.balance += 10;
    *acct = Account { balance: acct.balance * 2 };
    println!("{}", acct.balance);
}
