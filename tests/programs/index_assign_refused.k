// A struct without IndexMut assigned through an index is refused: its fields
// would otherwise be written as if it were a map.
struct Frozen { a: i64, b: i64 }
fn main() {
    let mut f = Frozen { a: 1, b: 2 };
    f[0] = 5;
    println!("{} {}", f.a, f.b);
}
