// A macro's name argument stands where a function is called or defined,
// and a type's name where a type is written.
macro_rules! make_fn {
    ($f:ident, $v:expr) => { fn $f() -> i64 { $v } };
}
macro_rules! make_sq {
    ($f:ident, $t:ty) => { fn $f(x: $t) -> $t { x * x } };
}
macro_rules! call_it {
    ($f:ident) => { $f() };
}
macro_rules! call_with {
    ($f:ident, $x:expr) => { $f($x) };
}
macro_rules! apply {
    ($f:expr, $x:expr) => { $f($x) };
}
macro_rules! typed {
    ($name:ident, $t:ty, $v:expr) => { let $name: $t = $v; };
}

make_fn!(seven, 7);
make_sq!(sq_f, f64);
make_sq!(sq_u8, u8);

fn five() -> i64 { 5 }
fn double(x: i64) -> i64 { x * 2 }

fn main() {
    println!("{}", call_it!(five));
    println!("{}", call_it!(seven));
    println!("{}", call_with!(double, 21));
    let add_one = |x: i64| x + 1;
    println!("{}", call_with!(add_one, 41));
    println!("{}", apply!(|x: i64| x * 3, 5));
    typed!(x, f64, 3.5);
    typed!(y, u8, 250);
    println!("{} {}", x, y.wrapping_add(10));
    println!("{} {}", sq_f(1.5), sq_u8(15).wrapping_add(20));
}
