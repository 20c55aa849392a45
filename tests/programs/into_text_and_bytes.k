// Conversions into text and bytes: the program's own `impl From<P> for
// String` beside the standard conversions from text and chars, and text
// turned into its bytes.
struct Point3 {
    x: f64,
    y: f64,
    z: f64,
}

impl From<(f64, f64, f64)> for Point3 {
    fn from(t: (f64, f64, f64)) -> Self {
        Point3 { x: t.0, y: t.1, z: t.2 }
    }
}

impl From<Point3> for String {
    fn from(p: Point3) -> String {
        format!("<{}, {}, {}>", p.x, p.y, p.z)
    }
}

struct Config {
    name: String,
}

impl Config {
    fn new(name: &str) -> Config {
        Config { name: name.into() }
    }
}

fn main() {
    let p: Point3 = (1.0, 2.5, -3.0).into();
    let shown: String = p.into();
    let direct = String::from(Point3 { x: 0.0, y: 0.0, z: 1.0 });
    let plain = String::from("plain");
    let from_char = String::from('q');
    let borrowed: String = "borrowed".into();
    println!("{} {} {} {} {}", shown, direct, plain, from_char, borrowed);
    println!("{}", Config::new("cfg").name);

    let bytes: Vec<u8> = "hey".into();
    let owned: Vec<u8> = String::from("AZ").into();
    println!("{:?} {:?} {}", bytes, owned, bytes.len() + owned.len());
}
