// Traits of a module's types, of a type declared in a body, and impls naming their associated types.
use std::fmt;
use std::ops::Deref;
use std::str::FromStr;

mod shapes {
    #[derive(Debug, Clone, PartialEq)]
    pub struct Circle { pub r: i64 }
    pub struct Square { pub side: i64 }
}

impl fmt::Debug for shapes::Square {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, "Sq{}", self.side) }
}

struct Name(String);
impl Deref for Name {
    type Target = String;
    fn deref(&self) -> &String { &self.0 }
}

#[derive(Debug, PartialEq)]
struct Temp(i64);
impl FromStr for Temp {
    type Err = String;
    fn from_str(s: &str) -> Result<Temp, String> { match s.trim().parse::<i64>() { Ok(v) => Ok(Temp(v)), Err(e) => Err(e.to_string()) } }
}

struct Count { left: u32 }
impl Iterator for Count {
    type Item = u32;
    fn next(&mut self) -> Option<u32> { if self.left == 0 { None } else { self.left -= 1; Some(self.left) } }
}

fn has<T: PartialEq>(v: &[T], x: &T) -> bool { v.contains(x) }

fn describe<T: fmt::Debug + Clone>(t: &T) -> String { format!("{:?}", t.clone()) }

fn main() {
    #[derive(Debug, Clone, Copy)]
    struct Local { k: i32 }
    let l = Local { k: 7 };
    let m = l.clone();
    println!("{:?} {:?}", l, m);
    let cs = vec![shapes::Circle { r: 1 }, shapes::Circle { r: 2 }];
    println!("{:?} {}", cs, has(&cs, &shapes::Circle { r: 2 }));
    println!("{}", describe(&cs[0]));
    let sq = vec![shapes::Square { side: 3 }];
    println!("{:?} {}", sq, sq[0].side);
    let n = Name(String::from("abc"));
    println!("{}", n.0.len());
    let t: Result<Temp, String> = "12".parse();
    println!("{:?} {}", t, t == Ok(Temp(12)));
    let total: u32 = Count { left: 4 }.sum();
    println!("{}", total);
    let o: Option<shapes::Circle> = cs.iter().find(|c| c.r == 1).cloned();
    println!("{:?}", o);
}
