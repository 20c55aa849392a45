struct Letters<'a> {
    inner: std::str::Chars<'a>,
}

impl<'a> Iterator for Letters<'a> {
    type Item = char;
    fn next(&mut self) -> Option<char> {
        loop {
            let c = self.inner.next()?;
            if c.is_alphabetic() {
                return Some(c);
            }
        }
    }
}

fn main() {
    let l = Letters { inner: "a1b2c".chars() };
    let s: String = l.collect();
    println!("{}", s);
}
