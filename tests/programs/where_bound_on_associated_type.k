// A `where` clause that bounds an associated type (`S::Out: Display`)
// beside the bound on the parameter itself.
use std::fmt::Display;

trait Source {
    type Out;
    fn produce(&self) -> Self::Out;
    fn name(&self) -> String;
}

struct Counter { n: u32 }
struct Greeter { who: String }

impl Source for Counter {
    type Out = u32;
    fn produce(&self) -> u32 { self.n * 2 }
    fn name(&self) -> String { format!("counter{}", self.n) }
}
impl Source for Greeter {
    type Out = String;
    fn produce(&self) -> String { format!("hello {}", self.who) }
    fn name(&self) -> String { "greeter".to_string() }
}

fn describe<S>(s: &S) -> String
where
    S: Source,
    S::Out: Display,
{
    format!("{} -> <{}>", s.name(), s.produce())
}

fn main() {
    println!("{}", describe(&Counter { n: 21 }));
    println!("{}", describe(&Greeter { who: "kim".into() }));
}
