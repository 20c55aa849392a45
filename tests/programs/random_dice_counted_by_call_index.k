struct XorShift {
    state: u64,
}

impl XorShift {
    fn new(seed: u64) -> Self {
        XorShift { state: if seed == 0 { 0x9E3779B97F4A7C15 } else { seed } }
    }
    fn next_u64(&mut self) -> u64 {
        let mut x = self.state;
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        self.state = x;
        x
    }
    fn next_f64(&mut self) -> f64 {
        (self.next_u64() >> 11) as f64 / (1u64 << 53) as f64
    }
    fn range(&mut self, lo: u32, hi: u32) -> u32 {
        lo + (self.next_u64() % (hi - lo) as u64) as u32
    }
}

struct Lcg(u32);

impl Lcg {
    fn next(&mut self) -> u32 {
        self.0 = self.0.wrapping_mul(1664525).wrapping_add(1013904223);
        self.0
    }
}

fn estimate_pi(rng: &mut XorShift, n: u32) -> f64 {
    let mut inside = 0u32;
    for _ in 0..n {
        let x = rng.next_f64();
        let y = rng.next_f64();
        if x * x + y * y <= 1.0 {
            inside += 1;
        }
    }
    4.0 * inside as f64 / n as f64
}

fn main() {
    let mut rng = XorShift::new(42);
    let first: Vec<u64> = (0..3).map(|_| rng.next_u64()).collect();
    println!("{:?}", first);
    println!("{:x} {:#018x}", first[0], first[1]);
    let pi = estimate_pi(&mut rng, 20000);
    println!("pi ~ {:.4} err {:.4}", pi, (pi - std::f64::consts::PI).abs());
    let mut counts = [0u32; 6];
    for _ in 0..6000 {
        counts[rng.range(1, 7) as usize - 1] += 1;
    }
    println!("dice {:?} sum {}", counts, counts.iter().sum::<u32>());
    let mut lcg = Lcg(12345);
    let xs: Vec<u32> = (0..4).map(|_| lcg.next()).collect();
    println!("lcg {:?}", xs);
    let top: Vec<u8> = xs.iter().map(|&v| (v >> 24) as u8).collect();
    println!("top bytes {:?}", top);
    let h = first[2].wrapping_mul(0x100000001B3) as u32;
    println!("h {} {}", h, h as i32);
    let mixed = (first[0] as i64).wrapping_neg().rotate_left(5);
    println!("mixed {}", mixed);
    println!("{}", u64::MAX.wrapping_add(2));
    places_read_once();
}

struct Board { cells: Vec<u32>, reads: u32 }
impl Board {
    fn slot(&mut self, k: usize) -> &mut u32 {
        self.reads += 1;
        &mut self.cells[k]
    }
    fn pick(&mut self) -> usize {
        self.reads += 1;
        (self.reads as usize * 7) % self.cells.len()
    }
}
#[derive(Debug)]
struct P { hp: i32 }
fn places_read_once() {
    let mut b = Board { cells: vec![0; 5], reads: 0 };
    *b.slot(2) += 5;
    *b.slot(2) *= 3;
    println!("{:?} reads {}", b.cells, b.reads);
    let k = b.pick();
    b.cells[k] += 1;
    let mut v = vec![1, 2, 3];
    *v.iter_mut().next().unwrap() += 10;
    *v.last_mut().unwrap() -= 1;
    if let Some(x) = v.get_mut(1) { *x <<= 2; }
    println!("{:?} {:?}", b.cells, v);
    let mut ps = vec![P { hp: 10 }, P { hp: 20 }];
    let mut turn = 0usize;
    let mut next = || { turn += 1; turn % 2 };
    ps[next()].hp -= 3;
    ps[next()].hp -= 4;
    ps[next()].hp -= 5;
    println!("{:?}", ps);
    let mut grid = [[0i32; 3]; 3];
    let moves = [(0, 1), (2, 2), (0, 1)];
    let mut it = moves.iter();
    while let Some(&(r, c)) = it.next() {
        grid[r][c] += 1;
    }
    let mut m = moves.iter();
    grid[m.next().unwrap().0][m.next().unwrap().1] += 100;
    println!("{:?}", grid);
    let mut hist = std::collections::HashMap::new();
    let words = ["a", "b", "a"];
    let mut wi = words.iter();
    while let Some(w) = wi.next() {
        *hist.entry(w.to_string()).or_insert(0) += 1;
    }
    let mut h: Vec<_> = hist.into_iter().collect();
    h.sort();
    println!("{:?}", h);
}
