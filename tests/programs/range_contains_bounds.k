const TOP: i32 = 9;
fn check(r: &i32) -> bool { (1..=TOP).contains(r) }
fn main() {
    let f = 4;
    let neg = -3i64;
    let c = 'q';
    let x = 0.5f64;
    println!("{} {} {}", (0..=9).contains(&f), (0..TOP).contains(&9), (0..=TOP).contains(&9));
    println!("{} {} {}", (..0).contains(&neg), (-3..).contains(&neg), (..=-4).contains(&neg));
    println!("{} {} {}", ('a'..='z').contains(&c), ('A'..='Z').contains(&c), ('a'..'q').contains(&c));
    println!("{} {}", (0.0..1.0).contains(&x), (0.0..=0.25).contains(&x));
    println!("{} {}", check(&f), check(&0));
    let u: u64 = u64::MAX;
    println!("{}", (0..10u64).contains(&u));
    let v: Vec<i32> = vec![-1, 3, 10, 7];
    let inside: Vec<&i32> = v.iter().filter(|n| (0..10).contains(*n)).collect();
    println!("{:?}", inside);
    let n = v.iter().filter(|&&n| (0..=10).contains(&n)).count();
    println!("{}", n);
}
