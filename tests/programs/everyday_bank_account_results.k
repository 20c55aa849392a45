use std::fmt;

#[derive(Debug, PartialEq)]
enum BankError {
    Insufficient { needed: i64, available: i64 },
    AccountLocked,
    InvalidAmount(i64),
}

impl fmt::Display for BankError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            BankError::Insufficient { needed, available } => {
                write!(f, "need {} but have {}", needed, available)
            }
            BankError::AccountLocked => write!(f, "account locked"),
            BankError::InvalidAmount(a) => write!(f, "invalid amount {}", a),
        }
    }
}

struct Account {
    owner: String,
    balance: i64,
    locked: bool,
}

impl Account {
    fn withdraw(&mut self, amount: i64) -> Result<i64, BankError> {
        if amount <= 0 {
            return Err(BankError::InvalidAmount(amount));
        }
        if self.locked {
            return Err(BankError::AccountLocked);
        }
        if amount > self.balance {
            return Err(BankError::Insufficient { needed: amount, available: self.balance });
        }
        self.balance -= amount;
        Ok(self.balance)
    }
    fn deposit(&mut self, amount: i64) -> Result<i64, BankError> {
        if amount <= 0 {
            return Err(BankError::InvalidAmount(amount));
        }
        self.balance += amount;
        Ok(self.balance)
    }
}

fn transfer(from: &mut Account, to: &mut Account, amount: i64) -> Result<(), BankError> {
    from.withdraw(amount)?;
    to.deposit(amount)?;
    Ok(())
}

fn main() {
    let mut a = Account { owner: String::from("ann"), balance: 100, locked: false };
    let mut b = Account { owner: String::from("bob"), balance: 20, locked: false };
    println!("{:?}", a.withdraw(30));
    println!("{:?}", a.withdraw(500));
    match a.withdraw(-5) {
        Ok(v) => println!("ok {}", v),
        Err(e) => println!("error: {}", e),
    }
    match transfer(&mut a, &mut b, 50) {
        Ok(()) => println!("moved 50: {} has {}, {} has {}", a.owner, a.balance, b.owner, b.balance),
        Err(e) => println!("failed: {}", e),
    }
    if let Err(e) = transfer(&mut a, &mut b, 50) {
        println!("failed: {}", e);
    }
    b.locked = true;
    let r = b.withdraw(1);
    println!("{}", r == Err(BankError::AccountLocked));
    println!("{}", r.unwrap_err());
}
