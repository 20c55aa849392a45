// A bank over several files: a module file with modules of its own in a
// directory, `use` trees nested in braces with `self` and `as`, `super::`
// and `crate::` paths, `pub(crate)` items and `?` across module calls.
mod bank;
mod report;

use bank::{account::{self, Account, Kind as AccountKind}, ledger::Ledger, BankError};

fn main() {
    let mut ledger = Ledger::new();
    let a = ledger.open("ann", AccountKind::Checking);
    let b = ledger.open("bob", AccountKind::Savings { rate: 3 });
    let ops: Vec<(&str, usize, i64)> = vec![("dep", a, 100), ("dep", b, 50), ("wd", a, 30), ("wd", b, 80), ("xfer", a, 20), ("wd", 9, 1)];
    for (op, id, amt) in ops {
        let r = match op {
            "dep" => ledger.deposit(id, amt),
            "wd" => ledger.withdraw(id, amt),
            "xfer" => ledger.transfer(id, b, amt),
            _ => Err(BankError::Unknown),
        };
        match r {
            Ok(bal) => println!("{} {} {} -> {}", op, id, amt, bal),
            Err(BankError::Insufficient { needed, had }) => println!("{} {}: short by {}", op, id, needed - had),
            Err(e) => println!("{} {}: {:?}", op, id, e),
        }
    }
    ledger.accrue();
    report::print_all(&ledger);
    println!("{}", report::summary(ledger.accounts()));
    println!("{}", account::describe(&Account { owner: "zed".to_string(), balance: 0, kind: AccountKind::Checking }));
}
