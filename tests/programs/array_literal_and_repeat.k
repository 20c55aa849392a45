fn main() -> i64 {
    let a = [1, 2, 3, 4];
    let mut s = 0;
    for i in 0..4 {
        s = s + a[i];
    }
    let mut big = [0; 100000];
    big[5] = 9;
    s + big[5] + big[6]
}
