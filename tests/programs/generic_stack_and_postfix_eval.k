// A generic stack, `?` over results and closures on u16 pass the type check.
#[derive(Debug)]
struct Stack<T> { items: Vec<T> }

impl<T: Clone + std::fmt::Debug> Stack<T> {
    fn new() -> Self { Stack { items: Vec::new() } }
    fn push(&mut self, v: T) { self.items.push(v); }
    fn pop(&mut self) -> Option<T> { self.items.pop() }
    fn peek(&self) -> Option<&T> { self.items.last() }
    fn len(&self) -> usize { self.items.len() }
}

fn eval(tokens: &[&str]) -> Result<i64, String> {
    let mut st: Stack<i64> = Stack::new();
    for t in tokens {
        match *t {
            "+" | "-" | "*" => {
                let b = st.pop().ok_or("empty".to_string())?;
                let a = st.pop().ok_or("empty".to_string())?;
                st.push(match *t { "+" => a + b, "-" => a - b, _ => a * b });
            }
            n => st.push(n.parse::<i64>().map_err(|e| e.to_string())?),
        }
    }
    st.pop().ok_or(String::from("nothing"))
}

fn main() {
    let mut s: Stack<u8> = Stack::new();
    s.push(1);
    s.push(250);
    println!("{:?} {}", s.peek(), s.len());
    let top = s.pop();
    println!("{:?}", top);
    println!("{:?}", eval(&["3", "4", "+", "5", "*"]));
    println!("{:?}", eval(&["1", "+"]));
    let mut counter = 0u16;
    let mut bump = |k: u16| { counter += k; counter };
    bump(3);
    println!("{}", bump(4));
    let pairs: Vec<(i32, char)> = vec![(1, 'a'), (2, 'b')];
    let (nums, chars): (Vec<i32>, Vec<char>) = pairs.into_iter().unzip();
    println!("{:?} {:?}", nums, chars);
}
