// Elements walked with `iter_mut` and `&mut v[i]` handed to a function
// taking `&mut String` change in the vector; so do elements given a new
// text or enum value through the loop's reference.
#[derive(Debug, Clone, Copy, PartialEq)]
enum Slot { Free, Taken(u32) }

fn shout(s: &mut String) { s.push_str("!"); }

fn tag(label: &mut String, n: usize) {
    label.push('#');
    label.push_str(&n.to_string());
}

fn main() {
    let mut words = vec!["hi".to_string(), "yo".to_string()];
    for w in words.iter_mut() { shout(w); }
    shout(&mut words[0]);
    for (i, w) in words.iter_mut().enumerate() { tag(w, i); }
    println!("{:?}", words);

    let mut names = vec!["ann".to_string(), "bo".to_string()];
    for s in names.iter_mut() { *s = s.to_uppercase(); s.push('x'); }
    for s in &mut names { s.push_str("y"); }
    println!("{:?}", names);

    let mut slots = vec![Slot::Free, Slot::Taken(2), Slot::Free];
    let mut next = 10;
    for s in slots.iter_mut() {
        if *s == Slot::Free { *s = Slot::Taken(next); next += 1; }
    }
    println!("{:?}", slots);
}
