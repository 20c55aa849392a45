// A closure written without braces takes the whole `||` chain as its body.
fn main() {
    let text = "a1-b2 c3_d4!";
    let kept: String = text.chars().filter(|c| c.is_alphanumeric() || *c == '_').collect();
    println!("{}", kept);
    let vowels = text.chars().filter(|&c| c == 'a' || c == 'e' || c == 'i').count();
    println!("{}", vowels);

    let scores = vec![12, 55, 7, 91, 40];
    let edges: Vec<i32> = scores.iter().copied().filter(|s| *s < 10 || *s > 90).collect();
    println!("{:?}", edges);
    let outside = |lo: i32, hi: i32| move |x: i32| x < lo || x > hi;
    let check = outside(10, 50);
    println!("{} {} {}", check(5), check(30), check(60));
    println!("{}", scores.iter().any(|&s| s == 7 || s == 8) || scores.is_empty());

    let always = || false || true;
    println!("{}", always());
    let a = 2;
    println!("{}", a == 1 || a == 2 || a == 3);
}
