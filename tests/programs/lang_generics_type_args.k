fn id<T>(x: T) -> T { x }
fn first<T>(a: T, b: T) -> T { a }
fn max_of<T>(a: T, b: T) -> T { if a > b { a } else { b } }
fn wrap<T>(x: T) -> T { id::<T>(x) + 1 }
fn main() -> i64 {
    println(id::<i64>(5));
    println(first::<i64>(8, 9));
    println(max_of::<i64>(3, 11));
    println(max_of(20, 2));
    println(id::<u64>(6) + id::<i32>(7));
    println(id::<[i64; 3]>([4, 5, 6])[0] + 1);
    println(wrap::<u32>(5) + wrap::<i64>(100));
    id::<i64>(42)
}
