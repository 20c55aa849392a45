// Arrays: 64 x 64 integer matrix products, the matrices stored flat.
fn multiply(a: &[i64; 4096], b: &[i64; 4096], c: &mut [i64; 4096]) {
    for i in 0..64 {
        for j in 0..64 {
            let mut s = 0;
            for k in 0..64 {
                s = s + a[i * 64 + k] * b[k * 64 + j];
            }
            c[i * 64 + j] = s % 1000003;
        }
    }
}

fn main() -> i64 {
    let mut a = [0; 4096];
    let mut b = [0; 4096];
    let mut c = [0; 4096];
    for i in 0..64 {
        for j in 0..64 {
            a[i * 64 + j] = (i + j) % 7;
            b[i * 64 + j] = (i * j) % 5;
        }
    }
    let mut check = 0;
    for round in 0..150 {
        multiply(&a, &b, &mut c);
        a[round % 4096] = c[(round * 7) % 4096] % 11;
        check = (check + c[round % 4096]) % 1000003;
    }
    println(check);
    0
}
