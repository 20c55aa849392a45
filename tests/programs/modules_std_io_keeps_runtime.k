// Using std (alone or through a two-part path) keeps the functions the
// runtime supplies: print still prints and malloc still allocates.
use std::io;
use std::fmt;

fn main() -> i64 {
    print(5);
    println("");
    println("text");
    let block = malloc(16);
    if block != 0 { println("allocated"); }
    free(block);
    println!("done {}", 1);
    0
}
