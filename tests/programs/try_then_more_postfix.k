// After `?` the chain goes on: a field, a method call, an index, and a
// compound assignment through what `?` unwrapped.
use std::collections::HashMap;

#[derive(Debug)]
struct Account {
    balance: u64,
    tags: Vec<String>,
}

struct Ledger {
    accounts: HashMap<String, Account>,
}

impl Ledger {
    fn get_mut(&mut self, name: &str) -> Result<&mut Account, String> {
        self.accounts.get_mut(name).ok_or(format!("no account {}", name))
    }
    fn credit(&mut self, name: &str, amount: u64) -> Result<u64, String> {
        self.get_mut(name)?.balance += amount;
        self.get_mut(name)?.tags.push(format!("+{}", amount));
        Ok(self.get_mut(name)?.balance)
    }
    fn first_tag_len(&mut self, name: &str) -> Result<usize, String> {
        Ok(self.get_mut(name)?.tags.first().ok_or("untagged".to_string())?.len())
    }
}

fn setting(conf: &HashMap<&str, &str>, key: &str) -> Option<u32> {
    let doubled = conf.get(key)?.trim().parse::<u32>().ok()? * 2;
    Some(doubled + conf.get("base")?.len() as u32)
}

fn parse_pair(text: &str) -> Result<i64, std::num::ParseIntError> {
    let (a, b) = text.split_once(',').unwrap_or((text, "0"));
    Ok(a.trim().parse::<i64>()?.abs() + b.trim().parse::<i64>()?.pow(2))
}

fn main() {
    let mut ledger = Ledger { accounts: HashMap::new() };
    ledger.accounts.insert("ann".to_string(), Account { balance: 10, tags: vec![] });
    println!("{:?}", ledger.credit("ann", 5));
    println!("{:?}", ledger.credit("ann", 120));
    println!("{:?}", ledger.credit("bob", 1));
    println!("{:?} {:?}", ledger.first_tag_len("ann"), ledger.first_tag_len("bob"));
    ledger.accounts.insert("cy".to_string(), Account { balance: 0, tags: vec![] });
    println!("{:?} {:?}", ledger.first_tag_len("cy"), ledger.accounts["ann"]);

    let mut conf = HashMap::new();
    conf.insert("width", " 40 ");
    conf.insert("base", "abc");
    conf.insert("bad", "x");
    println!("{:?} {:?} {:?}", setting(&conf, "width"), setting(&conf, "bad"), setting(&conf, "none"));
    for text in ["-7, 3", "4", "x,1", "2, y"] {
        match parse_pair(text) {
            Ok(v) => println!("{} -> {}", text, v),
            Err(e) => println!("{} -> {}", text, e),
        }
    }
}
