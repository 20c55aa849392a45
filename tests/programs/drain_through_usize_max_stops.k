// An inclusive end past every index stops the program, as b + 1 would wrap.
fn main() {
    let mut v = vec![1, 2, 3];
    println!("before");
    let all: Vec<i32> = v.drain(..=usize::MAX).collect();
    println!("{:?} {:?}", all, v);
}
