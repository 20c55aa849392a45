trait Shape {
    fn area(&self) -> i64;
    fn name(&self) -> str;
}

struct Circle { r: i64 }
struct Square { s: i64 }

impl Shape for Circle {
    fn area(&self) -> i64 { 3 * self.r * self.r }
    fn name(&self) -> str { "circle" }
}

impl Shape for Square {
    fn area(&self) -> i64 { self.s * self.s }
    fn name(&self) -> str { "square" }
}

fn describe<T: Shape>(shape: T) -> i64 {
    println(shape.name());
    shape.area()
}

enum Light { Red, Yellow, Green }

fn next(l: Light) -> Light {
    match l { Light::Red => Light::Green, Light::Green => Light::Yellow, Light::Yellow => Light::Red }
}

fn label(l: Light) -> str {
    match l { Light::Red => "stop", Light::Yellow => "slow", Light::Green => "go" }
}

fn main() -> i64 {
    let c = Circle { r: 2 };
    let s = Square { s: 5 };
    println(c.area() + s.area());
    println(describe(c));
    println(describe(s));
    let mut l = Light::Red;
    let mut i = 0;
    while i < 4 {
        println(label(l));
        l = next(l);
        i = i + 1;
    }
    let pair = (Light::Green, Light::Red);
    let code = match pair {
        (Light::Red, _) => 1,
        (Light::Green, Light::Red) => 2,
        (Light::Green, _) => 3,
        _ => 4,
    };
    println(code);
    let n = 10;
    let n = n * 2;
    {
        let n = "inner";
        println(n);
    }
    println(n);
    code
}
