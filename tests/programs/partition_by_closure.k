// partition splits the elements by its closure, each side in order.
#[derive(Debug, Clone)]
struct P { name: String, age: u32 }
fn main() {
    let v = vec![1, 2, 3, 4, 5, 6, 7];
    let (even, odd): (Vec<i32>, Vec<i32>) = v.iter().partition(|&&x| x % 2 == 0);
    println!("{:?} {:?}", even, odd);
    let people = vec![P { name: "a".into(), age: 30 }, P { name: "b".into(), age: 12 }, P { name: "c".into(), age: 45 }];
    let (adults, kids): (Vec<P>, Vec<P>) = people.into_iter().partition(|p| p.age >= 18);
    println!("{} {} {}", adults.len(), kids[0].name, adults[1].age);
    let words = vec!["apple", "kiwi", "banana"];
    let (long, short): (Vec<&str>, Vec<&str>) = words.iter().partition(|w| w.len() > 4);
    println!("{:?} {:?}", long, short);
}
