fn fib(n: u64) -> u64 {
    if n < 2 { n } else { fib(n - 1) + fib(n - 2) }
}

fn gcd(a: u64, b: u64) -> u64 {
    if b == 0 { a } else { gcd(b, a % b) }
}

fn permutations(items: &mut Vec<i32>, k: usize, out: &mut Vec<Vec<i32>>) {
    if k == items.len() {
        out.push(items.clone());
        return;
    }
    for i in k..items.len() {
        items.swap(k, i);
        permutations(items, k + 1, out);
        items.swap(k, i);
    }
}

fn hanoi(n: u32, from: char, to: char, via: char, moves: &mut Vec<String>) {
    if n == 0 {
        return;
    }
    hanoi(n - 1, from, via, to, moves);
    moves.push(format!("{}->{}", from, to));
    hanoi(n - 1, via, to, from, moves);
}

fn power_set(s: &[char]) -> Vec<String> {
    if s.is_empty() {
        return vec![String::new()];
    }
    let rest = power_set(&s[1..]);
    let mut out = rest.clone();
    for r in rest {
        out.push(format!("{}{}", s[0], r));
    }
    out
}

fn ackermann(m: u64, n: u64) -> u64 {
    match (m, n) {
        (0, n) => n + 1,
        (m, 0) => ackermann(m - 1, 1),
        (m, n) => ackermann(m - 1, ackermann(m, n - 1)),
    }
}

fn main() {
    let fibs: Vec<u64> = (0..12).map(fib).collect();
    println!("{:?}", fibs);
    println!("gcd {}", gcd(1071, 462));
    let mut items = vec![1, 2, 3];
    let mut out: Vec<Vec<i32>> = Vec::new();
    permutations(&mut items, 0, &mut out);
    println!("{} perms, last {:?}", out.len(), out[out.len() - 1]);
    let mut moves: Vec<String> = Vec::new();
    hanoi(3, 'A', 'C', 'B', &mut moves);
    println!("{} moves: {}", moves.len(), moves.join(" "));
    let ps = power_set(&['a', 'b', 'c']);
    println!("{:?}", ps);
    println!("ack {}", ackermann(2, 3));
}
