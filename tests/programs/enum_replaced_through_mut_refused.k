// Another variant for an enum behind `&mut self` has no place to go: the
// method is refused rather than writing over the value's fields.
#[derive(Debug, Clone, Copy)]
enum Light { Red, Yellow, Green }

impl Light {
    fn advance(&mut self) {
        *self = match self { Light::Red => Light::Green, Light::Green => Light::Yellow, Light::Yellow => Light::Red };
    }
}

fn main() {
    let mut l = Light::Red;
    l.advance();
    println!("{:?}", l);
}
