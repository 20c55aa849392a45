// Jobs ordered by their own `Ord` (highest priority first) sort that way,
// but a sorted set of them would walk its keys by their fields instead: the
// compile stops at the set rather than list them in another order.
use std::cmp::Ordering;
use std::collections::BTreeSet;

#[derive(Debug, Clone, PartialEq, Eq)]
struct Job {
    pri: u32,
    name: String,
}

impl Ord for Job {
    fn cmp(&self, other: &Self) -> Ordering {
        other.pri.cmp(&self.pri).then_with(|| self.name.cmp(&other.name))
    }
}

impl PartialOrd for Job {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

fn main() {
    let mut jobs = vec![Job { pri: 1, name: "b".into() }, Job { pri: 5, name: "z".into() }];
    jobs.sort();
    let mut queue: BTreeSet<Job> = BTreeSet::new();
    for j in &jobs {
        queue.insert(j.clone());
    }
    println!("{:?}", queue.iter().next());
}
