// `||` and `&&` chains of calls: each term runs only while the chain is
// undecided, in order, and the chain gives a value, a branch or a match.
fn hit(seen: &mut Vec<i64>, k: i64, answer: bool) -> bool {
    seen.push(k);
    answer
}

fn first_even(v: &Vec<i64>) -> Option<i64> {
    for x in v {
        if x % 2 == 0 {
            return Some(*x);
        }
    }
    None
}

fn any_even(a: &Vec<i64>, b: &Vec<i64>) -> Option<bool> {
    Some(first_even(a)? > 100 || first_even(b)? > 100 || a.len() > 3)
}

fn main() {
    let mut seen = Vec::new();
    let or_value = hit(&mut seen, 1, false) || hit(&mut seen, 2, false) || hit(&mut seen, 3, true) || hit(&mut seen, 4, true);
    println!("or {} {:?}", or_value, seen);
    seen.clear();
    let and_value = hit(&mut seen, 1, true) && hit(&mut seen, 2, true) && hit(&mut seen, 3, false) && hit(&mut seen, 4, true);
    println!("and {} {:?}", and_value, seen);
    seen.clear();
    let none_decides = hit(&mut seen, 5, false) || hit(&mut seen, 6, false) || hit(&mut seen, 7, false);
    let all_hold = hit(&mut seen, 8, true) && hit(&mut seen, 9, true) && hit(&mut seen, 10, true);
    println!("ends {} {} {:?}", none_decides, all_hold, seen);

    let mut rounds = 0;
    for i in 0..6 {
        if hit(&mut seen, i, i == 4) || hit(&mut seen, i * 10, false) || { rounds += 1; rounds > 3 } {
            println!("stop at {} after {} rounds", i, rounds);
            break;
        }
    }
    let mut count = 0;
    let mut i = 0;
    while i < 10 {
        i += 1;
        // A term that leaves the loop around the chain.
        if hit(&mut seen, i, false) || (if i == 7 { break } else { false }) || hit(&mut seen, -i, i % 3 == 0) {
            count += 1;
        }
    }
    println!("count {} i {}", count, i);

    println!("{:?}", any_even(&vec![1, 3, 5], &vec![2]));
    println!("{:?}", any_even(&vec![4], &vec![1, 3]));
    println!("{:?}", any_even(&vec![400], &vec![1, 3]));
    println!("{:?}", any_even(&vec![2, 1, 1, 1], &vec![6]));
}
