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

struct Evens {
    inner: std::vec::IntoIter<i32>,
}

impl Iterator for Evens {
    type Item = i32;
    fn next(&mut self) -> Option<i32> {
        while let Some(v) = self.inner.next() {
            if v % 2 == 0 {
                return Some(v);
            }
        }
        None
    }
}

struct Words<'a> {
    parts: std::str::SplitWhitespace<'a>,
    seen: usize,
}

impl<'a> Words<'a> {
    fn new(text: &'a str) -> Self {
        Words { parts: text.split_whitespace(), seen: 0 }
    }
}

impl<'a> Iterator for Words<'a> {
    type Item = String;
    fn next(&mut self) -> Option<String> {
        let w = self.parts.next()?;
        self.seen += 1;
        Some(format!("{}:{}", self.seen, w.to_uppercase()))
    }
}

struct Tens {
    inner: std::vec::IntoIter<i64>,
}

impl Iterator for Tens {
    type Item = i64;
    fn next(&mut self) -> Option<i64> {
        let v = self.inner.next()?;
        Some(v * 10)
    }
}

fn main() {
    let l = Letters { inner: "a1b2c".chars() };
    let s: String = l.collect();
    println!("{}", s);
    let e = Evens { inner: vec![1, 2, 3, 4, 6].into_iter() };
    let got: Vec<i32> = e.collect();
    println!("{:?}", got);
    for w in Words::new("red green  blue") {
        println!("{}", w);
    }
    let mut tens = Tens { inner: vec![0, 1, 2, 3].into_iter() };
    println!("{:?}", tens.next());
    let rest: Vec<i64> = tens.collect();
    println!("{:?}", rest);
}
