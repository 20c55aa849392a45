// A scalar borrowed with `&mut` is the caller's own variable: the callee's
// writes through `*` are seen after the call, `&` borrows read it, and a
// borrowed array element is the element itself.
fn bump(x: &mut i64) { *x += 1; }

fn add_to(total: &mut i64, amount: i64) {
    *total = *total + amount;
}

fn swap(a: &mut i64, b: &mut i64) {
    let t = *a;
    *a = *b;
    *b = t;
}

fn peek(x: &i64) -> i64 { *x * 10 }

fn main() -> i64 {
    let mut hits = 0;
    for _ in 0..3 { bump(&mut hits); }
    println(hits);

    let mut total = 100;
    add_to(&mut total, 5);
    add_to(&mut total, -20);
    println(total);

    let mut a = 1;
    let mut b = 2;
    swap(&mut a, &mut b);
    println(a * 10 + b);

    let mut digits = [7, 8, 9];
    swap(&mut digits[0], &mut digits[2]);
    bump(&mut digits[1]);
    println(digits[0] * 100 + digits[1] * 10 + digits[2]);

    println(peek(&hits));
    hits
}
