const N: i64 = 4;

fn main() -> i64 {
    let a = [7; N];
    let big = [3; 30000];
    let (x, y) = (3, 4);
    a[3] + big[29999] + x * y
}
