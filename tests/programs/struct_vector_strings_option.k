struct Account { id: i64, balance: i64 }

fn find(accounts: [dynamic]Account, id: i64) -> Option<i64> {
    let mut i = 0;
    while i < accounts.len() {
        if accounts[i].id == id { return Some(i); }
        i = i + 1;
    }
    None
}

fn main() -> i64 {
    let mut accounts = [dynamic]Account {};
    accounts.push(Account { id: 7, balance: 100 });
    accounts.push(Account { id: 9, balance: 250 });
    let total = {
        let mut t = 0;
        for a in accounts.iter() { t = t + a.balance; }
        t
    };
    println(total);
    match find(accounts, 9) {
        Some(i) => println(accounts[i].balance),
        None => println("missing"),
    }
    match find(accounts, 3) {
        Some(_) => println("found?"),
        None => println("missing"),
    }
    let name = "kivo";
    let other = "kivo";
    if name == other { println("same text"); }
    let greeting = "hello, " + name;
    println(greeting);
    if "apple" < "banana" { println("ordered"); }
    let x = 5;
    let x = if x > 3 { let x = x * 2; x + 1 } else { 0 };
    println(x);
    total
}
