// Boxed `FnMut` closures kept in a vector and called through the places
// `iter_mut()` and `&mut` hand out: each keeps its own captured state.
struct Pipeline {
    stages: Vec<Box<dyn FnMut(i32) -> i32>>,
}

impl Pipeline {
    fn run(&mut self, x: i32) -> i32 {
        let mut v = x;
        for stage in self.stages.iter_mut() {
            v = stage(v);
        }
        v
    }
}

fn main() {
    let mut counters: Vec<Box<dyn FnMut() -> i32>> = Vec::new();
    for start in [0, 10, 100] {
        let mut n = start;
        counters.push(Box::new(move || {
            n += 1;
            n
        }));
    }
    for c in counters.iter_mut() {
        print!("{} ", c());
    }
    for c in &mut counters {
        print!("{} ", c());
    }
    println!();

    let mut calls = 0;
    let mut p = Pipeline {
        stages: vec![
            Box::new(|x| x + 1),
            Box::new(move |x| {
                calls += 1;
                x * calls
            }),
        ],
    };
    println!("{} {} {}", p.run(1), p.run(1), p.run(5));

    let fixed: Vec<Box<dyn Fn(i32) -> i32>> = vec![Box::new(|x| x + 1), Box::new(|x| x * 2)];
    let through: Vec<i32> = fixed.iter().map(|f| f(10)).collect();
    for f in &fixed {
        print!("{} ", f(20));
    }
    println!("{:?}", through);
}
