// Closures that collect into a vector made empty outside them: the first
// push, inside the closure, tells what the vector holds, for the uses that
// follow it outside.
fn repeat_call(n: usize, mut f: impl FnMut(usize)) {
    for i in 0..n {
        f(i);
    }
}

fn visit(words: &[&str], f: &mut dyn FnMut(&str)) {
    for w in words {
        f(w);
    }
}

fn main() {
    let mut squares = Vec::new();
    repeat_call(4, |i| squares.push(i * i));
    println!("{:?} {}", squares, squares.iter().sum::<usize>());

    let mut seen = Vec::new();
    let mut record = |x: i64| {
        if x % 2 == 0 {
            seen.push(x * 10);
        }
    };
    for x in 1..=6 {
        record(x);
    }
    println!("{:?} {:?}", seen, seen.last());

    let mut long = Vec::new();
    let mut lengths = Vec::new();
    visit(&["kiwi", "fig", "banana"], &mut |w: &str| {
        lengths.push(w.len());
        if w.len() > 3 {
            long.push(w.to_uppercase());
        }
    });
    println!("{:?} {:?}", long, lengths);

    let mut log = Vec::new();
    let mut note = |kind: &str, n: i64| log.push((kind.to_string(), n));
    note("start", 0);
    note("step", 7);
    println!("{:?}", log);
    let (kinds, total): (Vec<String>, i64) = (log.iter().map(|(k, _)| k.clone()).collect(), log.iter().map(|(_, n)| n).sum());
    println!("{:?} {}", kinds, total);
}
