#[derive(Debug, Clone, PartialEq)]
pub enum Kind { Checking, Savings { rate: i64 } }

#[derive(Debug, Clone)]
pub struct Account { pub owner: String, pub balance: i64, pub kind: Kind }

impl Account {
    pub fn interest(&self) -> i64 {
        match self.kind {
            Kind::Savings { rate } if self.balance > 0 => self.balance * rate / 100,
            _ => 0,
        }
    }
}

pub fn describe(a: &Account) -> String {
    let k = match &a.kind { Kind::Checking => "checking".to_string(), Kind::Savings { rate } => format!("savings@{}%", rate) };
    format!("{}: {} ({})", a.owner, a.balance, k)
}
