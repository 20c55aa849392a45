// f32 readings parsed, gathered and totalled the way a sensor log would be:
// every f32 holds a single-precision value, so `as f64` shows the f32's
// exact value and sums agree with Rust's step-by-step f32 arithmetic.
struct Sensor {
    name: String,
    offset: f32,
}

fn calibrate(raw: f32, s: &Sensor) -> f32 {
    raw + s.offset
}

fn main() {
    let log = "0.1 0.2 0.7\n1.1 x 3.3";
    let mut readings: Vec<f32> = Vec::new();
    for line in log.lines() {
        for word in line.split_whitespace() {
            match word.parse::<f32>() {
                Ok(v) => readings.push(v),
                Err(e) => println!("skip {:?}: {}", word, e),
            }
        }
    }
    println!("{:?}", readings);
    println!("first as f64: {}", readings[0] as f64);
    let total: f32 = readings.iter().sum();
    let product = readings.iter().product::<f32>();
    println!("total {} ({}) product {}", total, total as f64, product as f64);

    let mixed = [1.1f32, 2.2, 3.3];
    let squares: Vec<f32> = mixed.iter().map(|x| x * x).collect();
    println!("{:?} {}", squares, squares[2] as f64);
    let weights = vec![0.25f32, 0.1];
    println!("{}", weights[1] as f64);

    let pair: (f32, f32) = (0.1, 0.2);
    let maybe: Option<f32> = Some(0.3);
    println!("{} {} {}", pair.1 as f64, (pair.0 + pair.1) as f64, maybe.unwrap() as f64);

    let mut extra: Vec<f32> = Vec::new();
    extra.push(0.1);
    extra.push(0.2);
    println!("{}", extra.iter().sum::<f32>() as f64);

    let s = Sensor { name: "t1".to_string(), offset: -0.5 };
    let mut level: f32 = 1.0;
    level = 0.1;
    let mut cal = Sensor { name: s.name.clone(), offset: 0.0 };
    cal.offset = 0.1;
    println!("{} {} {}", level as f64, cal.offset as f64, calibrate(level, &cal) as f64);
    println!("{} {}", s.name, calibrate(2.0, &s));

    for x in [0.5f32, 2.0] {
        let bounded = if x > 1.0 { 0.1 } else { x };
        let label = match x as i32 { 0 => 0.7, _ => x * 1.5 };
        println!("{} {} {}", bounded as f64, label as f64, x.max(0.7) as f64);
    }
    println!("{}", level.clamp(0.3, 0.9) as f64);
}
