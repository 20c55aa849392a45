// An option or result of a `&mut` built and given back by a function holds
// the value itself: a change through it is seen by the owner.
use std::collections::HashMap;

#[derive(Debug, Default, Clone, Copy)]
struct Account { balance: u64 }

struct Bank { accounts: HashMap<String, Account> }

impl Bank {
    fn open(&mut self, name: &str) -> Result<&mut Account, String> {
        let a = self.accounts.get_mut(name).ok_or_else(|| format!("no account {}", name))?;
        Ok(a)
    }
    fn lookup(&mut self, name: &str) -> Option<&mut Account> {
        let a = self.accounts.get_mut(name)?;
        Some(a)
    }
}

fn first(v: &mut Vec<Account>) -> Option<&mut Account> {
    let a = v.iter_mut().next()?;
    Some(a)
}

fn at(v: &mut Vec<Account>, i: usize) -> Option<&mut Account> {
    let a = v.get_mut(i)?;
    Some(a)
}

fn pick<'a>(a: &'a mut Account, b: &'a mut Account, first: bool) -> Option<&'a mut Account> {
    if first { Some(a) } else { Some(b) }
}

fn main() {
    let mut bank = Bank { accounts: HashMap::new() };
    bank.accounts.insert("ann".to_string(), Account::default());
    bank.open("ann").unwrap().balance += 5;
    bank.lookup("ann").unwrap().balance += 10;
    let missing = bank.open("bob").map(|a| a.balance);
    println!("{} {:?}", bank.accounts["ann"].balance, missing);

    let mut v = vec![Account { balance: 1 }, Account { balance: 2 }];
    first(&mut v).unwrap().balance += 100;
    at(&mut v, 1).unwrap().balance += 200;
    let none = at(&mut v, 5).is_none();
    println!("{:?} {}", v.iter().map(|a| a.balance).collect::<Vec<_>>(), none);

    let mut x = Account { balance: 0 };
    let mut y = Account { balance: 0 };
    pick(&mut x, &mut y, false).unwrap().balance += 7;
    pick(&mut x, &mut y, true).unwrap().balance += 3;
    println!("{} {}", x.balance, y.balance);

    // A value put in an option is still a copy.
    let mut p = Account { balance: 1 };
    let kept = Some(p);
    p.balance = 50;
    println!("{} {}", kept.unwrap().balance, p.balance);
}
