fn main() {
    let evens = || (1u32..).filter(|&n| n % 2 == 0);
    for p in evens() {
        if p > 6 {
            break;
        }
        println!("{}", p);
    }
}
