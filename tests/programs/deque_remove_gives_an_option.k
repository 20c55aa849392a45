// A VecDeque's `remove` gives an option (None past the end) where a Vec's
// gives the element, whether the deque is a local, a parameter or a field.
use std::collections::VecDeque;

struct Line {
    waiting: VecDeque<String>,
}

impl Line {
    fn leave(&mut self, at: usize) -> Option<String> {
        self.waiting.remove(at)
    }
}

fn drop_second(q: &mut VecDeque<i32>) -> Option<i32> {
    q.remove(1)
}

fn main() {
    let mut typed: VecDeque<&str> = VecDeque::from(vec!["a", "b", "c"]);
    println!("{:?} {:?} {:?}", typed.remove(1), typed.remove(5), typed);
    let mut made = VecDeque::new();
    made.push_back(10);
    made.push_back(20);
    made.push_back(30);
    println!("{:?} {:?}", drop_second(&mut made), made);
    let mut gathered = (1..=4).collect::<VecDeque<i32>>();
    if let Some(first) = gathered.remove(0) {
        println!("took {} left {:?}", first, gathered);
    }
    let mut line = Line { waiting: VecDeque::new() };
    line.waiting.push_back("ann".to_string());
    line.waiting.push_back("bob".to_string());
    println!("{:?} {:?} {}", line.leave(0), line.leave(3), line.waiting.len());

    let mut v = vec![7, 8, 9];
    let x = v.remove(1);
    println!("{} {:?}", x, v);
}
