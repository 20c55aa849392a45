fn main() -> i64 {
    let mut stack = vec![1, 2, 3];
    let mut sum = 0;
    let mut i = 0;
    while i < stack.len() {
        if let Some(top) = stack.get(i) {
            sum += top;
        }
        i += 1;
    }
    let mut n = 10;
    while n > 0 {
        n -= 3;
    }
    sum + n
}
