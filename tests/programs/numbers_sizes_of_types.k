// `size_of` and `align_of` give the bytes of a value's layout: fields
// largest alignment first, padded at the end to the alignment.
use std::mem;

struct Rgb {
    r: u8,
    g: u8,
    b: u8,
}

struct Header {
    flag: bool,
    count: u32,
    offset: u64,
    kind: u16,
}

enum Direction {
    North,
    East,
    South,
    West,
}

enum Code {
    Low = -1,
    High = 1000,
}

fn bytes_for<T>(n: usize) -> usize {
    n * mem::size_of::<T>()
}

fn main() {
    let rows = [
        ("u8", mem::size_of::<u8>(), mem::align_of::<u8>()),
        ("i16", mem::size_of::<i16>(), mem::align_of::<i16>()),
        ("u32", mem::size_of::<u32>(), mem::align_of::<u32>()),
        ("f64", mem::size_of::<f64>(), mem::align_of::<f64>()),
        ("usize", mem::size_of::<usize>(), mem::align_of::<usize>()),
        ("bool", std::mem::size_of::<bool>(), std::mem::align_of::<bool>()),
        ("char", std::mem::size_of::<char>(), std::mem::align_of::<char>()),
        ("()", mem::size_of::<()>(), mem::align_of::<()>()),
        ("(u8, u32)", mem::size_of::<(u8, u32)>(), mem::align_of::<(u8, u32)>()),
        ("[u16; 5]", mem::size_of::<[u16; 5]>(), mem::align_of::<[u16; 5]>()),
        ("Rgb", mem::size_of::<Rgb>(), mem::align_of::<Rgb>()),
        ("Header", mem::size_of::<Header>(), mem::align_of::<Header>()),
        ("Direction", mem::size_of::<Direction>(), mem::align_of::<Direction>()),
        ("Code", mem::size_of::<Code>(), mem::align_of::<Code>()),
        ("String", mem::size_of::<String>(), mem::align_of::<String>()),
        ("Vec<i32>", mem::size_of::<Vec<i32>>(), mem::align_of::<Vec<i32>>()),
        ("&str", mem::size_of::<&str>(), mem::align_of::<&str>()),
        ("&u8", mem::size_of::<&u8>(), mem::align_of::<&u8>()),
        ("Box<u8>", mem::size_of::<Box<u8>>(), mem::align_of::<Box<u8>>()),
        ("Option<u8>", mem::size_of::<Option<u8>>(), mem::align_of::<Option<u8>>()),
        ("Option<u32>", mem::size_of::<Option<u32>>(), mem::align_of::<Option<u32>>()),
        ("Option<bool>", mem::size_of::<Option<bool>>(), mem::align_of::<Option<bool>>()),
        ("Option<Box<i32>>", mem::size_of::<Option<Box<i32>>>(), mem::align_of::<Option<Box<i32>>>()),
    ];
    println!("{:<18}{:>5}{:>6}", "type", "size", "align");
    for (name, size, align) in rows.iter() {
        println!("{:<18}{:>5}{:>6}", name, size, align);
    }
    let total: usize = rows.iter().map(|r| r.1).sum();
    println!("sum of sizes: {}", total);
    println!("1000 pixels: {} bytes", 1000 * size_of::<Rgb>());
    println!("{} {}", bytes_for::<u16>(10), bytes_for::<f64>(3));
}
