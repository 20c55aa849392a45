// Iterator chains with closures over vectors and arrays: map, filter, sum,
// product, count, fold, any, all, for_each, max, rev, collect; and the
// unwrap family of options.
fn square(x: i64) -> i64 { x * x }
fn main() {
    let v = vec![1, 2, 3, 4, 5];
    let doubled: Vec<i64> = v.iter().map(|x| x * 2).collect();
    println!("{} {}", doubled.len(), doubled[4]);
    let evens = v.iter().filter(|x| *x % 2 == 0).count();
    println!("{}", evens);
    let total: i64 = v.iter().sum();
    println!("{}", total);
    let sq_sum: i64 = v.iter().map(square).sum();
    println!("{}", sq_sum);
    let limit = 3;
    let big: Vec<i64> = v.iter().filter(|&x| x > limit).cloned().collect();
    println!("{} {}", big.len(), big[0]);
    let prod = v.iter().fold(1, |acc, x| acc * x);
    println!("{}", prod);
    println!("{} {}", v.iter().any(|x| *x > 4), v.iter().all(|x| *x > 1));
    let m = v.iter().max().unwrap();
    println!("{}", m);
    let fs = vec![1.5, 2.5, 3.0];
    let mean = fs.iter().sum::<f64>() / fs.len() as f64;
    println!("{}", mean);
    let p: f64 = fs.iter().product();
    println!("{}", p);
    let mut seen = 0;
    v.iter().for_each(|x| seen += x);
    println!("{}", seen);
    for x in v.iter().rev() {
        print!("{} ", x);
    }
    println!();
    let words = vec!["a", "bb", "ccc"];
    let lens: Vec<i64> = words.iter().map(|w| w.len()).collect();
    println!("{}", lens[2]);
    let none: Vec<i64> = Vec::new();
    println!("{}", none.iter().max().is_none());
    let o: Option<i64> = None;
    println!("{}", o.unwrap_or(7));
}
