// A tokenizer over a peekable iterator of characters, `next_if` for runs of
// digits; `unzip` and `scan` over chains.
use std::iter::Peekable;
use std::str::Chars;

fn number(chars: &mut Peekable<Chars>, first: char) -> i64 {
    let mut value = first.to_digit(10).unwrap() as i64;
    while let Some(d) = chars.next_if(|c| c.is_ascii_digit()) {
        value = value * 10 + d.to_digit(10).unwrap() as i64;
    }
    value
}

fn tokens(text: &str) -> Vec<String> {
    let mut out = Vec::new();
    let mut chars = text.chars().peekable();
    while let Some(c) = chars.next() {
        if c.is_ascii_digit() {
            out.push(format!("num({})", number(&mut chars, c)));
        } else if c == '*' && chars.next_if_eq(&'*').is_some() {
            out.push("pow".to_string());
        } else if c != ' ' {
            let mut spaced = true;
            if let Some(&n) = chars.peek() {
                spaced = n == ' ';
            }
            out.push(format!("op({}{})", c, if spaced { "_" } else { "" }));
        }
    }
    out
}

fn main() {
    println!("{}", tokens("12+3 ** 45*6 - 7!").join(" "));
    let v = vec![1, 1, 2, 2, 2, 3, 1];
    let mut it = v.iter().peekable();
    let mut runs = Vec::new();
    while let Some(&x) = it.next() {
        let mut n = 1;
        while it.next_if_eq(&&x).is_some() {
            n += 1;
        }
        runs.push((x, n));
    }
    println!("{:?}", runs);
    let (values, counts): (Vec<i32>, Vec<i32>) = runs.iter().cloned().unzip();
    println!("{:?} {:?}", values, counts);
    let totals: Vec<i32> = counts.iter().scan(0, |acc, &n| {
        *acc += n;
        Some(*acc)
    }).collect();
    println!("{:?}", totals);
    let until: Vec<i32> = v.iter().scan(0, |sum, &x| {
        *sum += x;
        if *sum > 6 { None } else { Some(*sum * 10) }
    }).collect();
    println!("{:?}", until);
}
