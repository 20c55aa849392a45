// Each of these would run to a wrong value; the type check's findings stop
// the compile in every mode, and every one is shown.
fn float_bound() -> i64 {
    let mut n = 0;
    for k in 1..1.5 { n += k; }
    n
}

fn flag_as_number(on: bool) -> i64 { let base: i64 = 5; base + on }

fn count(n: i64) -> i64 { n * 2 }

fn text_as_number() -> i64 { count("five") }

fn short_pattern() -> i64 { let t = (1, 2, 3); let (a, b) = t; a + b }

fn main() -> i64 { float_bound() + flag_as_number(true) + text_as_number() + short_pattern() }
