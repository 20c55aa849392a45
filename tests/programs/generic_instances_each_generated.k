struct Pt { x: i64, y: i64 }
fn first<T>(a: T, b: T) -> T { a }
fn main() -> i64 {
    let s = first::<&str>("abc", "de");
    let p = first::<Pt>(Pt { x: 1, y: 2 }, Pt { x: 3, y: 4 });
    host_str_len(s) * 10 + p.y
}
