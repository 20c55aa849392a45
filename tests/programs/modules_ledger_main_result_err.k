// A ledger over three files: an error enum whose Display uses its own
// variants by `use LedgerError::*` inside `fmt`, a type alias from another
// module, `?` through `map_err` and `ok_or_else`, `unwrap_or_default` of a
// String, and `main` giving Err(String) at the end: status 1 and the
// error on stderr.
mod ledger;
mod money;

use ledger::{Ledger, LedgerError};
use money::Cents;

fn apply(l: &mut Ledger, line: &str) -> Result<(), LedgerError> {
    let mut parts = line.split(' ');
    let cmd = parts.next().unwrap_or("");
    let who = parts.next().ok_or(LedgerError::Syntax(line.to_string()))?;
    let amount: Cents = match parts.next() {
        Some(a) => money::parse_cents(a)?,
        None => return Err(LedgerError::Syntax(line.to_string())),
    };
    match cmd {
        "credit" => l.credit(who, amount),
        "debit" => l.debit(who, amount)?,
        _ => return Err(LedgerError::Syntax(format!("unknown command {}", cmd))),
    }
    Ok(())
}

fn main() -> Result<(), String> {
    let mut l = Ledger::default();
    let script = "credit ann 12.50\ncredit bob 3\ndebit ann 2.25\ndebit bob 5.00\nrefund ann 1\ncredit cid 1.999\ncredit dan\ndebit eve 1";
    let mut failures = 0;
    for line in script.lines() {
        if let Err(e) = apply(&mut l, line) {
            failures += 1;
            println!("! {}", e);
        }
    }
    for (who, bal) in l.balances() {
        println!("{:<4}{:>8}", who, money::show(bal));
    }
    println!("failures: {}", failures);
    let top = l.richest().map(|(n, _)| n.to_uppercase()).unwrap_or_default();
    println!("richest: {}", top);
    let missing = l.balance("zed").map(money::show).unwrap_or_else(|| "-".to_string());
    println!("zed: {}", missing);
    assert_eq!(l.count(), 2, "two accounts");
    if failures > 3 {
        return Err(format!("{} lines failed", failures));
    }
    Ok(())
}
