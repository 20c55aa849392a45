// A `&mut String` or `&mut Vec<T>` given back by a function or kept in a
// struct's field would hold the text or vector as it was: appending makes
// new text and pushing may move a vector, and neither change would reach
// the place borrowed. Both are refused.
struct Report {
    title: String,
    lines: Vec<String>,
}

impl Report {
    fn title_mut(&mut self) -> &mut String {
        &mut self.title
    }
    fn last_line(&mut self) -> Option<&mut String> {
        self.lines.last_mut()
    }
    fn lines_mut(&mut self) -> &mut Vec<String> {
        &mut self.lines
    }
}

struct Writer<'a> {
    out: &'a mut String,
    count: usize,
}

fn main() {
    let mut r = Report { title: "log".to_string(), lines: vec![] };
    r.title_mut().push_str(" of today");
    for i in 0..20 {
        r.lines_mut().push(format!("line {}", i));
    }
    if let Some(l) = r.last_line() {
        l.push('!');
    }
    let mut text = String::new();
    let mut w = Writer { out: &mut text, count: 0 };
    w.out.push_str("x");
    w.count += 1;
    let count = w.count;
    println!("{} {} {:?} {} {}", r.title, r.lines.len(), r.lines.last(), text, count);
}
