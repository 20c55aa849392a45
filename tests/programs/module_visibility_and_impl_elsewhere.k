mod bank {
    pub(crate) struct Account { pub(crate) owner: String, balance: i64 }
    impl Account {
        pub fn open(owner: &str, deposit: i64) -> Account { Account { owner: owner.to_string(), balance: deposit } }
        pub fn balance(&self) -> i64 { self.balance }
        pub fn withdraw(&mut self, amt: i64) -> Result<i64, String> {
            if amt > self.balance { return Err(format!("{} lacks {}", self.owner, amt - self.balance)); }
            self.balance -= amt;
            Ok(self.balance)
        }
    }
    pub mod audit {
        pub(super) fn limit() -> i64 { 50 }
        pub fn check(a: &super::Account) -> bool { a.balance() <= limit() * 2 }
    }
    pub fn max_withdraw() -> i64 { audit::limit() }
}
use bank::Account;
mod extra {
    use super::bank::Account;
    impl Account {
        pub fn double(&mut self) { let b = self.balance(); let _ = self.withdraw(-b); }
    }
}
fn main() {
    let mut a = Account::open("ann", 80);
    println!("{}", a.owner);
    match a.withdraw(30) { Ok(left) => println!("left {}", left), Err(e) => println!("err {}", e) }
    match a.withdraw(70) { Ok(left) => println!("left {}", left), Err(e) => println!("err {}", e) }
    println!("{} {}", bank::audit::check(&a), bank::max_withdraw());
    a.double();
    println!("{} {}", a.balance(), bank::audit::check(&a));
}
