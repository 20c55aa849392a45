// A unit converter and temperature table: float formatting, the NaN rules
// of min and max, integer widths and parse errors printed for the user.
fn parse_reading(text: &str) -> Result<f64, String> {
    match text.trim().parse::<f64>() {
        Ok(v) => Ok(v),
        Err(e) => Err(format!("bad reading {:?}: {}", text, e)),
    }
}

fn main() {
    println!("{:>6} | {:>7} | {:>8}", "C", "F", "K");
    println!("{}", "-".repeat(27));
    let mut c = -40.0;
    while c <= 100.0 {
        let f = c * 9.0 / 5.0 + 32.0;
        println!("{:>6.1} | {:>7.2} | {:>8.2e}", c, f, c + 273.15);
        c += 35.0;
    }

    let readings = ["21.5", " 19 ", "n/a", "-3.25", "1e2"];
    let mut low = f64::NAN;
    let mut high = f64::NAN;
    for r in readings {
        match parse_reading(r) {
            Ok(v) => {
                low = low.min(v);
                high = high.max(v);
            }
            Err(msg) => println!("{}", msg),
        }
    }
    println!("low={} high={} span={:+.2}", low, high, high - low);
    let nan = f64::NAN;
    println!("{} {} {} {}", 1.0f64.min(nan), 1.0f64.max(nan), nan.min(2.0), nan.max(nan).is_nan());
    println!("{} {} {}", 3.5f64.min(-1.0), 3.5f64.max(-1.0), (-0.5f64).max(0.25));
    for x in [1.0, f64::INFINITY, -f64::INFINITY, f64::NAN, 0.0] {
        print!("{}:{}/{} ", x, x.is_finite(), x.is_infinite());
    }
    println!();

    let bytes: u8 = 250;
    println!("{} {:?} {} {}", bytes.wrapping_add(10), bytes.checked_add(10), bytes.saturating_add(10), -1i32 as u8);
    let kib = 1u64 << 10;
    for size in [512u64, 2048, 5 * kib * kib, u64::MAX] {
        let as_f = size as f64;
        if size < kib {
            println!("{:>22} B", size);
        } else if size < kib * kib {
            println!("{:>20.1} KiB", as_f / kib as f64);
        } else {
            println!("{:>20.3e} MiB", as_f / (kib * kib) as f64);
        }
    }
    println!("{} {} {}", -7 / 2, -7 % 2, (-7i32).rem_euclid(2));
    println!("{} {} {}", (1e300 * 10.0) as i64, f64::NAN as i32, -1e20 as i32);
}
