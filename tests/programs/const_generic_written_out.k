// A constant generic parameter holds the number its call writes out.
fn size<const N: usize>() -> usize {
    N
}

fn filled<const N: usize>(value: i64) -> i64 {
    let a = [value; N];
    let mut total = 0;
    for x in a {
        total += x;
    }
    total
}

fn scaled<T: Copy + std::ops::Mul<Output = T>, const K: usize>(x: T, by: T) -> (T, usize) {
    (x * by, K)
}

fn first<const N: usize>(a: [i32; N]) -> i32 {
    a[0] + a.len() as i32
}

fn main() {
    println!("{} {}", size::<4>(), size::<10>());
    println!("{}", filled::<3>(5));
    println!("{:?}", scaled::<i64, 7>(6, 2));
    let n = size::<2>() * 3;
    println!("{}", n);
    println!("{}", first::<3>([4, 5, 6]));
}
