// `&closure` given where a callable is expected is the closure itself.
struct Counter { count: u32 }

impl Counter {
    fn next(&mut self) -> Option<u32> {
        if self.count < 5 { self.count += 1; Some(self.count) } else { None }
    }
}

fn apply<F: Fn(i32) -> i32>(f: F, x: i32) -> i32 { f(x) }

fn make_adder(n: i32) -> impl Fn(i32) -> i32 { move |x| x + n }

fn main() {
    let mut c = Counter { count: 0 };
    while let Some(v) = c.next() { print!("{} ", v); }
    println!();
    let add5 = make_adder(5);
    println!("{} {}", apply(&add5, 10), apply(|x| x * x, -4));
    let double = |x: i32| x * 2;
    println!("{} {}", apply(&double, 4), apply(double, 5));
    let nested = vec![vec![1, 2], vec![3], vec![]];
    let flat: Vec<i32> = nested.into_iter().flatten().collect();
    println!("{:?} {}", flat, flat.iter().any(|&x| x > 2));
}
