use crate::geometry::shapes::Describe;

pub const LIMIT: i64 = 99;

pub struct Item {
    pub name: String,
    pub count: i64,
}

impl Item {
    pub fn new(name: &str, count: i64) -> Item {
        Item { name: name.to_string(), count }
    }
}

impl Describe for Item {
    fn describe(&self) -> String {
        format!("{} x{}", self.name, self.count)
    }
}
