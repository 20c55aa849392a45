enum Token {
    Num(i64),
    Plus,
    Times,
    End,
}

fn token_at(i: i64) -> Token {
    if i == 0 { Token::Num(2) }
    else if i == 1 { Token::Plus }
    else if i == 2 { Token::Num(3) }
    else if i == 3 { Token::Times }
    else if i == 4 { Token::Num(4) }
    else { Token::End }
}

enum Countdown { Tick(i64), Stop }

fn step(n: i64) -> Countdown {
    if n > 0 { Countdown::Tick(n) } else { Countdown::Stop }
}

fn main() -> i64 {
    let mut i = 0;
    let mut numbers = 0;
    let mut operators = 0;
    let mut sum = 0;
    loop {
        let t = token_at(i);
        match t {
            Token::Num(n) => { numbers = numbers + 1; sum = sum + n; }
            Token::Plus | Token::Times => { operators = operators + 1; }
            Token::End => { break; }
        }
        i = i + 1;
    }
    println(numbers);
    println(operators);
    println(sum);
    let mut n = 3;
    let mut ticks = 0;
    while let Countdown::Tick(k) = step(n) {
        ticks = ticks + k;
        n = n - 1;
    }
    println(ticks);
    if let Token::Num(v) = token_at(4) { println(v); }
    if let Token::Num(v) = token_at(1) { println(v); } else { println("not a number"); }
    sum + ticks
}
