fn sum(xs: &[i64]) -> i64 {
    let mut t = 0;
    for x in xs { t += *x; }
    t
}

fn average(xs: &[f64]) -> f64 {
    let mut t = 0.0;
    for x in xs.iter() { t += *x; }
    t / xs.len() as f64
}

fn main() {
    let v = vec![1, 2, 3, 4, 5];
    let a = &v[1..3];
    let b = &v[2..];
    let c = &v[..2];
    let d = &v[1..=3];
    println!("{:?} {:?} {:?} {:?} {:?}", a, b, c, d, &v[..]);
    println!("{} {}", a.len(), sum(&v[3..]));
    let arr = [10, 20, 30, 40];
    let tail: i64 = arr[1..].iter().sum();
    println!("{} {}", tail, sum(&arr[..2]));
    let temps = vec![20.5, 22.0, 19.5, 25.0];
    for w in 0..3 {
        println!("window {} avg {:.2}", w, average(&temps[w..w + 2]));
    }
    let text = "hello, world";
    let greeting = &text[0..5];
    println!("[{}] [{}] [{}]", greeting, &text[7..], &text[..=4]);
    let name = String::from("kivo-lang");
    if let Some(dash) = name.find('-') {
        println!("{} / {}", &name[..dash], &name[dash + 1..]);
    }
    let empty = &v[2..2];
    println!("{} {:?}", empty.len(), empty);
}
