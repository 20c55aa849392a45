// Type arguments after a method's name may be written without "::" when a
// type list on one line is closed right before the "(".
struct Meter {
    level: i64,
}

impl Meter {
    fn width<T>(&self) -> i64 {
        std::mem::size_of::<T>() as i64 * self.level
    }
}

fn main() -> i64 {
    let m = Meter { level: 4 };
    let cap = 9;
    println(m.width<i32>());
    println(m.width<(u8, u16)>());
    println(m.width::<i64>());
    println(m.level < cap);
    println(cap > (m.level));
    let pair = (m.level < cap, cap > (m.width<u8>()));
    println(pair.0 && pair.1);
    0
}
