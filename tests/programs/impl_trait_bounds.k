// impl Trait in parameters and results, bounds with + and where, impl Fn
// results, Box<T> auto-deref and *boxed; Display parameters of any type.
use std::fmt;
trait Shape { fn area(&self) -> f64; fn name(&self) -> String { String::from("shape") } }
#[derive(Debug, Clone)]
struct Sq { s: f64 }
struct Circle { r: f64 }
impl Shape for Sq { fn area(&self) -> f64 { self.s * self.s } fn name(&self) -> String { format!("sq {}", self.s) } }
impl Shape for Circle { fn area(&self) -> f64 { 3.0 * self.r * self.r } }
impl fmt::Display for Sq {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "Sq[{}]", self.s) }
}
fn total(s: &impl Shape) -> f64 { s.area() * 2.0 }
fn by_value(s: impl Shape) -> String { s.name() }
fn make() -> impl Shape { Sq { s: 3.0 } }
fn adder(n: i32) -> impl Fn(i32) -> i32 { move |x| x + n }
fn gen_area<T: Shape>(s: &T) -> f64 { s.area() }
fn show<T: Shape + fmt::Display>(s: &T) -> String { format!("{} has {}", s, s.area()) }
fn show_where<T>(s: &T) -> String where T: Shape + fmt::Display { format!("{}/{}", s, s.name()) }
fn sum_all<T: Shape>(v: &Vec<T>) -> f64 { let mut t = 0.0; for s in v { t += s.area(); } t }
fn main() {
    let a = Sq { s: 2.0 };
    let c = Circle { r: 1.0 };
    println!("{}", total(&a));
    println!("{}", total(&c));
    println!("{}", by_value(Circle { r: 2.0 }));
    let m = make();
    println!("{} {}", m.area(), m.name());
    let add5 = adder(5);
    println!("{}", add5(10));
    println!("{} {}", gen_area(&a), gen_area(&c));
    println!("{}", show(&a));
    println!("{}", show_where(&a));
    println!("{}", sum_all(&vec![Sq { s: 1.0 }, Sq { s: 2.0 }]));
    let b: Box<Sq> = Box::new(Sq { s: 4.0 });
    println!("{} {}", b.area(), b.name());
    let n: Box<i64> = Box::new(41);
    println!("{}", *n + 1);
    let inner: Sq = *b;
    println!("{}", inner.s);
}
