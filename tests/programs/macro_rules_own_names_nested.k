// A rule's own names inside a struct literal's shorthand, a nested call of
// another rule binding the same name, a loop and a closure.
#[derive(Debug)]
struct P {
    x: i64,
    y: i64,
}

macro_rules! point {
    ($a:expr) => {{
        let x = $a;
        let y = x * 2;
        P { x, y }
    }};
}

macro_rules! twice {
    ($e:expr) => {{
        let t = $e;
        t + t
    }};
}

macro_rules! quad {
    ($e:expr) => {{
        let t = twice!($e);
        twice!(t)
    }};
}

macro_rules! squares {
    ($n:expr) => {{
        let mut out = Vec::new();
        for k in 0..$n {
            out.push(k * k);
        }
        out
    }};
}

macro_rules! with_closure {
    ($v:expr) => {{
        let add = |n: i64| n + 1;
        add($v)
    }};
}

fn main() {
    let x = 5;
    let y = 100;
    println!("{:?}", point!(x + y));
    let t = 3;
    println!("{} {}", twice!(t + 1), quad!(t));
    let k = 4;
    let out = squares!(k);
    println!("{:?} {}", out, k);
    let add = 50;
    println!("{}", with_closure!(add));
}
