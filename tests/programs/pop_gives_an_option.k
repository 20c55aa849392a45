// A stack machine and an infix evaluator whose stacks are vectors: `pop()`
// gives an option wherever it stands — under `?`, kept in a variable,
// printed, compared — and an empty vector's pop is `None`, not 0.
#[derive(Debug)]
enum Token { Num(i64), Op(char), LParen, RParen }

fn tokenize(s: &str) -> Vec<Token> {
    let mut out = Vec::new();
    let chars: Vec<char> = s.chars().collect();
    let mut i = 0;
    while i < chars.len() {
        let c = chars[i];
        match c {
            ' ' => {}
            '0'..='9' => {
                let mut n = 0;
                while i < chars.len() && chars[i].is_ascii_digit() {
                    n = n * 10 + chars[i].to_digit(10).unwrap() as i64;
                    i += 1;
                }
                out.push(Token::Num(n));
                continue;
            }
            '+' | '-' | '*' | '/' => out.push(Token::Op(c)),
            '(' => out.push(Token::LParen),
            ')' => out.push(Token::RParen),
            _ => panic!("bad char {}", c),
        }
        i += 1;
    }
    out
}

fn prec(op: char) -> u8 {
    match op { '+' | '-' => 1, '*' | '/' => 2, _ => 0 }
}

fn reduce(nums: &mut Vec<i64>, op: char) -> Option<()> {
    let b = nums.pop()?;
    let a = nums.pop()?;
    nums.push(match op { '+' => a + b, '-' => a - b, '*' => a * b, '/' => a.checked_div(b)?, _ => unreachable!() });
    Some(())
}

fn eval(tokens: &[Token]) -> Option<i64> {
    let mut nums: Vec<i64> = Vec::new();
    let mut ops: Vec<char> = Vec::new();
    for t in tokens {
        match t {
            Token::Num(n) => nums.push(*n),
            Token::LParen => ops.push('('),
            Token::RParen => loop {
                let op = ops.pop()?;
                if op == '(' { break; }
                reduce(&mut nums, op)?;
            },
            Token::Op(o) => {
                while let Some(&top) = ops.last() {
                    if top == '(' || prec(top) < prec(*o) { break; }
                    ops.pop();
                    reduce(&mut nums, top)?;
                }
                ops.push(*o);
            }
        }
    }
    while let Some(op) = ops.pop() {
        reduce(&mut nums, op)?;
    }
    let result = nums.pop()?;
    if nums.is_empty() { Some(result) } else { None }
}

fn main() {
    for src in ["1 + 2 * 3", "(1 + 2) * 3", "100 / (4 - 2) - 7", "2 * (3 + 4) * 5", "1 +", "42", "4 / 0", "3)", "1 2"] {
        match eval(&tokenize(src)) {
            Some(v) => println!("{} = {}", src, v),
            None => println!("{} = error", src),
        }
    }

    let mut stack = vec![1, 2, 3];
    println!("{:?}", stack.pop());
    let kept = stack.pop();
    println!("{:?} {}", kept, kept == Some(2));
    println!("{:?} {:?} {}", stack.pop(), stack.pop(), stack.pop().unwrap_or(-1));
    let mut words: Vec<String> = vec!["only".to_string()];
    let first = words.pop();
    let second = words.pop();
    println!("{:?} {:?} {}", first, second, second.is_none());
    stack.push(9);
    let doubled = stack.pop().map(|n| n * 2);
    println!("{:?} {}", doubled, stack.len());
}
