struct Buffer { start: i64, len: i64 }

impl Buffer {
    fn offset(&self, k: i64) -> i64 {
        self.start * 100 + k
    }
}

fn end(v: i64) -> i64 { v * 10 }
fn copy(x: i64) -> i64 { x + 1000 }
fn advance(a: i64, b: i64) -> i64 { a * b }
fn source(p: i64) -> i64 { p - 1 }
fn begin(v: i64) -> i64 { v + 7 }

fn main() -> i64 {
    println(end(4));
    println(copy(5));
    println(advance(6, 7));
    println(source(9));
    println(begin(1));
    let b = Buffer { start: 3, len: 2 };
    println(b.offset(5));
    println(b.len);
    0
}
