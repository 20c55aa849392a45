// A zoo of trait objects whose traits have `Display` and `Debug` above
// them: `{}`, `{:?}`, `{:#?}` and `.to_string()` of a `Box<dyn Animal>` or a
// `&dyn Named` show the held value as its own type shows itself.
use std::fmt::{self, Debug, Display};

trait Named: Display {
    fn id(&self) -> u32;
}
trait Animal: Named + Debug {
    fn sound(&self) -> &str;
}

#[derive(Debug)]
struct Dog { name: String, age: u32 }
#[derive(Debug, Clone)]
enum Bird { Parrot, Crow(u8) }

impl Display for Dog { fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "{} ({})", self.name, self.age) } }
impl Display for Bird {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self { Bird::Parrot => f.pad("parrot"), Bird::Crow(n) => write!(f, "crow#{}", n) }
    }
}
impl Named for Dog { fn id(&self) -> u32 { self.age * 10 } }
impl Named for Bird { fn id(&self) -> u32 { match self { Bird::Parrot => 1, Bird::Crow(n) => *n as u32 } } }
impl Animal for Dog { fn sound(&self) -> &str { "woof" } }
impl Animal for Bird { fn sound(&self) -> &str { "tweet" } }

struct Zoo { animals: Vec<Box<dyn Animal>> }

impl Zoo {
    fn roll_call(&self) -> Vec<String> {
        self.animals.iter().map(|a| format!("{}:{}", a, a.sound())).collect()
    }
}

fn loudest(list: &[Box<dyn Animal>]) -> Option<&Box<dyn Animal>> { list.iter().max_by_key(|a| a.id()) }

fn print_named(n: &dyn Named) { println!("<{}> id={}", n, n.id()); }

fn main() {
    let zoo = Zoo { animals: vec![Box::new(Dog { name: "Rex".to_string(), age: 3 }), Box::new(Bird::Parrot), Box::new(Bird::Crow(42))] };
    for line in zoo.roll_call() { println!("{}", line); }
    for a in &zoo.animals { println!("{:?}", a); }
    println!("{:?}", zoo.animals);
    if let Some(a) = loudest(&zoo.animals) { println!("loudest {} {:>8}|", a.id(), a); }
    let d = Dog { name: "Fido".into(), age: 7 };
    print_named(&d);
    print_named(&Bird::Crow(5));
    let texts: Vec<String> = zoo.animals.iter().map(|a| a.to_string()).collect();
    println!("{}", texts.join(", "));
    println!("{:#?}", zoo.animals[0]);
}
