// A future state is looked up before it is read: the words of a live one
// read back, polling nothing answers 0, and asking what nothing holds stops
// the program with the function's name.
fn main() {
    let s = future_poll_alloc(4);
    future_state_set(s, 3, 9);
    println!("{}", future_state_get(s, 3));
    let done = future_ready(5);
    println!("{} {}", future_poll(done), future_result(done));
    let nothing = s - s;
    println!("{}", future_poll(nothing));
    println!("{}", future_result(nothing));
}
