// A macro is known from its definition on; a macro's own body may name
// one defined after it, as that name is read where the body is expanded.
macro_rules! outer { ($x:expr) => { inner!($x) + 1 } }
macro_rules! inner { ($x:expr) => { $x * 10 } }

mod m {
    macro_rules! triple { ($x:expr) => { $x * 3 } }
    pub fn f() -> i64 { triple!(4) + inner!(1) }
}


fn main() {
    println!("{}", outer!(2));
    println!("{}", m::f());
    println!("{}", vec![1, 2].len());
}
