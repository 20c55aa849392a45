// A generic function shows whatever it is given with {:?}: options,
// results and tuples included, not only vectors and structs.
use std::fmt::Debug;

fn describe<T>(x: T) -> String
where
    T: Debug + Clone,
{
    let y = x.clone();
    format!("{:?} / {:?}", x, y)
}

fn show<T: Debug>(label: &str, x: T) {
    println!("{:>8}: {:?}", label, x);
}

fn first_or<T: Debug + Copy>(xs: &[T], fallback: T) -> T {
    let picked = xs.first().copied().unwrap_or(fallback);
    println!("picked {:?} of {:?}", picked, xs);
    picked
}

fn main() {
    println!("{}", describe(Some("hi")));
    println!("{}", describe(Some(3)));
    println!("{}", describe((1, "x")));
    let none: Option<i64> = None;
    show("none", none);
    show("some", Some(2.5));
    let ok: Result<i32, String> = Ok(4);
    let err: Result<i32, String> = Err("bad input".to_string());
    show("ok", ok);
    show("err", err);
    show("pair", (7, 'q'));
    show("nested", (Some(1), (2, "two")));
    let grid = vec![(0, 1), (2, 3)];
    show("grid", grid);
    let p = first_or(&[(1, 2), (3, 4)], (0, 0));
    println!("{}", p.0 + p.1);
    let q = first_or(&[], Some(9));
    println!("{:?}", q);
}
