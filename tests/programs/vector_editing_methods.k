// Editing vectors in place: insert, remove, swap_remove, truncate, swap,
// dedup, extend, append, first/last, clear, concat, fill, and sorting
// tuples and floats (`partial_cmp`), descending with `b.cmp(a)`.
fn total(v: &Vec<i64>) -> i64 {
    v.iter().sum()
}

fn add_defaults(v: &mut Vec<i64>) {
    v.extend(vec![100, 200]);
    v.insert(0, -1);
}

fn main() {
    let mut v = vec![5, 3, 8];
    v.insert(1, 4);
    v.insert(4, 9);
    println!("{:?}", v);
    let removed = v.remove(0);
    println!("removed {} -> {:?}", removed, v);
    let last = v.swap_remove(0);
    println!("swap_remove {} -> {:?}", last, v);
    v.swap(0, 2);
    println!("{:?}", v);
    v.extend(v.clone());
    v.extend_from_slice(&[1, 1, 2]);
    println!("{:?}", v);
    v.sort_unstable();
    v.dedup();
    println!("{:?}", v);
    v.truncate(3);
    println!("{:?} first {} last {}", v, v.first().unwrap(), v.last().unwrap());
    add_defaults(&mut v);
    println!("{:?} total {}", v, total(&v));
    let mut other = vec![7, 7];
    v.append(&mut other);
    println!("{} {}", v.len(), other.len());
    v.sort_by(|a, b| b.cmp(a));
    println!("{:?}", v);
    v.clear();
    println!("{} {}", v.is_empty(), v.first().is_none());

    let mut pairs = vec![(2, "b"), (1, "z"), (2, "a"), (1, "c")];
    pairs.sort();
    println!("{:?}", pairs);
    let mut temps = vec![21.5, -3.25, 17.0, 30.125];
    temps.sort_by(|a, b| a.partial_cmp(b).unwrap());
    println!("{:?}", temps);
    temps.sort_by(|a, b| b.partial_cmp(a).unwrap());
    println!("{:?}", temps);

    let rows = vec![vec![1, 2], vec![3], vec![]];
    println!("{:?}", rows.concat());
    let parts = vec![String::from("ab"), String::from("cd")];
    println!("{} {}", parts.concat(), parts.join("-"));
    let mut grid = [0; 4];
    grid.fill(7);
    grid.swap(0, 3);
    println!("{:?}", grid);
    let squares: Vec<String> = (1..=4).map(|x| (x * x).to_string()).collect::<Vec<String>>();
    println!("{}", squares.join(" "));
    let reversed: Vec<i64> = vec![1, 2, 3].iter().rev().cloned().collect();
    println!("{:?}", reversed);
}
