use std::collections::HashMap;

fn caesar(text: &str, shift: i32) -> String {
    text.chars()
        .map(|c| {
            if c.is_ascii_lowercase() {
                (((c as u8 - b'a') as i32 + shift).rem_euclid(26) as u8 + b'a') as char
            } else if c.is_ascii_uppercase() {
                (((c as u8 - b'A') as i32 + shift).rem_euclid(26) as u8 + b'A') as char
            } else {
                c
            }
        })
        .collect()
}

fn vigenere(text: &str, key: &str, decrypt: bool) -> String {
    let key: Vec<u8> = key.bytes().map(|b| b.to_ascii_lowercase() - b'a').collect();
    let mut out = String::with_capacity(text.len());
    let mut ki = 0;
    for c in text.chars() {
        if c.is_ascii_alphabetic() {
            let base = if c.is_ascii_uppercase() { b'A' } else { b'a' };
            let k = key[ki % key.len()] as i32;
            let k = if decrypt { -k } else { k };
            let v = ((c as u8 - base) as i32 + k).rem_euclid(26) as u8;
            out.push((base + v) as char);
            ki += 1;
        } else {
            out.push(c);
        }
    }
    out
}

fn rle_encode(s: &str) -> String {
    let mut out = String::new();
    let mut chars = s.chars().peekable();
    while let Some(c) = chars.next() {
        let mut n = 1;
        while chars.peek() == Some(&c) {
            chars.next();
            n += 1;
        }
        if n > 1 {
            out.push_str(&n.to_string());
        }
        out.push(c);
    }
    out
}

fn rle_decode(s: &str) -> Result<String, String> {
    let mut out = String::new();
    let mut count = String::new();
    for (i, c) in s.char_indices() {
        if c.is_ascii_digit() {
            count.push(c);
        } else {
            let n: usize = if count.is_empty() {
                1
            } else {
                count.parse().map_err(|e| format!("bad count at {}: {:?}", i, e))?
            };
            for _ in 0..n {
                out.push(c);
            }
            count.clear();
        }
    }
    if !count.is_empty() {
        return Err(format!("dangling count {}", count));
    }
    Ok(out)
}

fn letter_freq(s: &str) -> Vec<(char, usize)> {
    let mut m: HashMap<char, usize> = HashMap::new();
    for c in s.chars().filter(|c| c.is_alphabetic()) {
        *m.entry(c.to_ascii_lowercase()).or_default() += 1;
    }
    let mut v: Vec<(char, usize)> = m.into_iter().collect();
    v.sort_by(|a, b| b.1.cmp(&a.1).then(a.0.cmp(&b.0)));
    v
}

fn main() {
    let msg = "Attack at Dawn, Zebra!";
    let enc = caesar(msg, 3);
    println!("{}", enc);
    println!("{}", caesar(&enc, -3));
    println!("{}", caesar(msg, 29) == enc);
    let v = vigenere("Attack at dawn", "LEMON", false);
    println!("{}", v);
    println!("{}", vigenere(&v, "lemon", true));

    for s in ["WWWWWWWWWWWWBWWWWWWWWWWWWBBBWWWWWWWWWWWWWWWWWWWWWWWWBWWWWWWWWWWWWWW", "abc", "", "aabbbcccc"] {
        let e = rle_encode(s);
        let d = rle_decode(&e).unwrap();
        println!("{:?} -> {:?} ok={}", if s.len() > 10 { &s[..10] } else { s }, e, d == s);
    }
    match rle_decode("3a12") {
        Ok(s) => println!("decoded {}", s),
        Err(e) => println!("error: {}", e),
    }
    let top: Vec<String> = letter_freq(msg).iter().take(4).map(|(c, n)| format!("{}={}", c, n)).collect();
    println!("{}", top.join(" "));
    let bytes = msg.as_bytes();
    let upper = bytes.iter().filter(|b| b.is_ascii_uppercase()).count();
    println!("upper={} first={} last={}", upper, bytes[0], bytes[bytes.len() - 1] as char);
    let rot13: String = msg.bytes().map(|b| match b {
        b'a'..=b'z' => ((b - b'a' + 13) % 26 + b'a') as char,
        b'A'..=b'Z' => ((b - b'A' + 13) % 26 + b'A') as char,
        _ => b as char,
    }).collect();
    println!("{rot13}");
}
