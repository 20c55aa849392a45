// Types, impls and traits declared inside a function body, as small
// programs and tests do, with their derives and a nested function using them.
use std::collections::HashMap;

fn tally(words: &[&str]) -> Vec<(String, usize)> {
    #[derive(Debug, Clone, Copy, PartialEq, Eq, Hash, PartialOrd, Ord)]
    enum Kind {
        Short,
        Medium,
        Long,
    }

    impl Kind {
        fn of(word: &str) -> Kind {
            match word.len() {
                0..=3 => Kind::Short,
                4..=6 => Kind::Medium,
                _ => Kind::Long,
            }
        }
    }

    let mut counts: HashMap<Kind, usize> = HashMap::new();
    for w in words {
        *counts.entry(Kind::of(w)).or_insert(0) += 1;
    }
    let mut out: Vec<(Kind, usize)> = counts.into_iter().collect();
    out.sort();
    out.into_iter().map(|(k, n)| (format!("{:?}", k), n)).collect()
}

fn main() {
    #[derive(Debug, Clone, PartialEq)]
    enum Cmd {
        Push(i64),
        Add,
        Mul,
        Dup,
    }

    struct Machine {
        stack: Vec<i64>,
    }

    trait Run {
        fn run(&mut self, cmd: &Cmd) -> Result<(), String>;
    }

    impl Run for Machine {
        fn run(&mut self, cmd: &Cmd) -> Result<(), String> {
            match cmd {
                Cmd::Push(n) => self.stack.push(*n),
                Cmd::Dup => {
                    let top = *self.stack.last().ok_or("dup on empty")?;
                    self.stack.push(top);
                }
                Cmd::Add | Cmd::Mul => {
                    let (Some(b), Some(a)) = (self.stack.pop(), self.stack.pop()) else {
                        return Err(format!("{:?} needs two values", cmd));
                    };
                    self.stack.push(if *cmd == Cmd::Add { a + b } else { a * b });
                }
            }
            Ok(())
        }
    }

    fn program(text: &str) -> Vec<Cmd> {
        text.split_whitespace()
            .map(|t| match t {
                "+" => Cmd::Add,
                "*" => Cmd::Mul,
                "dup" => Cmd::Dup,
                n => Cmd::Push(n.parse().unwrap()),
            })
            .collect()
    }

    for text in ["2 3 + dup *", "4 +", "dup"] {
        let mut m = Machine { stack: Vec::new() };
        let mut failure = None;
        for cmd in program(text) {
            if let Err(e) = m.run(&cmd) {
                failure = Some(e);
                break;
            }
        }
        match failure {
            None => println!("{:<12} => {:?}", text, m.stack),
            Some(e) => println!("{:<12} => error: {}", text, e),
        }
    }
    println!("{:?}", program("1 dup +"));
    println!("{:?}", tally(&["a", "tree", "elephant", "cat", "house", "go"]));
}
