// Functions of the standard types, tuple variants and generic functions
// named by their paths are values: adapters, sorts and parameters call them.
#[derive(Debug)]
enum Reading {
    Celsius(f64),
    Missing,
}

#[derive(Debug)]
struct Wrapper<T> {
    inner: T,
}

fn wrap<T>(inner: T) -> Wrapper<T> {
    Wrapper { inner }
}

fn combine(f: fn(i64, i64) -> i64, items: &[i64]) -> i64 {
    items.iter().copied().fold(items[0], f)
}

fn transform<F: Fn(f64) -> f64>(f: F, x: f64) -> f64 {
    f(x)
}

fn main() {
    let names: Vec<String> = vec!["ada", "grace"].into_iter().map(String::from).collect();
    println!("{:?}", names);
    let lengths: Vec<usize> = vec!["ab", "cde"].into_iter().map(str::len).collect();
    println!("{:?}", lengths);
    let scores = vec![12i32, -40, 7];
    println!("{} {}", scores.iter().copied().fold(i32::MIN, i32::max), scores.iter().copied().fold(0, i32::min));
    let magnitudes: Vec<i32> = scores.iter().copied().map(i32::abs).collect();
    println!("{:?} {:?}", magnitudes, scores.iter().copied().reduce(i32::max));
    let temps = vec![21.5, 19.0, 23.25];
    println!("{} {}", temps.iter().copied().fold(f64::NEG_INFINITY, f64::max),
             temps.iter().copied().fold(f64::INFINITY, f64::min));
    let mut sorted = temps.clone();
    sorted.sort_by(f64::total_cmp);
    println!("{:?}", sorted);
    let roots: Vec<f64> = vec![4.0, 2.25].into_iter().map(f64::sqrt).collect();
    println!("{:?}", roots);

    let text = "Kivo 2 go";
    let letters = text.chars().filter(|c| c.is_alphabetic()).count();
    let digits: String = text.chars().filter(char::is_ascii_digit).collect();
    let shout: String = text.chars().filter(char::is_ascii_alphabetic).collect();
    println!("{} {:?} {} {}", letters, digits, shout, text.chars().any(char::is_uppercase));
    let codes: Vec<u32> = "az".chars().map(u32::from).collect();
    println!("{:?} {} {:?}", codes, u64::from(7u32), char::from(66u8));
    let wide: Vec<f64> = vec![1, 2].into_iter().map(f64::from).collect();
    println!("{:?}", wide);
    let labels: Vec<String> = scores.iter().map(i32::to_string).collect();
    println!("{}", labels.join("/"));
    let trimmed: Vec<&str> = vec![" x ", "y  "].into_iter().map(str::trim).collect();
    println!("{:?}", trimmed);

    let readings: Vec<Reading> = temps.iter().copied().map(Reading::Celsius).collect();
    println!("{:?} {:?}", readings, Reading::Missing);
    let maybe: Vec<Option<i32>> = scores.iter().copied().map(Some).collect();
    println!("{:?}", maybe);
    let parsed: Vec<Result<i64, String>> = vec![Ok(1), Err("bad".to_string()), Ok(3)];
    let good: Vec<i64> = parsed.into_iter().filter_map(Result::ok).collect();
    println!("{:?}", good);
    let wrapped: Vec<Wrapper<&str>> = vec!["p", "q"].into_iter().map(wrap).collect();
    println!("{:?}", wrapped);

    println!("{} {} {}", combine(i64::max, &[3, 9, 4]), combine(i64::min, &[3, 9, 4]), combine(i64::wrapping_add, &[2, 3]));
    println!("{} {}", transform(f64::abs, -1.5), transform(f64::floor, 2.75));
    let absolute = i64::abs;
    let owned: fn(&str) -> String = String::from;
    println!("{} {}", absolute(-12), owned("kept"));
}
