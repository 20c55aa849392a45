#[derive(Debug, Clone, Default)]
struct Config { name: String, retries: u32, verbose: bool, ratio: f64 }

fn caesar(s: &str, k: u8) -> String {
    s.chars().map(|c| {
        if c.is_ascii_lowercase() { (((c as u8 - b'a' + k) % 26) + b'a') as char }
        else if c.is_ascii_uppercase() { (((c as u8 - b'A' + k) % 26) + b'A') as char }
        else { c }
    }).collect()
}

fn main() {
    let base = Config { name: "base".to_string(), retries: 3, ..Default::default() };
    let custom = Config { verbose: true, ratio: 0.75, ..base.clone() };
    println!("{:?}", base);
    println!("{} {} {} {}", custom.name, custom.retries, custom.verbose, custom.ratio);
    let mut grid = vec![vec![0i32; 4]; 3];
    for r in 0..3 { for c in 0..4 { grid[r][c] = (r * 4 + c) as i32; } }
    grid[1][2] *= -1;
    let row_sums: Vec<i32> = grid.iter().map(|row| row.iter().sum()).collect();
    let col_max: Vec<i32> = (0..4).map(|c| grid.iter().map(|row| row[c]).max().unwrap()).collect();
    println!("{:?} {:?} {:?}", grid, row_sums, col_max);
    let mut s = String::new();
    for (i, w) in ["alpha", "beta", "gamma"].iter().enumerate() {
        if i > 0 { s.push_str(", "); }
        s += &w.to_uppercase();
        s.push('!');
    }
    println!("{} len={}", s, s.len());
    println!("{}", caesar("Hello, World", 3));
    let mut v = vec![5, 3, 8, 3, 1, 8, 9, 2];
    v.sort_unstable();
    v.dedup();
    v.retain(|&x| x != 9);
    let pairs: Vec<(i32, i32)> = v.windows(2).map(|w| (w[0], w[1])).collect();
    println!("{:?} {:?}", v, pairs);
    let zipped: Vec<String> = v.iter().zip(["a", "b", "c"].iter()).map(|(n, s)| format!("{}{}", s, n)).collect();
    println!("{:?}", zipped);
    for chunk in v.chunks(2) { print!("{:?};", chunk); }
    println!();
    let mut x = 10;
    let y = loop { x -= 3; if x < 0 { break x * 2; } };
    println!("{} {}", x, y);
    let x = "shadowed";
    let total = 'outer: loop {
        let mut n = 0;
        for i in 0.. {
            for j in 0..i { if i * j > 20 { break 'outer i * 100 + j; } n += 1; }
        }
    };
    println!("{} {}", x, total);
    let mut people = vec![("bob", 25), ("alice", 30), ("carol", 25)];
    people.sort_by(|a, b| a.1.cmp(&b.1).then(a.0.cmp(b.0)));
    println!("{:?}", people);
    let young: Vec<_> = people.iter().filter(|p| p.1 < 30).collect(); let old = people.len() - young.len();
    println!("{} {}", young.len(), old);
    let maxp = people.iter().max_by_key(|p| p.1).unwrap();
    println!("{}", maxp.0);
    let word_lens: Vec<(String, usize)> = "the quick brown fox".split_whitespace().map(|w| (w.to_string(), w.len())).collect();
    let longest = word_lens.iter().fold(("".to_string(), 0), |acc, (w, l)| if *l > acc.1 { (w.clone(), *l) } else { acc });
    println!("{:?}", longest);
    let n: u64 = (1..=20).product();
    let big = 2u64.pow(40) + u32::MAX as u64;
    println!("{} {} {}", n, big, i32::MAX.wrapping_add(1));
    println!("{}", (1..=5).map(|i| i.to_string()).collect::<Vec<_>>().join("-"));
    defaults();
    println!("{:5}|{:<5}|{:^5}|{:>5}|{:05}|{:+}|{:x}|{:#b}|{:08.3}", 42, 42, 42, 42, 42, 42, 255, 5, 3.14159);
}

#[derive(Debug, Default)]
struct Limits { low: i32, high: f64, label: String, seen: Vec<u8>, next: Option<i64>, inner: Config }

fn defaults() {
    let l = Limits::default();
    println!("{:?}", l);
    let d: Config = Default::default();
    let n: u16 = Default::default();
    let mut tweaked = Limits { low: -1, ..Default::default() };
    tweaked.seen.push(7);
    println!("{} {} {:?} {:?} {} {}", tweaked.low, tweaked.high, tweaked.seen, tweaked.next, d.retries, n);
    // The new struct's fields are its own.
    let a = Config { retries: 9, ..d };
    let mut b = Config { verbose: true, ..a.clone() };
    b.retries += 1;
    println!("{} {} {}", a.retries, b.retries, b.verbose);
}
