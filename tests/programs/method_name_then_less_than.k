// A "<" after a field or method name compares unless a type list on one
// line closes it with "(" right after.
struct Meter {
    level: i64,
}

impl Meter {
    fn level(&self) -> i64 {
        self.level * 100
    }
    fn below(&self, cap: i64) -> bool {
        self.level < cap
    }
}

struct Stock {
    count: i64,
}

fn pair(k: i64) -> (i64, i64) {
    match k {
        0 => (1, 2),
        _ => (3, 4),
    }
}

fn main() {
    let m = Meter { level: 4 };
    let cap = 9;
    // Across ";" and an unbalanced ")".
    println!("{}", m.level < cap);
    println!("{}", cap > (m.level));
    // Across a line break.
    let both = m.level < cap
        && cap > (m.level);
    println!("{}", both);
    // On one line, but no type list between.
    println!("{}", m.level < cap && cap > (m.level));
    println!("{}", m.level < 5 || 3 > (m.level));
    // Two comparisons in one tuple.
    let t = (m.level < cap, cap > (m.level));
    println!("{:?}", t);
    // Across "=>".
    let s = Stock { count: 7 };
    let big = s.count < 10;
    let k = if big { 0 } else { 1 };
    let p = match k { 0 => (1, 2), _ => (3, 4) };
    println!("{} {:?} {:?}", big, p, pair(1));
    // The methods themselves.
    println!("{} {}", m.level(), m.below(cap));
    println!("{}", m.level() < cap);
}
