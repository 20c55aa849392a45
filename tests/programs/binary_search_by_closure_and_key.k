#[derive(Debug)]
struct Rec { id: u32, name: &'static str }
fn main() {
    let v = vec![1.5, 2.25, 4.0, 8.5, 10.0];
    println!("{:?}", v.binary_search_by(|x| x.partial_cmp(&4.0).unwrap()));
    println!("{:?}", v.binary_search_by(|x| x.partial_cmp(&5.0).unwrap()));
    println!("{:?}", v.binary_search_by(|x| x.partial_cmp(&0.5).unwrap()));
    let recs = vec![Rec { id: 3, name: "c" }, Rec { id: 7, name: "g" }, Rec { id: 11, name: "k" }];
    match recs.binary_search_by_key(&7, |r| r.id) {
        Ok(i) => println!("found {} at {}", recs[i].name, i),
        Err(i) => println!("insert at {}", i),
    }
    println!("{:?}", recs.binary_search_by_key(&12, |r| r.id));
    let words = ["apple", "kiwi", "melon", "zucchini"];
    println!("{:?}", words.binary_search_by(|w| w.cmp(&"melon")));
    let mut sorted: Vec<i64> = Vec::new();
    for x in [5, 1, 9, 3, 7, 3] {
        let at = sorted.binary_search(&x).unwrap_or_else(|e| e);
        sorted.insert(at, x);
    }
    println!("{:?}", sorted);
}
