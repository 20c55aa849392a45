// Placeholder options as Rust users write them: width, fill and alignment,
// zero padding, sign, precision, radix and debug forms, in all three macros.
fn fahrenheit(celsius: f64) -> f64 {
    celsius * 9.0 / 5.0 + 32.0
}

fn row(city: &str, celsius: f64) {
    println!("{:<8}|{:>6.1}|{:>6.1}", city, celsius, fahrenheit(celsius));
}

fn main() -> i64 {
    println!("{:<8}|{:>6}|{:>6}", "city", "C", "F");
    println!("{:-<8}+{:->6}+{:->6}", "", "", "");
    row("Oslo", -3.25);
    row("Cairo", 35.0);
    row("Lima", 18.75);
    let x: f64 = 2.5;
    let count = 42;
    let label = format!("x={} count={:>5} pi~{:.3}", x, count, 3.14159265);
    println!("{}", label);
    println!("[{:08.3}] [{:+.2}] [{:e<7}] [{:^7}] [{:5}] [{:<5}]", -1.5, 2.0, 1.5, "mid", true, 'c');
    println!("[{:05}] [{:+}] [{:#x}] [{:#010b}] [{:X}] [{:o}] [{:x}]", -42, 7, 255, 5, 3054, 8, -1);
    let narrow: i32 = -1;
    let byte: u8 = 255;
    println!("[{:x}] [{:#b}] [{:o}] [{:>4}]", narrow, byte, byte, narrow);
    println!("[{:.2}] [{:.1}] [{:.0}] [{:.0}] [{:.0}] [{:.3}]", 0.125, 0.25, 0.5, 1.5, 2.5, 1.0 / 3.0);
    println!("[{:.2}] [{:3.1}] [{:>4}]", "hello", "world", "toolong");
    println!("[{:é^7}] [{:>6}] [{:.2}] [{:<3}]", "ab", "héllo", "héllo", 'ß');
    println!("[{:?}] [{:?}] [{:?}] [{:?}] [{:?}]", 1.0, 0.1, 1e20, 1.5e-7, -0.0);
    println!("[{:?}] [{:?}] [{:?}]", "say \"hi\"\n", '\'', 12);
    let inf = 1.0 / 0.0;
    let nan = 0.0 / 0.0;
    println!("[{:>6}] [{:06}] [{:+}] [{:8.2}]", inf, -inf, nan, nan);
    let name = "kivo";
    let width = 3;
    println!("{name} has {width:>4} letters; {name:?}");
    print!("{:>4}", 1);
    print!("{:>4}\n", 22);
    let t = format!("{:>6.2}", x) + "|" + &x.to_string() + "|" + &count.to_string();
    println!("{}", t);
    let f: f64 = 0.1 + 0.2;
    println!("{} {}", f.to_string(), (1e21).to_string());
    0
}
