// `{:?}` of structs as `#[derive(Debug)]` shows them, nested structs,
// text and vectors inside, in println! and format!.
#[derive(Debug, Clone, Copy)]
struct Point {
    x: i64,
    y: f64,
}

#[derive(Debug)]
struct Person {
    name: String,
    age: u32,
    home: Point,
    tags: Vec<String>,
}

fn main() {
    let p = Point { x: 3, y: 4.5 };
    println!("{:?}", p);
    let who = Person { name: String::from("Ada"), age: 36, home: p, tags: vec![String::from("math")] };
    println!("{:?}", who);
    let shown = format!("{:?}", p);
    println!("{} ({})", shown, shown.len());
    let pts = vec![Point { x: 1, y: 0.5 }, Point { x: 2, y: 1.0 }];
    println!("{:?}", pts);
}
