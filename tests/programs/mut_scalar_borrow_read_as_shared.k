// A `&mut` of a number handed on where a `&` of one is declared reads the
// number: as an argument, a method's argument, a returned borrow and a
// `let` declared `&i64`.
fn show(v: &i32) { println!("{}", v); }
fn twice(v: &i64) -> i64 { *v * 2 }
fn bump(v: &mut i32) { *v += 1; show(v); }
fn peek(v: &mut i32) -> &i32 { v }

struct Counter { n: i64 }
impl Counter {
    fn add(&mut self, by: &i64) { self.n += *by; }
}

fn grow(n: &mut i64, c: &mut Counter) {
    *n += 1;
    println!("{}", twice(n));
    c.add(n);
}

fn main() {
    let mut x = 5;
    bump(&mut x);
    println!("{}", x);
    let r: &i32 = peek(&mut x);
    println!("{}", r);
    let mut n = 20i64;
    let mut c = Counter { n: 1 };
    grow(&mut n, &mut c);
    println!("{} {}", n, c.n);
    let m = &mut n;
    *m += 1;
    let s: &i64 = m;
    println!("{}", s);
}
