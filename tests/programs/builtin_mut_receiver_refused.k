trait Bang {
    fn bang(&mut self);
}

impl Bang for String {
    fn bang(&mut self) { self.push('!') }
}

impl Bang for i64 {
    fn bang(&mut self) { *self += 1 }
}

fn main() {
    let mut s = String::from("a");
    s.bang();
    let mut n: i64 = 4;
    n.bang();
    println!("{} {}", s, n);
}
