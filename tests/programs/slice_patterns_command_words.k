fn run(line: &str, stack: &mut Vec<i64>) {
    let words: Vec<&str> = line.split_whitespace().collect();
    match words.as_slice() {
        ["push", n] => {
            let value: i64 = n.parse().unwrap();
            stack.push(value);
            println!("pushed {}", value);
        }
        ["pop"] => match stack.pop() {
            Some(v) => println!("popped {}", v),
            None => println!("stack empty"),
        },
        ["add", a, b] => {
            let a: i64 = a.parse().unwrap();
            let b: i64 = b.parse().unwrap();
            println!("sum {}", a + b);
        }
        [] => println!("blank line"),
        [cmd, ..] => println!("unknown command {} with {} args", cmd, words.len() - 1),
    }
}

fn main() {
    let mut stack = Vec::new();
    let lines = vec!["push 3", "push 4", "pop", "", "add 2 40", "jump a b", "pop", "pop"];
    for line in lines.iter() {
        run(line, &mut stack);
    }
    let names: Vec<String> = vec![String::from("ann"), String::from("bob")];
    match names.as_slice() {
        [a, b] if a == "ann" => println!("ann and {}", b),
        _ => println!("someone else"),
    }
    match names.as_slice() {
        ["bob", ..] => println!("bob first"),
        [_, "bob"] => println!("bob second"),
        _ => println!("no bob"),
    }
}
