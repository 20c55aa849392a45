// A String variable grows in place as it is appended to (push, push_str,
// +=, write!), and every other place its text went keeps what it held: a
// clone, a struct field, vector elements, a map key, a copy handed to a
// function that pushes, a borrow turned into an owned string, a string moved
// into a vector before the variable starts again, swapped or taken out.
use std::collections::HashMap;
use std::fmt::Write;

struct Named {
    name: String,
    tags: Vec<String>,
}

fn shout(s: &mut String) {
    s.push_str("!!");
    s.push('?');
}

fn extended(mut s: String, n: usize) -> String {
    for _ in 0..n {
        s.push('+');
    }
    s
}

fn built(n: usize) -> String {
    let mut out = String::new();
    for i in 0..n {
        write!(out, "{},", i).unwrap();
    }
    out
}

fn owned(s: &str) -> String {
    s.to_string()
}

fn stash(s: &mut String, into: &mut Vec<String>) {
    into.push(owned(s));
}

trait Kept {
    fn kept(&self) -> String;
}

impl Kept for String {
    fn kept(&self) -> String {
        self.clone()
    }
}

fn first_word(s: &str) -> &str {
    s.split(' ').next().unwrap_or("")
}

fn main() {
    // A clone, a field, elements and a map key taken between pushes keep
    // the text they had.
    let mut s = String::from("ab");
    s.push('c');
    let copy = s.clone();
    let moved_copy = copy.clone();
    s.push_str("de");
    let item = Named { name: s.clone(), tags: vec![s.clone(), s.to_string()] };
    s += "fg";
    let mut seen: HashMap<String, usize> = HashMap::new();
    seen.insert(s.clone(), s.len());
    s.push('h');
    println!("{} {} {} {} {:?}", s, copy, moved_copy, item.name, item.tags);
    println!("{:?}", seen.get("abcdefg"));

    // Borrowed by a function that pushes, and moved into one that does.
    shout(&mut s);
    s.push('i');
    let longer = extended(s.clone(), 3);
    s.push('j');
    println!("{} {}", s, longer);

    // A text made in a function, then grown by its caller.
    let mut list = built(5);
    let kept = list.clone();
    list += "end";
    println!("{} {}", list, kept);

    // Pieces moved into a vector, the variable started again each time.
    let mut words: Vec<String> = Vec::new();
    let mut word = String::new();
    for c in "one two three".chars() {
        if c == ' ' {
            words.push(word);
            word = String::new();
        } else {
            word.push(c);
        }
    }
    words.push(word);
    let mut joined = String::new();
    for w in &words {
        if !joined.is_empty() {
            joined.push('-');
        }
        joined.push_str(w);
    }
    println!("{:?} {}", words, joined);

    // A borrow read through a function, then owned.
    let mut line = String::from("hello world");
    let head = first_word(&line).to_string();
    line.push_str(" again");
    let view = line.as_str().to_owned();
    line.push('!');
    println!("{} | {} | {}", head, view, line);

    // Shadowing, a loop that keeps a text per pass, and a text returned by a block.
    let mut rows: Vec<String> = Vec::new();
    for r in 0..3 {
        let mut row = String::new();
        for c in 0..3 {
            row.push(char::from(b'a' + (r * 3 + c) as u8));
        }
        rows.push(row.clone());
        row.push('.');
        rows.push(row);
    }
    let mut total = {
        let mut t = String::from("[");
        t.push_str(&rows.join(","));
        t
    };
    total.push(']');
    println!("{} {}", total, rows.len());

    // Swapped and taken out.
    let mut a = String::from("x");
    let mut b = String::from("y");
    a.push('1');
    b.push('2');
    std::mem::swap(&mut a, &mut b);
    a.push('3');
    let taken = std::mem::take(&mut b);
    b.push('4');
    println!("{} {} {}", a, b, taken);

    // Read through a `&mut` binding, a `&mut` argument and the program's
    // own methods on String, then grown again.
    let mut g = String::new();
    let mut held: Vec<String> = Vec::new();
    for _ in 0..3 {
        g.push('a');
        let through = &mut g;
        held.push(owned(through));
        g.push('b');
        stash(&mut g, &mut held);
        g.push('c');
        held.push(g.kept());
        g += "d";
    }
    println!("{:?} {}", held, g);

    // Compared, searched and measured between pushes.
    let mut n = String::new();
    while n.len() < 6 {
        n.push('z');
        if n == "zzz" || n.contains("zzzzz") {
            n.push('y');
        }
    }
    println!("{} {} {}", n, n.starts_with("zz"), n.find('y').unwrap_or(99));

    // Edited between pushes, and started empty with room.
    let mut e = String::with_capacity(4);
    e.push_str("abcdef");
    e.truncate(4);
    e.push('x');
    e.insert(0, '>');
    let last = e.pop();
    e.push_str("yz");
    let before_clear = e.clone();
    e.clear();
    e.push('q');
    println!("{} {:?} {}", e, last, before_clear);
}
