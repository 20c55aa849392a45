// Vectors as Rust writes them: `vec![..]` and `Vec::new()` grow with
// `push`, a `&mut Vec<T>` parameter pushes into the caller's vector (which
// moves when it grows), and walking `&v` gives elements `*x` reads.
fn fill(v: &mut Vec<i64>, n: i64) {
    for i in 0..n {
        v.push(i * i);
    }
}

fn fill_twice(v: &mut Vec<i64>) {
    fill(v, 3);
    fill(v, 3);
}

fn sum(v: &Vec<i64>) -> i64 {
    let mut s = 0;
    for x in v {
        s += *x;
    }
    s
}

fn mean(xs: &Vec<f64>) -> f64 {
    let mut total = 0.0;
    for x in xs {
        total += *x;
    }
    total / xs.len() as f64
}

fn main() {
    let mut w: Vec<i64> = Vec::new();
    fill(&mut w, 100);
    println!("{} {} {}", w.len(), w[99], sum(&w));
    fill_twice(&mut w);
    println!("{} {}", w.len(), sum(&w));
    let mut v = vec![10, 20];
    v.push(30);
    let mut t = 0;
    for x in &v {
        t += x;
    }
    println!("{} {}", v.len(), t);
    let mut readings = Vec::new();
    readings.push(1.5);
    readings.push(2.25);
    readings.push(4.0);
    println!("{} {}", readings[1], mean(&readings));
    let names = vec![String::from("ada"), String::from("grace")];
    for n in &names {
        println!("{} has {} letters", n, n.len());
    }
}
