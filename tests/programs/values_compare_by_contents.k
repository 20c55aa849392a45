// `==` on options, results, vectors and arrays compares what they hold.
#[derive(Debug, PartialEq, Clone)]
enum Fault {
    Locked,
    Short(i64),
}

#[derive(Debug, PartialEq, Clone)]
struct Grid {
    cols: usize,
    cells: Vec<f64>,
}

fn withdraw(balance: i64, amount: i64) -> Result<i64, Fault> {
    if balance < 0 {
        Err(Fault::Locked)
    } else if amount > balance {
        Err(Fault::Short(amount - balance))
    } else {
        Ok(balance - amount)
    }
}

fn main() {
    let results = [
        (withdraw(-1, 5) == Err(Fault::Locked), true),
        (withdraw(3, 5) == Err(Fault::Short(2)), true),
        (withdraw(3, 5) == Err(Fault::Short(1)), false),
        (withdraw(9, 5) == Ok(4), true),
        (withdraw(9, 5) != Ok(4), false),
        (withdraw(9, 5) == Err(Fault::Locked), false),
    ];
    for (k, (got, want)) in results.iter().enumerate() {
        println!("result case {}: {}", k, if got == want { "ok" } else { "WRONG" });
    }
    let found: Option<i32> = vec![4, 7, 9].into_iter().find(|n| n % 7 == 0);
    let missing: Option<i32> = None;
    let name: Option<String> = Some("ann".to_string());
    println!("{} {} {} {}", found == Some(7), found == Some(4), missing == None, found == None);
    println!("{} {}", name == Some(String::from("ann")), name == Some("bob".to_string()));

    let a = vec![1, 2, 3];
    let mut b = a.clone();
    println!("{} {}", a == b, a != b);
    b.push(4);
    println!("{} {}", a == b, a != b);
    println!("{}", [1, 2, 3] == [1, 2, 3]);
    let words = vec!["x".to_string(), "y".to_string()];
    println!("{}", words == vec!["x".to_string(), "y".to_string()]);
    let nested = vec![vec![1], vec![2, 3]];
    println!("{}", nested == vec![vec![1], vec![2, 3]]);
    let chars: Vec<char> = "level".chars().collect();
    let reversed: Vec<char> = chars.iter().rev().cloned().collect();
    println!("palindrome {}", chars == reversed);

    let g = Grid { cols: 2, cells: vec![1.0, 2.5] };
    let mut h = g.clone();
    println!("{}", g == h);
    h.cells[1] = 2.0;
    println!("{}", g == h);
}
