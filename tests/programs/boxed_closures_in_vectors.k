// Boxed closures: `Box<dyn Fn(i64) -> i64>` values kept in a vector, made
// by a function that returns one, and applied in turn with `fold`; closures
// stored in a map or a vector literal take the declared parameter types.
use std::collections::HashMap;

fn make_adder(n: i64) -> Box<dyn Fn(i64) -> i64> {
    Box::new(move |x| x + n)
}

fn apply_all(steps: &Vec<Box<dyn Fn(i64) -> i64>>, start: i64) -> i64 {
    steps.iter().fold(start, |acc, f| f(acc))
}

struct Rule {
    name: String,
    check: Box<dyn Fn(i64) -> bool>,
}

fn main() {
    let double: Box<dyn Fn(i64) -> i64> = Box::new(|x| x * 2);
    let mut steps: Vec<Box<dyn Fn(i64) -> i64>> = Vec::new();
    steps.push(make_adder(3));
    steps.push(double);
    steps.push(Box::new(|x: i64| x - 1));
    println!("{}", apply_all(&steps, 5));
    for (i, f) in steps.iter().enumerate() {
        println!("step {} of 10 gives {}", i, f(10));
    }
    let rules = vec![
        Rule { name: String::from("even"), check: Box::new(|x: i64| x % 2 == 0) },
        Rule { name: String::from("big"), check: Box::new(|x: i64| x > 100) },
    ];
    for n in [4, 101, 7] {
        let passed: Vec<String> = rules.iter().filter(|r| (r.check)(n)).map(|r| r.name.clone()).collect();
        println!("{}: [{}]", n, passed.join(", "));
    }
    let mut ops: HashMap<String, Box<dyn Fn(f64, f64) -> f64>> = HashMap::new();
    ops.insert(String::from("+"), Box::new(|a, b| a + b));
    ops.insert(String::from("*"), Box::new(|a, b| a * b));
    for op in ["+", "*"] {
        if let Some(f) = ops.get(op) {
            println!("{} {}", op, f(1.5, 4.0));
        }
    }
    let scales: Vec<Box<dyn Fn(f64) -> f64>> = vec![Box::new(|x| x * 0.5), Box::new(|x| x + 0.25)];
    let results: Vec<f64> = scales.iter().map(|f| f(3.0)).collect();
    println!("{:?}", results);
}
