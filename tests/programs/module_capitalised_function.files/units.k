pub fn Meters(v: i64) -> i64 {
    v * 100
}

pub enum Unit { Metre, Foot }

pub fn factor(u: Unit) -> i64 {
    match u {
        Unit::Metre => 100,
        Unit::Foot => 30,
    }
}
