// Labelled loops as a Rust program uses them: a search that leaves two
// loops at once, `continue 'outer` skipping the rest of a row, a labelled
// `loop` giving its value through `break 'outer value`, labelled `while`
// and `while let`, and `loop` as an expression and as a function's value.

fn find_pair(values: &[i64], target: i64) -> (i64, i64) {
    let mut found = (-1, -1);
    'search: for i in 0..values.len() {
        for j in (i + 1)..values.len() {
            if values[i] + values[j] == target {
                found = (i as i64, j as i64);
                break 'search;
            }
        }
    }
    found
}

// The first row (of `grid`) whose every value is positive.
fn first_positive_row(grid: &Vec<Vec<i64>>) -> i64 {
    let mut row = 0;
    'rows: for r in grid.iter() {
        for x in r.iter() {
            if *x <= 0 {
                row += 1;
                continue 'rows;
            }
        }
        return row;
    }
    -1
}

fn collatz_steps(start: i64) -> i64 {
    let mut n = start;
    let mut steps = 0;
    loop {
        if n == 1 {
            break steps;
        }
        n = if n % 2 == 0 { n / 2 } else { 3 * n + 1 };
        steps += 1;
    }
}

fn main() {
    let values = vec![8, 3, 11, 5, 7, 2];
    let (a, b) = find_pair(&values, 12);
    println!("pair: {} + {} at {} and {}", values[a as usize], values[b as usize], a, b);

    let grid = vec![vec![1, -2, 3], vec![0, 5, 6], vec![4, 5, 6], vec![7, 8, 9]];
    println!("first positive row: {}", first_positive_row(&grid));

    // The first number above 100 with a digit sum of 17.
    let mut n = 100;
    let hit = 'outer: loop {
        n += 1;
        let mut rest = n;
        let mut sum = 0;
        while rest > 0 {
            sum += rest % 10;
            rest /= 10;
            if sum > 17 {
                continue 'outer;
            }
        }
        if sum == 17 {
            break 'outer n;
        }
    };
    println!("digit sum 17: {}", hit);

    let mut count = 0;
    let mut i = 0;
    'count: while i < 10 {
        i += 1;
        let mut j = 0;
        while j < 10 {
            j += 1;
            if j > i {
                continue 'count;
            }
            if i * j > 30 {
                break 'count;
            }
            count += 1;
        }
    }
    println!("count: {} (stopped at i = {})", count, i);

    let mut stack = vec![3, 9, 4, 12, 1];
    let mut popped = 0;
    'drain: while let Some(top) = stack.pop() {
        for k in 0..top {
            if k == 10 {
                break 'drain;
            }
            popped += 1;
        }
    }
    println!("popped: {} left: {}", popped, stack.len());

    println!("collatz 27: {}", collatz_steps(27));
    let squares = loop {
        break 7 * 7;
    };
    println!("squares: {}", squares);
}
