use crate::bank::ledger::Ledger;
use crate::bank::account::{self, Account};

pub fn print_all(l: &Ledger) {
    for a in l.accounts() {
        println!("  {}", account::describe(a));
    }
}

pub fn summary(accts: &[Account]) -> String {
    let total: i64 = accts.iter().map(|a| a.balance).sum();
    let richest = accts.iter().max_by_key(|a| a.balance).map(|a| a.owner.as_str()).unwrap_or("-");
    format!("{} accounts, total {}, richest {}", accts.len(), total, richest)
}
