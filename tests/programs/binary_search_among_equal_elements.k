// Among equal elements a binary search answers the index Rust's walk ends
// on; an absent value answers where it would be inserted.
#[derive(Debug, Clone, Copy)]
struct Event {
    at: u32,
    code: char,
}

fn main() {
    let times = vec![1, 3, 3, 3, 5, 8, 8];
    for t in [0, 1, 3, 4, 5, 8, 9] {
        print!("{:?} ", times.binary_search(&t));
    }
    println!();

    let events = vec![
        Event { at: 10, code: 'a' },
        Event { at: 20, code: 'b' },
        Event { at: 20, code: 'c' },
        Event { at: 40, code: 'd' },
    ];
    match events.binary_search_by_key(&20, |e| e.at) {
        Ok(i) => println!("found {} at {}", events[i].code, i),
        Err(i) => println!("insert at {}", i),
    }
    println!("{:?}", events.binary_search_by(|e| e.at.cmp(&30)));

    let words = ["ant", "bee", "bee", "cat", "cat", "cat"];
    println!("{:?} {:?} {:?}", words.binary_search(&"cat"), words.binary_search(&"bee"), words.binary_search(&"ape"));
    let empty: Vec<u8> = Vec::new();
    println!("{:?}", empty.binary_search(&4));
}
