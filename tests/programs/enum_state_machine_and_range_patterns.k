#[derive(Debug, Clone, Copy, PartialEq, Eq)]
enum State { Idle, Running { speed: u32 }, Done(i32) }

#[derive(Debug)]
enum Shape { Circle { r: f64 }, Rect { w: f64, h: f64 }, Tri(f64, f64, f64) }

impl Shape {
    fn area(&self) -> f64 {
        match self {
            Shape::Circle { r } => std::f64::consts::PI * r * r,
            Shape::Rect { w, h } => w * h,
            Shape::Tri(a, b, c) => {
                let s = (a + b + c) / 2.0;
                (s * (s - a) * (s - b) * (s - c)).sqrt()
            }
        }
    }
}

fn step(s: State) -> State {
    match s {
        State::Idle => State::Running { speed: 1 },
        State::Running { speed } if speed >= 4 => State::Done(speed as i32 * 10),
        State::Running { speed } => State::Running { speed: speed * 2 },
        State::Done(n) => State::Done(n),
    }
}

fn classify(n: i64) -> &'static str {
    match n {
        i64::MIN..=-1 => "negative",
        0 => "zero",
        1 | 2 | 3 => "small",
        x if x % 2 == 0 => "even",
        _ => "odd",
    }
}

fn main() {
    let mut s = State::Idle;
    for _ in 0..6 {
        s = step(s);
        println!("{:?}", s);
    }
    if s == State::Done(40) { println!("done at 40"); }
    let shapes = vec![Shape::Circle { r: 1.0 }, Shape::Rect { w: 2.0, h: 3.5 }, Shape::Tri(3.0, 4.0, 5.0)];
    for sh in &shapes {
        println!("{:?} -> {:.3}", sh, sh.area());
    }
    let total: f64 = shapes.iter().map(Shape::area).sum();
    println!("total {:.2}", total);
    for n in [-5, 0, 2, 8, 9] { print!("{} ", classify(n)); }
    println!();
    let pair = (3, "three");
    match pair {
        (0, _) => println!("zero"),
        (n, name) if n > 2 => println!("{} is {}", n, name),
        _ => println!("other"),
    }
    let v = vec![1, 2, 3, 4, 5];
    println!("{} {}", v[0], v[v.len() - 1]);
    let msg = match s { State::Done(n) if n > 100 => "big", State::Done(_) => "finished", _ => "busy" };
    println!("{}", msg);
    let opt: Option<Option<i32>> = Some(None);
    match opt { Some(Some(x)) => println!("{}", x), Some(None) => println!("inner none"), None => println!("none") }
    let c = 'q';
    let kind = match c { 'a' | 'e' | 'i' | 'o' | 'u' => "vowel", 'a'..='z' => "consonant", _ => "other" };
    println!("{}", kind);
    buckets();
}

const LIMIT: i64 = 10;

// Bounds may be negative, paths to constants, or left open.
fn bucket(n: i64) -> &'static str {
    match n {
        ..=-10 => "far below",
        -5..=-1 => "below",
        0..=9 => "digit",
        LIMIT => "limit",
        11..LIMIT_TWICE => "teens",
        100.. => "huge",
        _ => "other",
    }
}

const LIMIT_TWICE: i64 = 20;

fn buckets() {
    for n in [-20, -3, -7, 4, 10, 15, 20, 100, 5000] {
        print!("{} ", bucket(n));
    }
    println!();
}
