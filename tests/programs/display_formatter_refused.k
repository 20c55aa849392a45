// A Debug written with the formatter's builders (not offered) stops the
// compile, naming the method, instead of printing nothing.
use std::fmt;

struct Meters {
    value: f64,
}

impl fmt::Debug for Meters {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.debug_struct("Meters").field("value", &self.value).finish()
    }
}

fn main() {
    let m = Meters { value: 2.5 };
    println!("{:?}", m);
}
