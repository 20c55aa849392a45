// A trait implemented for numbers and text is called on values and literals.
trait Double {
    fn double(&self) -> Self;
    fn describe(&self) -> String;
}

impl Double for i64 {
    fn double(&self) -> i64 { *self * 2 }
    fn describe(&self) -> String { format!("int {}", self) }
}

impl Double for f64 {
    fn double(&self) -> f64 { self * 2.0 }
    fn describe(&self) -> String { format!("float {:.1}", self) }
}

trait Shout {
    fn shout(&self) -> String;
}

impl Shout for String {
    fn shout(&self) -> String { self.to_uppercase() + "!" }
}

fn main() {
    let n: i64 = 21;
    println!("{} {}", n.double(), 5.double());
    println!("{}", n.double().double());
    println!("{}", 1.25.double());
    println!("{} / {}", 7.describe(), 2.5.describe());
    let s = String::from("hey");
    println!("{}", s.shout());
}
