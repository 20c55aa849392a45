fn main() -> i64 {
    println_str(path_join("dir/", "file.txt"));
    let d = duration_mul(duration_from_millis(1500), 3);
    if duration_lt(duration_from_secs(4), d) == 1 {
        println_str(env_os());
    }
    duration_as_millis(d)
}
