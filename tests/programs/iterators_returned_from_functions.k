// Functions and methods that return `impl Iterator` or a boxed iterator,
// and ranges handed to parameters that take an iterator.
struct Graph {
    edges: Vec<(usize, usize)>,
    names: Vec<String>,
}

impl Graph {
    fn neighbors(&self, n: usize) -> impl Iterator<Item = usize> + '_ {
        self.edges.iter().filter(move |(a, _)| *a == n).map(|(_, b)| *b)
    }

    fn labels(&self) -> Box<dyn Iterator<Item = &String> + '_> {
        Box::new(self.names.iter())
    }
}

fn digits(n: u64) -> impl Iterator<Item = u64> {
    let mut v = Vec::new();
    let mut m = n;
    while m > 0 {
        v.push(m % 10);
        m /= 10;
    }
    v.into_iter().rev()
}

fn countdown(from: i32) -> impl Iterator<Item = i32> {
    (1..=from).rev()
}

fn span(a: i32, b: i32) -> impl Iterator<Item = i32> {
    a..b
}

fn long_words(s: &str) -> impl Iterator<Item = &str> {
    s.split_whitespace().filter(|w| w.len() > 2)
}

fn evens(v: &[i32]) -> impl Iterator<Item = &i32> + '_ {
    v.iter().filter(|x| *x % 2 == 0)
}

fn parity(v: &[i32], even: bool) -> Box<dyn Iterator<Item = i32> + '_> {
    if even {
        Box::new(v.iter().copied().filter(|x| x % 2 == 0))
    } else {
        Box::new(v.iter().copied().filter(|x| x % 2 != 0))
    }
}

fn total(it: impl Iterator<Item = u32>) -> u32 {
    it.sum()
}

fn show<I: Iterator<Item = u32>>(it: I) {
    for x in it {
        print!("{} ", x);
    }
    println!();
}

fn main() {
    let g = Graph {
        edges: vec![(0, 1), (0, 2), (1, 2), (2, 0)],
        names: vec!["a".to_string(), "b".to_string(), "c".to_string()],
    };
    let from0: Vec<usize> = g.neighbors(0).collect();
    println!("{:?} {}", from0, g.neighbors(2).count());
    for l in g.labels() {
        print!("{} ", l);
    }
    println!();
    let reach: usize = (0..3).map(|n| g.neighbors(n).sum::<usize>()).sum();
    println!("reach {}", reach);
    for (i, x) in g.neighbors(0).map(|x| x * 10).enumerate() {
        print!("{}:{} ", i, x);
    }
    println!();

    println!("{:?}", digits(9051).collect::<Vec<_>>());
    let squares: u64 = digits(1234).map(|d| d * d).sum();
    println!("{} {:?}", squares, digits(77).last());

    let mut it = countdown(3);
    println!("{:?} {:?}", it.next(), it.next());
    println!("{:?} {:?}", it.next(), it.next());
    println!("{:?}", span(4, 8).zip(countdown(2)).collect::<Vec<_>>());
    println!("{:?}", countdown(10).step_by(3).take(2).collect::<Vec<_>>());
    println!("{}", span(0, 5).rev().map(|x| x.to_string()).collect::<Vec<_>>().join(","));

    println!("{:?}", long_words("a quick brown ox jumps").collect::<Vec<_>>());
    let mut w = long_words("one to three");
    while let Some(x) = w.next() {
        print!("[{}]", x);
    }
    println!();
    let v = vec![1, 2, 3, 4, 6];
    let e: Vec<&i32> = evens(&v).collect();
    println!("{:?} {:?}", e, evens(&v).position(|x| *x == 4));
    let odds: Vec<i32> = parity(&[1, 2, 3, 4, 5], false).collect();
    println!("{:?} {:?}", parity(&[1, 2, 3, 4, 5], true).max(), odds);

    let r = 2..5;
    println!("{} {} {}", total(0..5), total(r), total(v.iter().map(|x| *x as u32 * 2)));
    show(1..=3);
    show(vec![7u32, 8].into_iter().rev());
}
