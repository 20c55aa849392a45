mod units;
use units::{Meters, Reading};
type Mat = [[f64; 2]; 2];
type Grid = Vec<Vec<char>>;
type Pair = (String, f64);
type Point = units::Pt;
type Callback = fn(f64) -> f64;

fn det(m: &Mat) -> f64 { m[0][0] * m[1][1] - m[0][1] * m[1][0] }
fn render(g: &Grid) -> String { g.iter().map(|r| r.iter().collect::<String>()).collect::<Vec<_>>().join("/") }
fn best(p: &[Pair]) -> Option<&Pair> { p.iter().max_by(|a, b| a.1.partial_cmp(&b.1).unwrap()) }
fn apply(f: Callback, x: f64) -> f64 { f(x) }
fn twice<Meters: Copy>(x: Meters) -> (Meters, Meters) { (x, x) }

fn main() {
    let m: Mat = [[2.5, 1.0], [0.5, 2.0]];
    println!("{:.2}", det(&m));
    let g: Grid = vec![vec!['a', 'b'], vec!['c']];
    println!("{}", render(&g));
    let scores: Vec<Pair> = vec![("ann".to_string(), 7.5), ("bo".to_string(), 9.25)];
    if let Some((name, s)) = best(&scores) { println!("{name} {s}"); }
    let d: Meters = 3.5;
    let total: Meters = d * 2.0 + units::HALF;
    println!("{total} {:?}", units::describe(total));
    let r = Reading { at: 1, value: 0.25 };
    println!("{:?}", r);
    let p = Point::new(1.5, -2.0);
    let q = Point { x: 0.5, y: 0.5 };
    println!("{:?} {:?}", p, q);
    println!("{}", apply(|x| x * x, 1.5));
    println!("{:?}", twice(7));
    let as_meters = 4 as Meters / 8.0;
    println!("{as_meters}");
}
