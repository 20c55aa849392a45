// Slice and array matches whose arms take every length compile: a rest
// pattern speaks for all lengths past the arms' prefixes and suffixes.
fn sum(xs: &[i64]) -> i64 {
    match xs {
        [] => 0,
        [head, tail @ ..] => *head + sum(tail),
    }
}
fn kind(v: &[i32]) -> &'static str {
    match v {
        [] => "empty",
        [_] => "one",
        [_, _] => "two",
        [_, .., _] => "many",
    }
}
fn ends(v: &[i32]) -> i32 {
    match v {
        [a, .., b] => a + b,
        [a] => *a,
        [] => 0,
    }
}
fn arr(a: [i32; 3]) -> i32 {
    match a {
        [x, y, z] => x + y + z,
    }
}
fn arr2(a: &[i32; 2]) -> i32 {
    match a {
        [0, y] => *y,
        [x, _] => *x,
    }
}
fn bools(v: &[bool]) -> i32 {
    match v {
        [] => 0,
        [true, ..] => 1,
        [false, ..] => 2,
    }
}
fn pre_suf(v: &[i32]) -> i32 {
    match v {
        [a, b, ..] => a + b,
        [.., z] => *z,
        [] => -1,
    }
}
fn main() {
    more();
    let v = vec![1i64, 2, 3, 4];
    println!("{}", sum(&v));
    for n in 0..4 { let w: Vec<i32> = (0..n).collect(); println!("{} {} {}", kind(&w), ends(&w), pre_suf(&w)); }
    println!("{} {} {}", arr([1, 2, 3]), arr2(&[0, 5]), arr2(&[3, 5]));
    println!("{} {} {}", bools(&[]), bools(&[true]), bools(&[false, true]));
    let s = v.as_slice();
    match s { [first, rest @ ..] => println!("{} {}", first, rest.len()), [] => println!("none") }
}
fn merge(a: &[i32], b: &[i32]) -> Vec<i32> {
    match (a, b) {
        ([], _) => b.to_vec(),
        (_, []) => a.to_vec(),
        ([x, xs @ ..], [y, ys @ ..]) => {
            if x <= y { let mut r = vec![*x]; r.extend(merge(xs, b)); r }
            else { let mut r = vec![*y]; r.extend(merge(a, ys)); r }
        }
    }
}
fn words(ws: &[&str]) -> String {
    match ws {
        [] => String::new(),
        [w] => w.to_string(),
        [a, b] => format!("{} and {}", a, b),
        [a, rest @ .., z] => format!("{}, {} more, {}", a, rest.len(), z),
    }
}
fn opt(v: &[Option<i32>]) -> i32 {
    match v {
        [Some(a), ..] => *a,
        [None, ..] => -1,
        [] => 0,
    }
}
fn more() {
    println!("{:?}", merge(&[1, 4, 9], &[2, 3, 10, 11]));
    println!("{} | {} | {} | {}", words(&[]), words(&["x"]), words(&["x", "y"]), words(&["a", "b", "c", "d"]));
    println!("{} {} {}", opt(&[Some(3)]), opt(&[None, Some(1)]), opt(&[]));
    let grid = [[1, 2], [3, 4]];
    match grid { [[a, _], [_, d]] => println!("{}", a + d) }
    let v = vec![5, 6, 7];
    if let [first, ..] = v.as_slice() { println!("{}", first); }
    let [p, q] = [7, 8];
    println!("{}", p * q);
}
