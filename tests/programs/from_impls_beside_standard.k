// A program's own `impl From<P> for String` (or for a number type) adds a
// conversion beside the standard ones: `into` and `from` of the program's
// values reach the impl, while text, chars and numbers keep the standard
// conversion. Text also turns into its bytes.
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

struct Meters(u8);
struct Feet(i64);

impl From<Meters> for u64 {
    fn from(m: Meters) -> u64 {
        m.0 as u64 * 100 + u64::MAX / 2
    }
}

impl From<Feet> for u64 {
    fn from(f: Feet) -> u64 {
        (f.0 * 30) as u64
    }
}

impl From<Feet> for f64 {
    fn from(f: Feet) -> f64 {
        f.0 as f64 * 0.3048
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
    println!("{} {} {} {} {} {}", shown, direct, plain, from_char, borrowed, Config::new("cfg").name);

    let m: u64 = Meters(200).into();
    let f: u64 = Feet(-1).into();
    let by_path = u64::from(Meters(1));
    let widened = u64::from(7u32);
    let small: u64 = 5u8.into();
    let length: f64 = Feet(10).into();
    println!("{} {} {} {} {} {:.3} {}", m, f, by_path, widened, small, length, f64::from(1.5f32));

    let bytes: Vec<u8> = "hey".into();
    let owned: Vec<u8> = String::from("AZ").into();
    println!("{:?} {:?} {}", bytes, owned, bytes.len() + owned.len());
}
