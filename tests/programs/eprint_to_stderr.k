// eprint! and eprintln! write to standard error, formatted as print! is;
// standard output gets only what println! writes.
fn main() {
    println!("to stdout");
    eprintln!("to stderr {}", 1);
    eprint!("no newline {:?}", Some(2));
    eprintln!();
    let n = 3;
    eprintln!("{n:>4}|");
    println!("done");
}
