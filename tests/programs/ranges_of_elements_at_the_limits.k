// Ranges of elements at the ends of what a vector or a text holds: an
// inclusive end on the last element, an empty range at the end, and a
// truncation to more than the vector holds, which keeps everything.
fn main() {
    let mut v = vec![1, 2, 3, 4, 5];
    let n = v.len();
    println!("{:?} {:?} {:?}", &v[..=n - 1], &v[2..=n - 1], &v[n..]);
    let s = String::from("limits");
    let last = s.len() - 1;
    println!("{:?} {:?} {:?}", &s[..=last], &s[3..=last], &s[s.len()..]);
    let a = [9u8, 8, 7];
    println!("{:?} {:?}", &a[1..=2], &a[3..]);
    let taken: Vec<i32> = v.drain(3..=n - 1).collect();
    println!("{:?} {:?}", taken, v);
    let none: Vec<i32> = v.drain(3..).collect();
    println!("{:?} {:?}", none, v);
    v.truncate(usize::MAX);
    println!("{:?}", v);
    v.truncate(v.len() + 1);
    v.truncate(2);
    println!("{:?}", v);
    let everything: Vec<i32> = v.drain(0..=1).collect();
    println!("{:?} {:?}", everything, v);
}
