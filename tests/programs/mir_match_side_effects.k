fn main() -> i64 {
    let mut c = 0;
    let r = match 1 {
        1 => {
            c = c + 1;
            5
        },
        _ => {
            c = c + 100;
            7
        },
    };
    r + c
}
