// Two traits with a method of one name, both implemented for one type.
trait Pilot { fn fly(&self) -> i64; }
trait Wizard { fn fly(&self) -> i64; }

struct Human;

impl Pilot for Human { fn fly(&self) -> i64 { 1 } }
impl Wizard for Human { fn fly(&self) -> i64 { 2 } }

fn pilot<T: Pilot>(t: &T) -> i64 { t.fly() }
fn wizard<T: Wizard>(t: &T) -> i64 { t.fly() }

fn main() {
    let h = Human;
    println!("{} {}", pilot(&h), wizard(&h));
}
