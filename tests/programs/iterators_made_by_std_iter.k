// Iterators made by `std::iter`: `once`, `repeat`, `from_fn` and
// `successors`, walked through adapters and `for`. Their closures run only
// as elements are asked for, so a `take` ends an endless one.
use std::iter;

fn collatz(n: u64) -> Vec<u64> {
    std::iter::successors(Some(n), |&x| {
        if x == 1 {
            None
        } else if x % 2 == 0 {
            Some(x / 2)
        } else {
            Some(3 * x + 1)
        }
    })
    .collect()
}

fn main() {
    println!("{:?}", collatz(6));
    let pows: Vec<u32> = iter::successors(Some(1u32), |x| Some(x * 2)).take(6).collect();
    println!("{:?}", pows);
    let first_big = iter::successors(Some(1u64), |x| Some(x * 5)).find(|x| *x > 1000);
    println!("{:?}", first_big);
    for x in iter::successors(Some(100), |x| if *x > 10 { Some(x / 3) } else { None }) {
        print!("{} ", x);
    }
    println!();

    let dashes: String = iter::repeat('-').take(5).collect();
    let sevens: i32 = iter::repeat(7).take(3).sum();
    println!("{} {}", dashes, sevens);
    let tagged: Vec<(i32, char)> = iter::repeat(1).zip("abc".chars()).collect();
    println!("{:?}", tagged);

    let v: Vec<i32> = vec![1, 2].into_iter().chain(iter::once(9)).collect();
    let line = iter::once("head".to_string())
        .chain(vec!["a".to_string(), "b".to_string()])
        .collect::<Vec<_>>()
        .join("/");
    println!("{:?} {}", v, line);

    let (mut a, mut b) = (0u64, 1u64);
    let fib: Vec<u64> = iter::from_fn(|| {
        let r = a;
        a = b;
        b += r;
        Some(r)
    })
    .take_while(|&x| x < 50)
    .collect();
    println!("{:?}", fib);
    let mut calls = 0;
    let counted = iter::from_fn(|| {
        calls += 1;
        if calls <= 3 { Some(calls * 10) } else { None }
    })
    .count();
    println!("{} items after {} calls", counted, calls);
}
