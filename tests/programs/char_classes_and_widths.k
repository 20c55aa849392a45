// A tokenizer's view of characters: classes, digit values and UTF-8 widths.
fn classify(c: char) -> &'static str {
    if c.is_ascii_digit() {
        "digit"
    } else if c.is_ascii_hexdigit() {
        "hex"
    } else if c.is_ascii_punctuation() {
        "punct"
    } else if c.is_ascii_control() {
        "control"
    } else if !c.is_ascii() {
        "wide"
    } else {
        "other"
    }
}

fn main() {
    for c in ['7', 'b', 'G', '!', '~', '\t', 'é', ' ', '€'] {
        println!("{:?} {:<7} graphic={} utf8={}", c, classify(c), c.is_ascii_graphic(), c.len_utf8());
    }
    let digits: Vec<bool> = ['7', 'f', 'F', 'z'].iter().map(|c| c.is_digit(16)).collect();
    println!("{:?} {} {}", digits, '9'.is_digit(8), '7'.is_digit(8));
    let text = "a€b";
    let bytes: usize = text.chars().map(|c| c.len_utf8()).sum();
    println!("{} {}", bytes, text.len());
    let b = b'}';
    println!("{} {} {}", b.is_ascii_punctuation(), b'F'.is_ascii_hexdigit(), 200u8.is_ascii());
}
