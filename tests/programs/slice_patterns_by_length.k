fn sum(xs: &[i64]) -> i64 {
    match xs {
        [] => 0,
        [head, tail @ ..] => *head + sum(tail),
    }
}

fn describe(v: &[i32]) -> String {
    match v {
        [] => String::from("empty"),
        [x] => format!("one: {}", x),
        [a, b] => format!("two: {} {}", a, b),
        [first, .., last] => format!("many: {}..{} ({} items)", first, last, v.len()),
    }
}

fn main() {
    let v = vec![1, 2, 3, 4, 5];
    println!("{}", sum(&v));
    println!("{}", sum(&v[1..]));
    for n in 0..5 {
        let xs: Vec<i32> = (1..=n).collect();
        println!("{}", describe(&xs));
    }
    match v.as_slice() {
        [first, rest @ ..] => {
            let total: i64 = rest.iter().sum();
            println!("first {} rest len {} sum {} second {}", first, rest.len(), total, rest[0]);
        }
        [] => println!("none"),
    }
    match &v[..] {
        [.., last] => println!("last {}", last),
        _ => println!("empty"),
    }
    let arr = [7, 8, 9];
    let [x, y, z] = arr;
    println!("{} {} {}", x, y, z);
    match arr {
        [1, _, _] => println!("starts with 1"),
        [7, m, _] if m > 5 => println!("7 then big {}", m),
        _ => println!("other"),
    }
    let pairs = vec![3, 4];
    if let [a, b] = pairs[..] {
        println!("pair {} {}", a, b);
    }
    if let [a, b] = v[..] {
        println!("wrong {} {}", a, b);
    } else {
        println!("not a pair");
    }
    let grid = [[1, 2], [3, 4]];
    let [[a, b], [c, d]] = grid;
    println!("{}", a * d - b * c);
    let [.., last] = [10, 20, 30];
    let Some(&top) = v.last() else { return; };
    let [lo, hi] = v[1..3] else { return; };
    println!("{} {} {} {}", last, top, lo, hi);
    let words = ["a", "b", "c"];
    for shape in [&v[..0], &v[..1], &v[..2], &v[..]] {
        let name = match shape {
            [] => "none".to_string(),
            [one] => format!("just {}", one),
            [x, y] | [x, _, y] => format!("{} and {}", x, y),
            [x, middle @ .., y] => format!("{} {:?} {}", x, middle, y),
        };
        println!("{} {}", name, words[shape.len() % 3]);
    }
}
