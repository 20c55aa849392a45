// A closure written inside a tuple whose type is declared (a `let`, a
// vector's element type) takes its parameter and result types from the
// declared part, as one given straight to a callable does.
fn main() {
    let square: (&str, Box<dyn Fn(f64) -> f64>) = ("sq", Box::new(|x| x * x));
    println!("{} {}", square.0, (square.1)(1.5));

    let unary: Vec<(&str, Box<dyn Fn(f64) -> f64>)> = vec![
        ("neg", Box::new(|x| -x)),
        ("half", Box::new(|x| x / 2.0)),
    ];
    for (name, f) in &unary {
        println!("{} {}", name, f(3.0));
    }
    let found = unary.iter().find(|(n, _)| *n == "half").map(|(_, f)| f(5.0));
    println!("{:?}", found);

    let mixed: Vec<(u8, Box<dyn Fn(f32, i64) -> f32>)> = vec![(1, Box::new(|x, n| x * n as f32))];
    println!("{}", (mixed[0].1)(0.5, 3));

    let nested: (i32, (char, Box<dyn Fn(f64) -> f64>)) = (7, ('r', Box::new(|x| x.sqrt())));
    println!("{} {} {}", nested.0, (nested.1).0, ((nested.1).1)(16.0));
}
