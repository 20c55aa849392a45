// Match arms written as a bare jump: `=> continue,`, `=> break,`,
// `=> return v,` and `break value` out of a `loop`.
fn classify(xs: &[i64]) -> i64 {
    let mut total = 0;
    for &x in xs {
        match x {
            0 => continue,
            n if n < 0 => return -1,
            100 => break,
            n => total += n,
        }
    }
    total
}

fn first_even_square(xs: &[Option<i64>]) -> i64 {
    let mut i = 0;
    loop {
        let v = match xs[i] {
            Some(v) => v,
            None => { i += 1; continue; }
        };
        i += 1;
        match v % 2 {
            0 => break v * v,
            _ => continue,
        }
    }
}

fn main() {
    println!("{} {} {}", classify(&[1, 0, 2, 100, 5]), classify(&[3, -1, 4]), classify(&[7, 8]));
    println!("{}", first_even_square(&[None, Some(3), None, Some(6), Some(8)]));
    let mut n = 0;
    let found = loop {
        n += 1;
        match n { 5 => break n * 10, _ => continue }
    };
    println!("{}", found);
}
