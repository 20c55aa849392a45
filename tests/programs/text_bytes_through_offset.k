fn kind(b: i64) -> i64 {
    if b >= 48 && b <= 57 {
        1
    } else if (b >= 97 && b <= 122) || (b >= 65 && b <= 90) || b == 95 {
        2
    } else if b == 32 {
        0
    } else {
        3
    }
}

// Splits `s` (of `n` bytes) into words, numbers and symbols, reading its
// bytes through `offset` as a hand-written scanner does.
fn tokenize(s: &str, n: i64) -> i64 {
    let mut i = 0;
    let mut tokens = 0;
    while i < n {
        let b = unsafe { *s.offset(i) };
        let k = kind(b);
        if k == 0 {
            i += 1;
        } else if k == 3 {
            println!("symbol {}", b);
            tokens += 1;
            i += 1;
        } else {
            let start = i;
            let mut value = 0;
            while i < n && kind(unsafe { *s.offset(i) }) == k {
                value = value * 10 + unsafe { *s.offset(i) } - 48;
                i += 1;
            }
            if k == 1 {
                println!("number {}", value);
            } else {
                println!("word of {} bytes from {}", i - start, start);
            }
            tokens += 1;
        }
    }
    tokens
}

fn main() {
    let source = "let x1 = 42 + y;";
    println!("{} tokens", tokenize(source, 16));
    let wide = "é";
    println!("{} {}", unsafe { *wide.offset(0) }, unsafe { *wide.offset(1) });
}
