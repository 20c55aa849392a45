use std::fmt;
use std::collections::HashMap;

#[derive(Debug, PartialEq)]
enum BankError { Insufficient { needed: u64, available: u64 }, NoAccount(String), Frozen }

impl fmt::Display for BankError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            BankError::Insufficient { needed, available } => write!(f, "need {} but only {}", needed, available),
            BankError::NoAccount(name) => write!(f, "no account '{}'", name),
            BankError::Frozen => write!(f, "account frozen"),
        }
    }
}

struct Account { owner: String, balance: u64, frozen: bool, history: Vec<i64> }

struct Bank { accounts: HashMap<String, Account> }

impl Bank {
    fn new() -> Self { Bank { accounts: HashMap::new() } }
    fn open(&mut self, name: &str, initial: u64) {
        self.accounts.insert(name.to_string(), Account { owner: name.to_string(), balance: initial, frozen: false, history: vec![initial as i64] });
    }
    fn withdraw(&mut self, name: &str, amount: u64) -> Result<u64, BankError> {
        let acct = self.accounts.get_mut(name).ok_or(BankError::NoAccount(name.to_string()))?;
        if acct.frozen { return Err(BankError::Frozen); }
        if acct.balance < amount {
            return Err(BankError::Insufficient { needed: amount, available: acct.balance });
        }
        acct.balance -= amount;
        acct.history.push(-(amount as i64));
        Ok(acct.balance)
    }
    fn transfer(&mut self, from: &str, to: &str, amount: u64) -> Result<(), BankError> {
        if !self.accounts.contains_key(to) { return Err(BankError::NoAccount(to.to_string())); }
        self.withdraw(from, amount)?;
        let dest = self.accounts.get_mut(to).unwrap();
        dest.balance += amount;
        dest.history.push(amount as i64);
        Ok(())
    }
}

fn main() {
    let mut bank = Bank::new();
    bank.open("alice", 100);
    bank.open("bob", 50);
    match bank.withdraw("alice", 30) {
        Ok(left) => println!("alice has {} left", left),
        Err(e) => println!("error: {}", e),
    }
    match bank.withdraw("bob", 80) {
        Ok(left) => println!("bob has {} left", left),
        Err(e) => println!("error: {}", e),
    }
    if let Err(e) = bank.transfer("alice", "carol", 10) { println!("transfer failed: {}", e); }
    bank.accounts.get_mut("bob").unwrap().frozen = true;
    let r = bank.withdraw("bob", 1);
    println!("{:?}", r);
    assert_eq!(r, Err(BankError::Frozen));
    bank.transfer("alice", "bob", 25).unwrap();
    let mut names: Vec<&String> = bank.accounts.keys().collect();
    names.sort();
    for n in names {
        let a = &bank.accounts[n];
        let total: i64 = a.history.iter().sum();
        println!("{:<6}|{:>5}|{:?}|sum={}", a.owner, a.balance, a.history, total);
    }
}
