// Slices as parameters: a vector or an array given for `&[T]` is read the
// same way, an array given for `&mut [T]` takes back what the callee
// wrote, and `for &x in xs` takes the elements apart.
#[derive(Clone)]
struct Card {
    rank: i64,
}

fn hand_value(cards: &[Card]) -> i64 {
    let mut total = 0;
    for c in cards {
        total += c.rank;
    }
    total
}

fn sum(xs: &[i64]) -> i64 {
    let mut s = 0;
    for i in 0..xs.len() {
        s += xs[i];
    }
    s
}

fn double_all(xs: &mut [i64]) {
    for i in 0..xs.len() {
        xs[i] *= 2;
    }
}

fn largest(xs: &[f64]) -> f64 {
    let mut best = xs[0];
    for &x in xs {
        if x > best {
            best = x;
        }
    }
    best
}

fn main() {
    let hand = vec![Card { rank: 10 }, Card { rank: 7 }];
    println!("{}", hand_value(&hand));
    let arr = [1, 2, 3, 4];
    println!("{}", sum(&arr));
    let v = vec![5, 6];
    println!("{}", sum(&v));
    let mut nums = [1, 2, 3];
    double_all(&mut nums);
    println!("{} {} {}", nums[0], nums[1], nums[2]);
    let mut grow = vec![4, 5];
    double_all(&mut grow);
    println!("{} {}", grow[0], grow[1]);
    println!("{}", largest(&[1.5, 9.25, 3.0]));
}
