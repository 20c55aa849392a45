// The ASCII tests and case changes of a character answer for ASCII alone:
// 'é' is a letter but no ASCII letter, and keeps its case.
fn shout(s: &str) -> String {
    s.chars().map(|c| c.to_ascii_uppercase()).collect()
}

fn identifier_like(s: &str) -> bool {
    for (i, c) in s.char_indices() {
        let fits = if i == 0 { c.is_ascii_alphabetic() || c == '_' } else { c.is_ascii_alphanumeric() || c == '_' };
        if !fits {
            return false;
        }
    }
    !s.is_empty()
}

fn main() {
    println!("{}", shout("Hé, Wörld! 12"));
    let low: String = "ÀBÇd".chars().map(|c| c.to_ascii_lowercase()).collect();
    println!("{}", low);
    for c in ['a', 'é', 'Z', 'Ö', '7', ' ', '\t', '\u{b}'] {
        println!("{:?}: ascii {} {} {} {} {} | unicode {} {} {} {}", c, c.is_ascii_alphabetic(),
                 c.is_ascii_alphanumeric(), c.is_ascii_uppercase(), c.is_ascii_lowercase(),
                 c.is_ascii_whitespace(), c.is_alphabetic(), c.is_alphanumeric(), c.is_uppercase(),
                 c.is_whitespace());
    }
    for name in ["count", "_tmp2", "café", "2fast", "x_y"] {
        println!("{} {}", name, identifier_like(name));
    }
    let b: u8 = b'q';
    println!("{} {} {}", b.to_ascii_uppercase(), b.is_ascii_lowercase(), (b.to_ascii_uppercase() as char));
}
