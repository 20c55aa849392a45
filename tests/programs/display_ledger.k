// A small bank ledger printed the way a Rust program prints its own types:
// `impl fmt::Display` with `write!`, `writeln!` and `?`, an enum shown by a
// `match` on `self`, a Display that shows another through `{}`, `to_string`
// and `format!` of such values, and a Debug written by hand.
use std::fmt;

struct Money {
    cents: i64,
}

impl fmt::Display for Money {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        if self.cents < 0 {
            write!(f, "-${}.{:02}", -self.cents / 100, -self.cents % 100)
        } else {
            write!(f, "${}.{:02}", self.cents / 100, self.cents % 100)
        }
    }
}

enum Kind {
    Deposit,
    Withdrawal,
    Fee(i64),
}

impl fmt::Display for Kind {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            Kind::Deposit => write!(f, "deposit"),
            Kind::Withdrawal => write!(f, "withdrawal"),
            Kind::Fee(code) => write!(f, "fee #{}", code),
        }
    }
}

struct Entry {
    kind: Kind,
    amount: Money,
}

impl fmt::Display for Entry {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "{:<12}", self.kind.to_string())?;
        write!(f, "{}", self.amount)
    }
}

impl fmt::Debug for Entry {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "Entry({}, {})", self.kind, self.amount.cents)
    }
}

struct Account {
    owner: String,
    entries: Vec<Entry>,
}

impl Account {
    fn balance(&self) -> Money {
        let mut total = 0;
        for e in self.entries.iter() {
            match e.kind {
                Kind::Deposit => total += e.amount.cents,
                _ => total -= e.amount.cents,
            }
        }
        Money { cents: total }
    }
}

impl fmt::Display for Account {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        writeln!(f, "Account of {}", self.owner)?;
        for (i, e) in self.entries.iter().enumerate() {
            writeln!(f, "  {}. {}", i + 1, e)?;
        }
        write!(f, "  balance: {}", self.balance())?;
        Ok(())
    }
}

fn main() {
    let mut account = Account { owner: String::from("Ada"), entries: Vec::new() };
    account.entries.push(Entry { kind: Kind::Deposit, amount: Money { cents: 125000 } });
    account.entries.push(Entry { kind: Kind::Withdrawal, amount: Money { cents: 40050 } });
    account.entries.push(Entry { kind: Kind::Fee(7), amount: Money { cents: 305 } });
    println!("{}", account);

    let overdraft = Money { cents: -1999 };
    let text = overdraft.to_string();
    println!("overdraft: {} ({} chars)", text, text.len());
    let line = format!("[{}|{}]", Kind::Fee(12), Money { cents: 5 });
    println!("{}", line);
    // A Display that writes with write! takes no padding, as in Rust.
    println!("<{:>10}>", Money { cents: 100 });
    println!("{:?}", account.entries[1]);
    print!("{}", Kind::Deposit);
    println!(" then {}", Kind::Withdrawal);
}
