// A line editor's buffer: characters go in and out at byte positions.
fn backspace(line: &mut String, times: usize) -> String {
    let mut removed = String::new();
    for _ in 0..times {
        match line.pop() {
            Some(c) => removed.insert(0, c),
            None => break,
        }
    }
    removed
}

fn main() {
    let mut line = String::from("héllo");
    line.insert(0, '¡');
    line.insert_str(3, "--");
    println!("{} ({} bytes)", line, line.len());

    let last = line.pop();
    println!("{:?} {}", last, line);
    let first = line.remove(0);
    println!("{} {}", first, line);
    let dash = line.remove(1);
    println!("{} {}", dash, line);

    line.truncate(4);
    println!("{}", line);
    line.truncate(40);
    println!("{}", line);

    let gone = backspace(&mut line, 2);
    println!("[{}] [{}]", line, gone);
    println!("[{}] [{}]", backspace(&mut line, 9), line);

    let mut empty = String::new();
    println!("{:?}", empty.pop());
    let mut word = String::from("stressed");
    let mut reversed = String::new();
    while let Some(c) = word.pop() {
        reversed.push(c);
    }
    println!("{} {:?}", reversed, word);

    // An exact cube has an exact cube root in every mode.
    println!("{} {} {} {}", 27.0f64.cbrt(), (-64.0f64).cbrt(), 0.125f64.cbrt(), 123456.789f64.cbrt());
}
