struct Wrapper<T> { value: T, count: i64 }
struct Pair<A, B> { first: A, second: B }

fn main() -> i64 {
    let w = Wrapper { value: "four", count: 4 };
    let n = Wrapper { value: 7, count: 1 };
    let p = Pair { first: "left", second: 2.5 };
    println(w.value);
    println(n.value + n.count);
    println!("{} {}", p.first, p.second);
    if w.value == "four" { println("text field compares"); }
    w.count
}
