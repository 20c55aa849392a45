// Variants that give their values (`Low = 1`) are those values under `as`,
// the ones after counting on; sorting and maps go by the variants as before.
use std::collections::HashMap;

#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash, PartialOrd, Ord)]
enum Level { Low = 1, Mid = 5, High = 10, Max }

#[derive(Debug, Clone, Copy, PartialEq)]
enum Status { Ok = 200, NotFound = 404, Teapot = 418 }

enum Sign { Neg = -1, Zero, Pos }

const TOP: i32 = Level::High as i32;

fn weight(l: Level) -> i32 { l as i32 * 2 }

fn main() {
    let levels = [Level::Max, Level::Low, Level::High, Level::Mid];
    for l in levels.iter() { print!("{:?}={} ", l, *l as i32); }
    println!();
    println!("{} {} {} {}", Level::High as i32, Level::Max as u8, Level::Low as i64 + 1, TOP);
    println!("{}", weight(Level::Mid));
    let mut sorted = levels.to_vec();
    sorted.sort();
    println!("{:?} {}", sorted, Level::Mid < Level::High);
    let s = Status::NotFound;
    let text = match s { Status::Ok => "ok", Status::NotFound => "missing", Status::Teapot => "tea" };
    println!("{} {} {}", s as u16, text, Status::Teapot as i32 - Status::Ok as i32);
    println!("{} {} {}", Sign::Neg as i32, Sign::Zero as i32, Sign::Pos as i64);
    let mut seen: HashMap<Level, u32> = HashMap::new();
    seen.insert(Level::High, 3);
    println!("{:?} {:?}", seen.get(&Level::High), seen.get(&Level::Low));
    let total: i32 = levels.iter().map(|l| *l as i32).sum();
    println!("{}", total);
}
