// Parentheses group alternatives inside a pattern (`n @ (1 | 2 | 3)`,
// `Some(2 | 4)`), and an `if let` gives a value like any `if`, alone or
// chained after a plain `if` with `else if let`.
#[derive(Debug, Clone, Copy)]
enum Tile { Empty, Wall, Coin(u32) }

fn score(n: i64) -> &'static str {
    match n {
        x @ (1 | 2 | 3) if x != 2 => "one or three",
        2 => "two",
        (4 | 5) => "four or five",
        -5..=-1 => "negative",
        _ => "other",
    }
}

fn pick(a: Option<i64>, b: (i64, char)) -> String {
    match (a, b) {
        (Some(n @ (10 | 20)), _) => format!("round {}", n),
        (Some(2 | 4), (_, 'x' | 'y')) => "even with x/y".to_string(),
        (None, (0, c)) | (Some(0), (_, c)) => format!("zero {}", c),
        (_, (k, _)) => format!("k {}", k),
    }
}

fn describe(c: Tile, lit: bool) -> String {
    let text = if let Tile::Coin(v) = c {
        format!("coin {}", v)
    } else if !lit {
        "dark".to_string()
    } else if let Tile::Wall = c {
        "wall".to_string()
    } else {
        "floor".to_string()
    };
    let weight = if lit { 1 } else if let Tile::Coin(v) = c { v * 10 } else { 0 };
    format!("{} ({})", text, weight)
}

fn main() {
    for n in [1, 2, 3, 4, 5, -3, 0, 9] {
        println!("{} -> {}", n, score(n));
    }
    println!("{}", pick(Some(20), (1, 'a')));
    println!("{}", pick(Some(4), (1, 'y')));
    println!("{}", pick(Some(4), (1, 'z')));
    println!("{}", pick(None, (0, 'q')));
    println!("{}", pick(Some(0), (7, 'r')));
    println!("{}", pick(None, (3, 's')));
    for (c, lit) in [(Tile::Coin(5), false), (Tile::Wall, true), (Tile::Wall, false), (Tile::Empty, true), (Tile::Coin(2), true)] {
        println!("{:?} {} -> {}", c, lit, describe(c, lit));
    }
    let found = [Some(3), None, Some(8)];
    let total: i64 = found.iter().map(|f| if let Some(v) = f { *v } else { 100 }).sum();
    println!("{}", total);
    let one = (7,);
    let (seven,) = one;
    println!("{} {:?}", seven, one);
}
