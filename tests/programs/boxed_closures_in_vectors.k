// Boxed closures: `Box<dyn Fn(i64) -> i64>` values kept in a vector, made
// by a function that returns one, and applied in turn with `fold`.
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
}
