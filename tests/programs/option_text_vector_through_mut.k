// Text and vectors held in an Option change through `as_mut()` or `&mut`
// even when they grow past their first block; a `vec![]` takes the type
// of what is pushed into it.
#[derive(Debug, Default)]
struct Draft {
    title: Option<String>,
    lines: Option<Vec<String>>,
}

impl Draft {
    fn add(&mut self, line: &str) {
        match self.lines.as_mut() {
            Some(lines) => lines.push(line.to_string()),
            None => self.lines = Some(vec![line.to_string()]),
        }
    }
    fn retitle(&mut self, suffix: &str) {
        if let Some(t) = &mut self.title {
            t.push_str(suffix);
        }
    }
}

fn main() {
    let mut d = Draft { title: Some("notes".to_string()), ..Default::default() };
    for k in 0..40 {
        d.add(&format!("line {}", k));
    }
    d.retitle(" (draft)");
    d.retitle("!");
    let count = d.lines.as_ref().map_or(0, |l| l.len());
    println!("{:?} {} {:?}", d.title, count, d.lines.as_ref().and_then(|l| l.last()));

    let mut slots: Vec<Option<String>> = vec![Some("a".into()), None, Some("c".into())];
    if let Some(s) = slots[2].as_mut() {
        s.push('!');
        s.insert(0, '<');
    }
    if let Some(s) = &mut slots[0] {
        *s = s.to_uppercase();
    }
    println!("{:?}", slots);

    let mut totals: Option<Vec<u64>> = Some(Vec::new());
    while let Some(v) = totals.as_mut() {
        v.push(v.len() as u64 * 3);
        if v.len() == 25 {
            break;
        }
    }
    println!("{:?}", totals.map(|v| (v.len(), v.iter().sum::<u64>())));

    let mut words = vec![];
    for w in "the quick brown fox".split(' ') {
        words.push(w.to_uppercase());
    }
    let mut seen = vec![];
    seen.push(format!("{}-{}", words[0], words.len()));
    println!("{} {:?}", words.join(" "), seen);
}
