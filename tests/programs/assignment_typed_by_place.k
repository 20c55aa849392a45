// An assignment gives `collect`, `parse`, `into`, `sum` and `product` the
// type of the place assigned, as a `let` with that type does.
struct Stats {
    label: String,
    total: u64,
    ratio: f64,
}

fn main() {
    let key = vec!['A', 'B', 'C'];
    let mut best = String::new();
    println!("[{}]", best);
    best = key.iter().collect();
    println!("{} {}", best, best.len());
    best = key.iter().rev().map(|c| c.to_ascii_lowercase()).collect();
    println!("{}", best);

    let mut n: i32 = 0;
    n = "42".parse().unwrap();
    let mut f = 0.0;
    f = "2.5".parse().unwrap();
    println!("{} {}", n + 1, f * 2.0);

    let small: i32 = 7;
    let mut wide: i64 = 0;
    wide = small.into();
    let mut real: f64 = 1.5;
    real = small.into();
    println!("{} {}", wide * 1000000000000, real / 2.0);

    let mut v: Vec<i32> = Vec::new();
    v = (1..4).collect();
    let mut s: i32 = 0;
    s = v.iter().sum();
    let mut p: i64 = 0;
    p = (1..=10).product();
    println!("{:?} {} {}", v, s, p);

    let mut st = Stats { label: String::new(), total: 0, ratio: 0.0 };
    let words = ["x", "y", "z"];
    st.label = words.iter().map(|w| w.to_uppercase()).collect();
    st.total = "18446744073709551615".parse().unwrap();
    st.ratio = "0.25".parse().unwrap();
    println!("{} {} {}", st.label, st.total, st.ratio);

    let mut longest = String::from("?");
    for w in ["to", "three", "one"] {
        let chars: Vec<char> = w.chars().collect();
        if chars.len() > longest.len() {
            longest = chars.iter().collect();
        }
    }
    println!("{}", longest);
}
