// Bank accounts in a map with errors as an enum, `?` through methods, and
// `{:?}` of results, `Ok(())` among them.
use std::collections::HashMap;
use std::fmt;
#[derive(Debug, Clone, PartialEq)]
enum TxError { Insufficient { need: u64, have: u64 }, NoAccount(String), Frozen }
impl fmt::Display for TxError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            TxError::Insufficient { need, have } => write!(f, "need {} have {}", need, have),
            TxError::NoAccount(n) => write!(f, "no account '{}'", n),
            TxError::Frozen => write!(f, "frozen"),
        }
    }
}
struct Bank { accounts: HashMap<String, u64>, frozen: Vec<String>, log: Vec<String> }
impl Bank {
    fn new() -> Self { Bank { accounts: HashMap::new(), frozen: Vec::new(), log: vec![] } }
    fn deposit(&mut self, who: &str, amt: u64) { *self.accounts.entry(who.to_string()).or_insert(0) += amt; self.log.push(format!("dep {} {}", who, amt)); }
    fn withdraw(&mut self, who: &str, amt: u64) -> Result<u64, TxError> {
        if self.frozen.iter().any(|f| f == who) { return Err(TxError::Frozen); }
        let bal = self.accounts.get_mut(who).ok_or(TxError::NoAccount(who.to_string()))?;
        if *bal < amt { return Err(TxError::Insufficient { need: amt, have: *bal }); }
        *bal -= amt;
        Ok(*bal)
    }
    fn transfer(&mut self, from: &str, to: &str, amt: u64) -> Result<(), TxError> {
        self.withdraw(from, amt)?;
        self.deposit(to, amt);
        Ok(())
    }
}
fn main() {
    let mut b = Bank::new();
    b.deposit("ann", 100);
    b.deposit("bob", 20);
    println!("{:?}", b.withdraw("ann", 30));
    println!("{:?}", b.withdraw("bob", 50));
    match b.withdraw("cy", 1) { Err(e) => println!("error: {}", e), Ok(v) => println!("ok {}", v) }
    b.frozen.push("bob".to_string());
    if let Err(e) = b.transfer("bob", "ann", 5) { println!("transfer failed: {}", e); }
    println!("{:?}", b.transfer("ann", "bob", 50));
    let mut names: Vec<(&String, &u64)> = b.accounts.iter().collect();
    names.sort();
    for (n, v) in &names { println!("{:>5}: {:>4}", n, v); }
    let total: u64 = b.accounts.values().sum();
    println!("total {} log {}", total, b.log.len());
    let e1 = TxError::Frozen;
    println!("{}", e1 == TxError::Frozen);
}
