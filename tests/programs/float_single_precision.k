// f32 values are doubles rounded to single precision: literals, fields,
// parameters and results declared f32 round, each operation rounds, `{}`
// shows the shortest text that reads back as the same f32, and `as f64`
// shows what the f32 really holds.
const GAIN: f32 = 1.1;
const TRIPLE_GAIN: f32 = GAIN * 3.0;

struct Pixel {
    r: f32,
    g: f32,
    alpha: f64,
}

impl Pixel {
    fn brightness(&self) -> f32 {
        self.r * 0.3 + self.g * 0.6
    }

    fn dimmed(&self, factor: f32) -> f64 {
        factor as f64
    }
}

fn third() -> f32 {
    1.0 / 3.0
}

fn scale(x: f32, by: f32) -> f32 {
    x * by
}

fn main() -> i64 {
    let f: f32 = 1.1;
    println!("{} {} {:?}", f, f as f64, f);
    let g = f * 3.0;
    println!("{} {}", g, g as f64);
    let sum: f32 = 0.1 + 0.2;
    println!("{} {} {}", sum, sum == 0.3, sum as f64);
    let p = Pixel { r: 0.7, g: 0.2, alpha: 0.7 };
    println!("{} {} {} {}", p.r, p.r as f64, p.alpha, p.brightness());
    println!("{}", p.dimmed(0.1));
    let t = third();
    println!("{} {} {:.3} {:>12}", t, t as f64, t, t);
    println!("{} {}", scale(1.1, 2.0), scale(f, f) as f64);
    let wide: f64 = 1.1;
    println!("{} {}", wide as f32, (wide as f32) as f64);
    println!("{} {}", 16777217 as f32, 16777217 as f64);
    println!("{} {}", format!("{}", t), t.to_string());
    println!("{} {} {}", GAIN as f64, TRIPLE_GAIN, TRIPLE_GAIN as f64);
    let weights: [f32; 2] = [0.1, -2.5];
    println!("{} {} {} {}", weights[0], weights[0] as f64, weights[1] as f64, weights[0] + weights[1]);
    0
}
