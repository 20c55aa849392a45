// sort, reverse, contains and is_empty of vectors and arrays (numbers and
// text; floats by `==`, so NaN is in no vector), and for loops over enumerate() of a vector or of characters.
fn main() {
    let mut v = vec![3, 1, 2];
    v.sort();
    println!("{:?}", v);
    let mut names = vec![String::from("pear"), String::from("apple"), String::from("fig")];
    names.sort();
    println!("{:?}", names);
    names.reverse();
    println!("{:?} {}", names, names.contains(&String::from("fig")));
    let mut arr = [9, 4, 7];
    arr.sort();
    println!("{:?} {}", arr, arr.contains(&4));
    for (i, n) in names.iter().enumerate() {
        println!("{}: {}", i, n);
    }
    for (i, c) in "héllo".chars().enumerate() {
        if i == 1 {
            println!("{}", c);
        }
    }
    let floats = vec![1.5, f64::NAN, -0.0];
    println!("{} {} {}", floats.contains(&f64::NAN), floats.contains(&0.0), floats.contains(&2.5));
    let wide: Vec<u64> = (0..20).map(|i| i * 3).collect();
    println!("{} {} {}", wide.contains(&57), wide.contains(&58), wide.contains(&0));
    let empty: Vec<i64> = Vec::new();
    println!("{} {}", empty.is_empty(), v.is_empty());
}
