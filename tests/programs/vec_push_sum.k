// A vector grown past its first capacity: each push hands back the vector.
fn main() -> i64 {
    let mut v = vec_new(4);
    let mut i = 1;
    while i <= 10 {
        v = vec_push(v, i * i);
        i += 1;
    }
    let mut sum = 0;
    let mut k = 0;
    while k < vec_len(v) {
        sum += vec_get(v, k);
        k += 1;
    }
    println(vec_len(v));
    println(vec_get(v, 9));
    sum
}
