mod stats {
    pub const NAMES: [&str; 3] = ["lo", "mid", "hi"];
    pub fn bucket(x: i64) -> &'static str {
        NAMES[if x < 10 { 0 } else if x < 100 { 1 } else { 2 }]
    }
    pub fn calls() -> i64 { 4 }
}
#[derive(Debug, PartialEq, Clone, Copy)]
enum Dir { N, E, S, W }
impl Dir {
    const ALL: [Dir; 4] = [Dir::N, Dir::E, Dir::S, Dir::W];
    fn turn(self) -> Dir { match self { Dir::N => Dir::E, Dir::E => Dir::S, Dir::S => Dir::W, Dir::W => Dir::N } }
}
fn main() {
    for x in [5, 50, 500, 7] { print!("{} ", stats::bucket(x)); }
    println!("calls={}", stats::calls());
    let mut d = Dir::N;
    for _ in 0..5 { d = d.turn(); }
    println!("{:?} {}", d, Dir::ALL.len());
    let n = Dir::ALL.iter().filter(|&&x| x != Dir::S).count();
    println!("{}", n);
    let v = 'blk: {
        if n > 2 { break 'blk n * 10; }
        0
    };
    println!("{}", v);
    let words = vec!["a", "bb", "ccc"];
    let mut longest = "";
    let mut idx = 0;
    let found = loop {
        if idx >= words.len() { break None; }
        if words[idx].len() > longest.len() { longest = words[idx]; }
        if words[idx].len() == 2 { break Some(idx); }
        idx += 1;
    };
    println!("{:?} {}", found, longest);
    let x = 1;
    let y = { let x = x + 1; let x = x * 10; x + 1 };
    println!("{} {}", x, y);
}
