// matches gives the non-overlapping occurrences of a text or character.
fn main() {
    let s = "the cat sat on the mat, the end";
    println!("{} {} {}", s.matches("the").count(), s.matches('a').count(), s.matches("zz").count());
    let v: Vec<&str> = "a-b-c".matches("-").collect();
    println!("{:?} {}", v, "aaaa".matches("aa").count());
}
