use units::Meters;

fn main() -> i64 {
    println(units::Meters(3));
    println(units::factor(units::Unit::Foot));
    println(units::factor(units::Unit::Metre));
    0
}
