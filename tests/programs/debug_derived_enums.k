// `{:?}` and `{:#?}` of what `#[derive(Debug)]` shows: enum variants of
// every shape (an enum or struct that holds itself through `Box` too),
// options and results, nested in vectors, tuples and struct fields;
// options given to the placeholder reach the numbers inside.
#[derive(Debug, Clone, Copy, PartialEq)]
enum Dir { North, East, South, West }

#[derive(Debug)]
enum Token { Num(f64), Op(char), Word(String), Move { x: i64, y: i64 } }

#[derive(Debug)]
enum Expr { Num(i64), Add(Box<Expr>, Box<Expr>), Neg(Box<Expr>) }

#[derive(Debug)]
struct Robot { x: i32, y: i32, dir: Dir }

#[derive(Debug)]
struct Node { value: i64, next: Option<Box<Node>> }

fn main() {
    let r = Robot { x: 0, y: 15, dir: Dir::West };
    println!("{:?}", r);
    println!("{:?} {:?}", Dir::North, Some(Dir::East));
    let tokens = vec![Token::Num(3.0), Token::Op('+'), Token::Word("hi".to_string()), Token::Move { x: 1, y: -2 }];
    println!("{:?}", tokens);
    let e = Expr::Add(Box::new(Expr::Num(1)), Box::new(Expr::Neg(Box::new(Expr::Num(2)))));
    println!("{:?}", e);
    let o: Option<i32> = None;
    println!("{:?} {:?} {:?}", o, Some(5), Some("a"));
    let ok: Result<i32, String> = Ok(1);
    let err: Result<i32, String> = Err("boom".to_string());
    println!("{:?} {:?}", ok, err);
    let pair = (Dir::South, Some(2.5));
    println!("{:?}", pair);
    let text = format!("{:?}", Token::Op('x'));
    println!("{} {}", text, text.len());
    println!("{:6.2?}|{:>4?}|{:?}", Some(1.0), Token::Num(1.5), Some(-0.0));
    println!("{:#?}", r);
    println!("{:#?}", tokens);
    println!("{:#?}", e);
    let list = Node { value: 1, next: Some(Box::new(Node { value: 2, next: None })) };
    println!("{:?}", list);
    let none: Vec<i64> = Vec::new();
    println!("{:#?} {:#?}", none, Some((1, "b")));
}
