// A slice taken apart: `split_first`, `split_last`, `split_at`, and
// `split` at the elements a closure picks.
fn sum_rest(v: &[i32]) -> i32 {
    match v.split_first() {
        Some((head, tail)) => head + 2 * sum_rest(tail),
        None => 0,
    }
}

fn main() {
    let readings = [3, 1, 4, 0, 5, 9, 0, 2];
    if let Some((first, rest)) = readings.split_first() {
        println!("first {} then {:?}", first, rest);
    }
    if let Some((last, rest)) = readings.split_last() {
        println!("last {} after {} more", last, rest.len());
    }
    let (left, right) = readings.split_at(3);
    println!("{:?} | {:?}", left, right);
    let (none, all) = readings.split_at(0);
    println!("{} {}", none.len(), all.len());

    let words: Vec<String> = vec!["cmd".to_string(), "-v".to_string(), "file".to_string()];
    match words.split_first() {
        Some((cmd, args)) => println!("{} with {:?}", cmd, args),
        None => println!("nothing to run"),
    }
    let empty: Vec<i32> = Vec::new();
    println!("{:?} {:?}", empty.split_first(), empty.split_last());
    println!("{}", sum_rest(&[1, 2, 3]));

    let groups: Vec<Vec<i32>> = readings.split(|&x| x == 0).map(|g| g.to_vec()).collect();
    println!("{:?}", groups);
    let sums: Vec<i32> = readings.split(|x| *x == 0).map(|g| g.iter().sum()).collect();
    println!("{:?}", sums);
    for part in [0, 1, 0].split(|&x| x == 0) {
        print!("{} ", part.len());
    }
    println!();
    let lines = vec!["a", "b", "", "c", ""];
    let paragraphs: Vec<String> = lines.split(|l| l.is_empty()).map(|p| p.join(" ")).collect();
    println!("{:?}", paragraphs);
}
