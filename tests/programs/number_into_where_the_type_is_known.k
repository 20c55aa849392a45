// A number's `into()` converts to the number type the place it is given to
// names: a `let`, a result, a parameter, a field, the other side of a float
// operation, a closure's declared result.
struct Sample { weight: f64, count: u64 }

fn to_f64<T: Into<f64>>(x: T) -> f64 {
    x.into()
}

fn mean<T: Copy + Into<f64>>(xs: &[T]) -> f64 {
    let mut total = 0.0;
    for &x in xs {
        total += x.into();
    }
    total / xs.len() as f64
}

fn half(v: f64) -> f64 {
    v / 2.0
}

fn main() {
    let n: i32 = 7;
    let wide: f64 = n.into();
    let long: i64 = n.into();
    let byte: u64 = 200u8.into();
    println!("{} {} {} {}", wide, long, byte, f64::from(n) / 2.0);
    println!("{} {} {}", to_f64(3u8), to_f64(-4i32), to_f64(2.5f32));
    println!("{:.4} {}", mean(&[1i32, 2, 4]), mean(&[10u16, 20]));
    println!("{}", half(n.into()));
    let s = Sample { weight: n.into(), count: 9u32.into() };
    println!("{} {}", s.weight * 1.5, s.count);
    let scaled = |k: u8| -> f64 { k.into() };
    let from_block = |k: u8| -> f64 {
        let r: f64 = k.into();
        r * 2.0
    };
    println!("{} {}", scaled(4), from_block(4));
    let parts: Vec<f64> = vec![1i32.into(), 2i32.into()];
    println!("{:?}", parts);
}
