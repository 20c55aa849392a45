// Two `impl Mul<..> for V` would both be `V::mul`; the receiver alone
// cannot say which one `v * x` means.
use std::ops::Mul;

#[derive(Debug, Clone, Copy)]
struct V {
    x: f64,
    y: f64,
}

impl Mul<f64> for V {
    type Output = V;
    fn mul(self, k: f64) -> V {
        V { x: self.x * k, y: self.y * k }
    }
}

impl Mul<V> for V {
    type Output = f64;
    fn mul(self, o: V) -> f64 {
        self.x * o.x + self.y * o.y
    }
}

fn main() {
    let a = V { x: 1.0, y: 2.0 };
    println!("{:?} {}", a * 2.0, a * a);
}
