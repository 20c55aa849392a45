// The one `impl Mul` a type has takes one kind of right side; another
// kind is refused rather than read as the wrong type.
use std::ops::Mul;

#[derive(Debug, Clone, Copy)]
struct V2 { x: f64, y: f64 }
#[derive(Debug, Clone, Copy)]
struct Cell3 { v: [i64; 3] }

impl Mul<f64> for V2 {
    type Output = V2;
    fn mul(self, k: f64) -> V2 { V2 { x: self.x * k, y: self.y * k } }
}
impl Mul<Cell3> for f64 {
    type Output = Cell3;
    fn mul(self, c: Cell3) -> Cell3 { Cell3 { v: [(self * c.v[0] as f64) as i64, 0, 0] } }
}

fn main() {
    let a = V2 { x: 1.0, y: 2.0 };
    println!("{:?}", a * a);
    println!("{:?}", 2.0 * a);
}
