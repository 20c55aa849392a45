use std::collections::BTreeMap;
use std::fmt;
use super::money::{self, Cents};

#[derive(Debug, PartialEq)]
pub enum LedgerError {
    Syntax(String),
    Amount(String),
    Precision(String),
    Overdrawn { who: String, short: Cents },
    NoAccount(String),
}

impl fmt::Display for LedgerError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        use LedgerError::*;
        match self {
            Syntax(s) => write!(f, "syntax: {}", s),
            Amount(s) => write!(f, "bad amount {:?}", s),
            Precision(s) => write!(f, "too precise: {}", s),
            Overdrawn { who, short } => write!(f, "{} is short by {}", who, money::show(*short)),
            NoAccount(w) => write!(f, "no account {}", w),
        }
    }
}

#[derive(Default)]
pub struct Ledger {
    accounts: BTreeMap<String, Cents>,
}

impl Ledger {
    pub fn credit(&mut self, who: &str, amount: Cents) {
        *self.accounts.entry(who.to_string()).or_insert(0) += amount;
    }

    pub fn debit(&mut self, who: &str, amount: Cents) -> Result<(), LedgerError> {
        let bal = self.accounts.get_mut(who).ok_or_else(|| LedgerError::NoAccount(who.to_string()))?;
        if *bal < amount {
            return Err(LedgerError::Overdrawn { who: who.to_string(), short: amount - *bal });
        }
        *bal -= amount;
        Ok(())
    }

    pub fn balance(&self, who: &str) -> Option<Cents> {
        self.accounts.get(who).copied()
    }

    pub fn balances(&self) -> Vec<(String, Cents)> {
        self.accounts.iter().map(|(k, v)| (k.clone(), *v)).collect()
    }

    pub fn richest(&self) -> Option<(&String, &Cents)> {
        self.accounts.iter().max_by_key(|(_, v)| **v)
    }

    pub fn count(&self) -> usize {
        self.accounts.len()
    }
}
