pub mod account;
pub mod ledger;

#[derive(Debug, PartialEq)]
pub enum BankError { NoSuchAccount(usize), Insufficient { needed: i64, had: i64 }, Unknown }

pub(crate) fn check(balance: i64, amount: i64) -> Result<i64, BankError> {
    if amount > balance { Err(BankError::Insufficient { needed: amount, had: balance }) } else { Ok(balance - amount) }
}
