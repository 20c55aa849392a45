// The vector methods a Rust program reshapes its data with, in place:
// swap, retain, dedup, drain over every kind of range, extend, truncate,
// insert/remove at an index, sorting by key or comparison, binary search,
// chunks, windows, reversed enumeration and zip.
#[derive(Debug, Clone, PartialEq)]
struct Task { id: u32, pri: i32, name: String }

fn take_all(queue: &mut Vec<String>) -> Vec<String> {
    queue.drain(..).collect()
}

fn main() {
    let mut v = vec![5, 3, 8, 3, 1, 9, 9, 2];
    v.swap(0, 7);
    println!("swap {:?}", v);
    v.retain(|&x| x != 3);
    println!("retain {:?}", v);
    v.sort();
    v.dedup();
    println!("dedup {:?}", v);
    let drained: Vec<i32> = v.drain(..2).collect();
    println!("drained {:?} left {:?}", drained, v);
    v.extend(vec![10, 11, 12]);
    v.extend([20, 21].iter());
    println!("extend {:?}", v);
    v.truncate(4);
    v.insert(1, 100);
    let removed = v.remove(0);
    println!("insert/remove {} {:?}", removed, v);
    let sorted = vec![1, 4, 6, 9];
    println!("{:?} {:?}", sorted.binary_search(&6), sorted.binary_search(&5));
    let mut desc = sorted.clone();
    desc.sort_unstable_by(|a, b| b.cmp(a));
    println!("desc {:?}", desc);

    let mut numbers: Vec<i64> = (1..=10).collect();
    let middle: Vec<i64> = numbers.drain(3..6).collect();
    println!("{:?} {:?}", middle, numbers);
    let tail: i64 = numbers.drain(5..).sum();
    println!("{} {:?}", tail, numbers);
    for x in numbers.drain(..=1) {
        print!("{} ", x);
    }
    println!("{:?}", numbers);
    let doubled: Vec<i64> = numbers.drain(..).map(|x| x * 2).collect();
    println!("{:?} {:?} {}", doubled, numbers, numbers.is_empty());
    let mut queue = vec!["a".to_string(), "b".to_string()];
    let got = take_all(&mut queue);
    println!("{:?} {}", got, queue.len());

    let mut tasks = vec![
        Task { id: 1, pri: 3, name: "write".to_string() },
        Task { id: 2, pri: 1, name: "read".to_string() },
        Task { id: 3, pri: 2, name: "test".to_string() },
    ];
    tasks.sort_by_key(|t| t.pri);
    let names: Vec<&str> = tasks.iter().map(|t| t.name.as_str()).collect();
    println!("{:?}", names);
    tasks.sort_by(|a, b| b.id.cmp(&a.id));
    println!("{:?}", tasks.iter().map(|t| t.id).collect::<Vec<_>>());

    let data = [1, 2, 3, 4, 5, 6, 7];
    for c in data.chunks(3) {
        println!("chunk {:?} sum {}", c, c.iter().sum::<i32>());
    }
    println!("rising {}", data.windows(2).filter(|w| w[1] > w[0]).count());
    for (i, x) in data.iter().rev().enumerate() {
        if i < 2 {
            println!("rev {} {}", i, x);
        }
    }
    println!("{:?} {:?}", &data[..2], &data[..=2]);
    let a = vec![1, 2, 3];
    let b = vec!["x", "y", "z"];
    for (n, s) in a.iter().zip(b.iter()) {
        print!("{}{} ", n, s);
    }
    println!();
    let dot: i32 = a.iter().zip(a.iter().skip(1)).map(|(x, y)| x * y).sum();
    println!("dot {}", dot);
}
