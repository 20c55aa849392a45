// A C `bool` result is 0 or 1 whatever the rest of its register holds.
fn main() {
    println(env_set_current_dir("", 0));
    println(env_set_current_dir(".", 1));
}
