// A tiny word reader over byte offsets, and `split_at` of text.
struct Reader<'a> { src: &'a str, pos: usize }

impl<'a> Reader<'a> {
    fn peek(&self) -> Option<char> { self.src[self.pos..].chars().next() }
    fn bump(&mut self) -> Option<char> { let c = self.peek()?; self.pos += c.len_utf8(); Some(c) }
    fn word(&mut self) -> Option<&'a str> {
        while self.peek().map_or(false, |c| c.is_whitespace()) { self.bump(); }
        let start = self.pos;
        while let Some(c) = self.peek() { if c.is_whitespace() { break; } self.bump(); }
        if start == self.pos { None } else { Some(&self.src[start..self.pos]) }
    }
}

fn main() {
    let mut r = Reader { src: "  héllo wörld\tfun ", pos: 0 };
    let mut words = Vec::new();
    while let Some(w) = r.word() { words.push(w); }
    println!("{:?} pos={}", words, r.pos);

    let s = String::from("abcdef");
    let (l, rest) = s.split_at(2);
    println!("{} {} {}", l, rest, l.len() + rest.len());
    let (head, tail) = "héllo".split_at(3);
    println!("[{}] [{}]", head, tail);
    let (none, all) = "xyz".split_at(0);
    println!("[{}] [{}]", none, all);
    let code = "AB12345";
    let (letters, digits) = code.split_at(code.find(|c: char| c.is_ascii_digit()).unwrap_or(code.len()));
    let number: u32 = digits.parse().unwrap();
    println!("{} {}", letters, number * 2);
}
