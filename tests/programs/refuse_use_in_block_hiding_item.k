fn f() -> i32 { 1 }
mod m {
    pub fn f() -> i32 { 2 }
}
fn main() {
    {
        use crate::m::f;
        println!("{}", f());
    }
    println!("{}", f());
}
