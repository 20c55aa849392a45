use super::account::{Account, Kind};
use super::{check, BankError};

pub struct Ledger { accounts: Vec<Account> }

impl Ledger {
    pub fn new() -> Self { Ledger { accounts: Vec::new() } }
    pub fn open(&mut self, owner: &str, kind: Kind) -> usize {
        self.accounts.push(Account { owner: owner.to_string(), balance: 0, kind });
        self.accounts.len() - 1
    }
    fn get(&mut self, id: usize) -> Result<&mut Account, BankError> {
        self.accounts.get_mut(id).ok_or(BankError::NoSuchAccount(id))
    }
    pub fn deposit(&mut self, id: usize, amount: i64) -> Result<i64, BankError> {
        let acc = self.get(id)?;
        acc.balance += amount;
        Ok(acc.balance)
    }
    pub fn withdraw(&mut self, id: usize, amount: i64) -> Result<i64, BankError> {
        let acc = self.get(id)?;
        acc.balance = check(acc.balance, amount)?;
        Ok(acc.balance)
    }
    pub fn transfer(&mut self, from: usize, to: usize, amount: i64) -> Result<i64, BankError> {
        let left = self.withdraw(from, amount)?;
        self.deposit(to, amount)?;
        Ok(left)
    }
    pub fn accrue(&mut self) {
        for a in self.accounts.iter_mut() {
            let i = a.interest();
            a.balance += i;
        }
    }
    pub fn accounts(&self) -> &[Account] { &self.accounts }
}
