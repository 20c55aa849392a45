fn main() -> i64 {
    fn triple(x: i64) -> i64 { x * 3 }
    let a = triple(4);
    fn add_one(x: i64) -> i64 {
        fn one() -> i64 { 1 }
        x + one()
    }
    println(a);
    println(add_one(a));
    add_one(triple(2))
}
