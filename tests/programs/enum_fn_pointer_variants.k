// Enum variants and struct fields that hold function pointers: a match
// binds the pointer and calls it, through a borrow, by value, in a closure.
#[derive(Clone, Copy)]
enum Op {
    Unary(fn(i64) -> i64),
    Binary(fn(i64, i64) -> i64),
    Scaled { f: fn(i64) -> i64, by: i64 },
    Const(i64),
}

impl Op {
    fn run(&self, a: i64, b: i64) -> i64 {
        match self {
            Op::Unary(f) => f(a),
            Op::Binary(f) => f(a, b),
            Op::Scaled { f, by } => f(a) * by,
            Op::Const(c) => *c,
        }
    }
}

struct Named {
    name: String,
    f: fn(f64) -> f64,
}

fn square(x: i64) -> i64 { x * x }
fn sub(a: i64, b: i64) -> i64 { a - b }
fn half(x: f64) -> f64 { x / 2.0 }

fn eval(op: Op, x: i64) -> i64 {
    match op {
        Op::Unary(f) => f(x),
        Op::Binary(g) => g(x, 1),
        _ => -1,
    }
}

fn main() {
    let ops = vec![Op::Unary(square), Op::Binary(sub), Op::Scaled { f: square, by: 10 }, Op::Const(7),
                   Op::Unary(|x| x + 100)];
    for op in &ops {
        print!("{} ", op.run(3, 4));
    }
    println!();
    let results: Vec<i64> = ops.iter().map(|op| match op {
        Op::Unary(f) => f(5),
        Op::Binary(f) => f(5, 2),
        _ => 0,
    }).collect();
    println!("{:?}", results);
    println!("{} {}", eval(ops[0], 9), eval(ops[1], 9));
    if let Op::Binary(g) = ops[1] {
        println!("{}", g(10, 20));
    }
    let table = [Named { name: "half".to_string(), f: half }, Named { name: "neg".to_string(), f: |x| -x }];
    for entry in table.iter() {
        println!("{} {}", entry.name, (entry.f)(5.0));
    }
}
