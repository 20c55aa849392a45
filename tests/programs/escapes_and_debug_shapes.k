// Escapes in string, char and byte literals, and the shapes `{:?}` gives
// tuple structs, tuples of one and options of options.
#[derive(Debug)]
struct Meters(f64);

#[derive(Debug)]
struct Span(usize, usize, String);

#[derive(Debug)]
struct Reading { sensor: Meters, at: (u32,) }

fn lookup(table: &Vec<(String, Option<i32>)>, key: &str) -> Option<Option<i32>> {
    for (k, v) in table {
        if k == key {
            return Some(*v);
        }
    }
    None
}

fn main() {
    // Escapes: each is one character.
    let text = "tab\there \"quoted\" \x41\x7e \u{e9}\u{1F600}";
    println!("{}", text);
    println!("{:?}", text);
    println!("{} {}", text.len(), text.chars().count());
    let nul = '\0';
    let bell = '\x07';
    println!("{:?} {} {:?} {}", nul, nul as u32, bell, bell as u8);
    println!("{:?} {}", '\u{394}', '\u{394}' as u32);
    let bytes = b"\xff\x00A\n";
    println!("{:?} {}", bytes, b'\x7f');
    // Invisible, control and combining characters read as code points.
    println!("{:?}", "zero\u{200b}width|e\u{301}|soft\u{ad}|\u{85}|\u{feff}|no\u{a0}break");
    println!("{:?} {:?}", '\u{301}', vec!["a\u{200d}b"]);
    let joined = "one \
                  two";
    println!("{}", joined);

    // Tuple structs show their fields by place.
    println!("{:?}", Meters(2.5));
    println!("{:?}", Span(3, 7, "word".to_string()));
    println!("{:#?}", Span(0, 1, "a\"b".to_string()));
    let r = Reading { sensor: Meters(0.5), at: (12,) };
    println!("{:?}", r);

    // A tuple of one keeps its comma; parentheses alone are the value.
    let single: (i32,) = (5,);
    let plain = (5);
    println!("{:?} {} {}", single, single.0, plain);

    // Options of options.
    let table = vec![("a".to_string(), Some(1)), ("b".to_string(), None)];
    println!("{:?} {:?} {:?}", lookup(&table, "a"), lookup(&table, "b"), lookup(&table, "z"));
    println!("{:?} {:?}", Some(None::<i32>), None::<i32>);
    println!("{:?}", None);
}
