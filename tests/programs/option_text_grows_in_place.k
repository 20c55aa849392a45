// Text and vectors kept in an option grow through `as_mut().unwrap()` (and
// `.expect(..)`) or a `ref mut` binding: the option itself holds the grown
// value afterwards.
struct Log { title: Option<String>, lines: Vec<Option<String>>, tags: Option<Vec<&'static str>> }

fn annotate(log: &mut Log, note: &str) {
    log.title.as_mut().unwrap().push_str(note);
    for i in 0..log.lines.len() { if let Some(line) = log.lines[i].as_mut() { line.push('.'); } }
}

fn main() {
    let mut log = Log { title: Some(String::from("build")), lines: vec![Some("start".into()), None], tags: Some(vec![]) };
    annotate(&mut log, " #7");
    log.lines[0].as_mut().expect("first line").push_str(" ok");
    log.tags.as_mut().unwrap().push("ci");
    *log.lines[1].get_or_insert_with(String::new) = String::from("late");
    println!("{:?} {:?} {:?}", log.title, log.lines, log.tags);
    let mut name = Some(String::from("ab"));
    name.as_mut().unwrap().push('c');
    *name.as_mut().unwrap() += "d";
    if let Some(n) = name.as_mut() { n.push('e'); }
    println!("{:?} {}", name, name.as_ref().map_or(0, |n| n.len()));
    *name.as_mut().unwrap() = String::from("reset");
    if let Some(ref mut n) = name { n.push_str("!"); }
    match log.tags { Some(ref mut t) => t.push("done"), None => {} }
    println!("{:?} {:?}", name, log.tags);
}
