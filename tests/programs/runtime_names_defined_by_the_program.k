// A program's functions named like the runtime's own keep their bodies:
// each call below runs the program's function, while the printing, the
// maps, options, results and arrays the program uses still reach the
// runtime's.
use std::collections::HashMap;

fn flush() { println!("flush: mine"); }
fn print_i64(v: i64) { println!("print_i64: {}", v * 10); }
fn print_bool(b: bool) { println!("print_bool: {}", !b); }
fn print_str(s: &str) { println!("print_str: <{}>", s); }
fn println_i64(v: i64) -> i64 { v + 1 }
fn print_result(a: i64, b: i64) -> i64 { a * b }
fn clear_bit(x: u64, n: u32) -> u64 { x & !(1u64 << n) }
fn map_new() -> i64 { 11 }
fn map_insert(m: i64, k: i64, v: i64) -> i64 { m + k + v }
fn map_free(count: i64) { println!("map_free: {}", count); }
fn channel_send(ch: i64, v: i64) -> i64 { ch * 100 + v }
fn option_make_some(v: i64) -> i64 { v * 2 }
fn option_make_none() -> i64 { -1 }
fn option_free(v: i64) -> bool { v > 0 }
fn host_result_make_ok(v: i64) -> i64 { v + 1000 }
fn host_result_make_err(v: i64) -> i64 { v - 1000 }
fn host_result_free(s: &str) -> usize { s.len() }
fn runtime_free(v: f64) -> f64 { v / 2.0 }
fn array_set(a: i64, i: i64, v: i64) -> i64 { a + i + v }
fn stack_array_set(a: i64) -> i64 { a * a }
fn array_free(a: i64, b: i64) -> i64 { a - b }
fn array_set_len(v: &Vec<i64>) -> usize { v.len() }
fn reactor_destroy(v: i64) { println!("reactor_destroy: {}", v); }
fn waker_destroy() -> String { String::from("waker_destroy: mine") }
fn avx512_byte_fill(a: i64, b: i64, c: i64) -> i64 { a * b * c }
fn sieve_step(a: i64, b: i64, c: i64, d: i64) -> i64 { a + b + c + d }
fn write_qword_builtin(a: i64) -> i64 { a << 2 }
fn kivo_array_set_i64(a: i64) -> i64 { a % 7 }
fn kivo_array_set_bool(b: bool) -> bool { b && false }
fn kivo_print_i64(v: i64) { println!("kivo_print_i64: {}", v); }
fn kivo_println_i64(v: i64) -> i64 { v * 3 }
fn printf(s: &str) -> usize { println!("printf: {}", s); s.len() }
mod scheduler {
    pub fn init_runtime() -> i64 { 42 }
}

fn main() {
    flush();
    print_i64(4);
    print_bool(true);
    print_str("hello");
    println!("println_i64: {}", println_i64(9));
    println!("print_result: {}", print_result(6, 7));
    println!("clear_bit: {}", clear_bit(15, 1));
    println!("map_new: {}", map_new());
    println!("map_insert: {}", map_insert(1, 2, 3));
    map_free(3);
    println!("channel_send: {}", channel_send(4, 2));
    println!("option_make_some: {}", option_make_some(21));
    println!("option_make_none: {}", option_make_none());
    println!("option_free: {}", option_free(5));
    println!("host_result_make_ok: {}", host_result_make_ok(1));
    println!("host_result_make_err: {}", host_result_make_err(1));
    println!("host_result_free: {}", host_result_free("four"));
    println!("runtime_free: {}", runtime_free(5.0));
    println!("array_set: {}", array_set(1, 2, 3));
    println!("stack_array_set: {}", stack_array_set(9));
    println!("array_free: {}", array_free(9, 4));
    println!("array_set_len: {}", array_set_len(&vec![1, 2, 3]));
    reactor_destroy(8);
    println!("{}", waker_destroy());
    println!("avx512_byte_fill: {}", avx512_byte_fill(2, 3, 4));
    println!("sieve_step: {}", sieve_step(1, 2, 3, 4));
    println!("write_qword_builtin: {}", write_qword_builtin(5));
    println!("kivo_array_set_i64: {}", kivo_array_set_i64(23));
    println!("kivo_array_set_bool: {}", kivo_array_set_bool(true));
    kivo_print_i64(6);
    println!("kivo_println_i64: {}", kivo_println_i64(5));
    println!("printf: {}", printf("formatted"));
    println!("scheduler::init_runtime: {}", scheduler::init_runtime());

    // The runtime's own, beside them.
    let mut counts: HashMap<String, i64> = HashMap::new();
    counts.insert(String::from("a"), 1);
    *counts.entry(String::from("a")).or_insert(0) += 2;
    let found: Option<i64> = counts.get("a").copied();
    let missing: Option<i64> = counts.get("b").copied();
    let parsed: Result<i64, String> = "12".parse::<i64>().map_err(|e| e.to_string());
    let mut cells = [0i64; 4];
    cells[2] = 7;
    print!("runtime: {:?} {:?} {:?} {:?}", found, missing, parsed, cells);
    println!(" {}", true);
}
