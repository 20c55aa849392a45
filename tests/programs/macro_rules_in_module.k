mod m {
    macro_rules! twice { ($x:expr) => { $x * 2 } }
    pub fn f() -> i64 { twice!(21) }
}

fn main() -> i64 { m::f() }
