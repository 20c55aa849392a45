// for loops over chains: the body runs as the chain's last stage; a break
// ends the whole walk (also across chain and flat_map), and take reads no
// element past its count, so a map before it runs only that often.
fn main() {
    let v = vec![4, 7, 1, 9];
    for (i, &x) in v.iter().enumerate() {
        print!("{}:{} ", i, x);
    }
    println!();
    for x in v.iter().rev() {
        print!("{} ", x);
    }
    println!();
    let w = vec![10, 20, 30];
    for (a, b) in v.iter().zip(w.iter()) {
        print!("{} ", a + b);
    }
    println!();
    for x in v.iter().chain(w.iter()) {
        if *x == 20 { break; }
        print!("{} ", x);
    }
    println!();
    for x in v.iter().flat_map(|x| vec![*x, *x]) {
        if x == 1 { break; }
        print!("{} ", x);
    }
    println!();
    let firsts: Vec<i64> = (1..1000).take(3).collect();
    println!("{:?}", firsts);
    let doubled_rev: Vec<i64> = v.iter().map(|x| x * 2).rev().collect();
    println!("{:?}", doubled_rev);
    let weighted: usize = v.iter().enumerate().map(|(i, x)| i * (*x as usize)).sum();
    println!("{}", weighted);
    println!("{}", "Hello, World 42".chars().filter(|c| c.is_alphabetic()).count());
    let empty: Vec<i64> = Vec::new();
    println!("{} {}", empty.iter().sum::<i64>(), empty.iter().max().is_none());
    println!("{}", v.iter().copied().min().unwrap());
    println!("{}", v.iter().skip(10).count());
    println!("{}", v.iter().position(|x| *x == 100).is_none());
    let nums: Vec<i64> = "3, 4 ,5".split(',').map(|p| p.trim().parse::<i64>().unwrap()).collect();
    println!("{:?}", nums);
    for (n, line) in "a\nbb\nccc".lines().enumerate() {
        println!("{} {}", n + 1, line);
    }
    let c = vec![100, 200, 300];
    let s: Vec<i64> = v.iter().zip(w.iter()).zip(c.iter()).map(|((x, y), z)| x + y + z).collect();
    println!("{:?}", s);
    let total: i64 = (1..=10).filter(|n| n % 3 == 0).map(|n| n * n).sum();
    println!("{}", total);
    let mut calls = 0;
    let firsts2: Vec<i64> = v.iter().map(|x| { calls += 1; x + 0 }).take(2).collect();
    println!("{:?} {}", firsts2, calls);
}
