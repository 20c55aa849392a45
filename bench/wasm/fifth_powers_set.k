// Euler's sum of powers with the fifth powers in a HashSet.
use std::collections::HashSet;

fn main() {
    const MAX: u64 = 200;
    let p5: Vec<u64> = (0..MAX).map(|i| i.pow(5)).collect();
    let set: HashSet<u64> = p5.iter().cloned().collect();
    let mut found = 0;
    for x0 in 1..MAX {
        for x1 in 1..x0 {
            for x2 in 1..x1 {
                for x3 in 1..x2 {
                    let sum = p5[x0 as usize] + p5[x1 as usize] + p5[x2 as usize] + p5[x3 as usize];
                    if set.contains(&sum) {
                        println!("{} {} {} {}", x0, x1, x2, x3);
                        found += 1;
                    }
                }
            }
        }
    }
    println!("{}", found);
}
