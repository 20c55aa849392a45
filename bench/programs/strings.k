// String building: numbers turned to text and joined, lengths summed.
fn main() -> i64 {
    let mut total = 0;
    let mut line = "";
    for i in 0..200000 {
        let piece = host_str_concat(to_string_i64(i), ",");
        total = total + host_str_len(piece);
        if i % 1000 == 0 {
            line = host_str_concat(line, piece);
        }
    }
    println(total);
    println(host_str_len(line));
    println_str(host_str_concat(host_str_concat("[", to_string_i64(total % 1000)), "]"));
    0
}
