fn main() {
    for c in 'a'..='d' {
        print!("{} ", c);
    }
    println!();
    let mut n = 0;
    for c in 'x'..'z' {
        if c.is_alphabetic() { n += 1; }
        print!("{}{} ", c, c as u32);
    }
    println!("{}", n);
    let mut s = String::new();
    for c in 'A'..='E' { s.push(c); }
    println!("{}", s);
}
