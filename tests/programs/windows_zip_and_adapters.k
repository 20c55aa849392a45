// Adapters anywhere in a chain: moving averages over `windows`, sums of
// `chunks`, pairwise distances with `zip`, `step_by`, `skip`, `take_while`,
// `skip_while`, `chain`, `filter_map`, `flat_map`, `rev` after `enumerate`,
// and the ends `last`, `nth`, `position`, `find`, `fold`, `reduce`.
fn main() {
    let prices = vec![10.0, 11.0, 12.5, 12.0, 14.5, 15.0];
    let averages: Vec<f64> = prices.windows(3).map(|w| w.iter().sum::<f64>() / w.len() as f64).collect();
    println!("{:?}", averages);
    let rising = prices.windows(2).filter(|w| w[1] > w[0]).count();
    println!("rising {}", rising);

    let readings = vec![3, 1, 4, 1, 5, 9, 2, 6];
    let sums: Vec<i64> = readings.chunks(3).map(|c| c.iter().sum()).collect();
    println!("{:?}", sums);
    for chunk in readings.chunks(4) {
        println!("{} starts {}", chunk.len(), chunk[0]);
    }

    let xs = [0.0, 3.0, 6.0];
    let ys = [0.0, 4.0, 8.0];
    let points: Vec<(f64, f64)> = xs.iter().cloned().zip(ys.iter().cloned()).collect();
    let steps: Vec<f64> = points
        .windows(2)
        .map(|w| ((w[1].0 - w[0].0) * (w[1].0 - w[0].0) + (w[1].1 - w[0].1) * (w[1].1 - w[0].1)).sqrt())
        .collect();
    println!("{:?} total {}", steps, steps.iter().sum::<f64>());
    let dot: i64 = readings.iter().zip(readings.iter().skip(1)).map(|(a, b)| a * b).sum();
    println!("dot {}", dot);

    let evens: Vec<i64> = (0..20).step_by(5).collect();
    println!("{:?}", evens);
    let small: Vec<i64> = readings.iter().take_while(|x| **x < 5).cloned().collect();
    let after: Vec<i64> = readings.iter().skip_while(|x| **x < 5).cloned().collect();
    println!("{:?} {:?}", small, after);
    let both: Vec<i64> = small.iter().chain(after.iter()).map(|x| x * 10).collect();
    println!("{:?}", both);

    let words = vec!["7", "x", "12", "", "30"];
    let numbers: Vec<i64> = words.iter().filter_map(|w| w.parse::<i64>().ok()).collect();
    println!("{:?}", numbers);
    let repeated: Vec<i64> = numbers.iter().flat_map(|n| vec![*n, *n + 1]).collect();
    println!("{:?}", repeated);

    for (i, x) in readings.iter().enumerate().rev().take(2) {
        println!("{} -> {}", i, x);
    }
    let backwards: String = "stressed".chars().rev().collect();
    println!("{}", backwards);
    let letters: Vec<(usize, char)> = "abc".chars().enumerate().collect();
    println!("{:?}", letters);

    println!("{} {} {}", readings.iter().last().unwrap(), readings.iter().nth(5).unwrap(), readings.iter().skip(2).step_by(2).count());
    let nine = readings.iter().position(|x| *x == 9).unwrap();
    let big = readings.iter().find(|x| **x > 4).unwrap();
    println!("nine at {}, first big {}", nine, big);
    let odd_sum = readings.iter().filter(|x| *x % 2 == 1).fold(0, |acc, x| acc + x);
    let product = readings.iter().take(4).copied().reduce(|a, b| a * b).unwrap();
    println!("{} {}", odd_sum, product);
    let none = readings.iter().skip(100).last();
    println!("{}", none.is_none());
    let labelled: Vec<String> = readings.iter().enumerate().filter(|(i, _)| i % 3 == 0).map(|(i, x)| format!("{}:{}", i, x)).collect();
    println!("{}", labelled.join(" "));
    println!("{}", *readings.iter().max().unwrap() + *readings.first().unwrap());
}
