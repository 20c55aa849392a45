// Tasks changed through iter_mut by matching each one's fields: a name bound
// inside the pattern (Some(s) of a field) writes into the task.
#[derive(Debug, Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash)]
enum Priority { Low = 1, Medium = 5, High = 10 }

#[derive(Debug, Clone)]
struct Task { id: u32, pri: Priority, done: bool, tag: Option<String> }

fn main() {
    let mut tasks = vec![
        Task { id: 1, pri: Priority::Low, done: false, tag: None },
        Task { id: 2, pri: Priority::High, done: false, tag: Some("ops".into()) },
        Task { id: 3, pri: Priority::Medium, done: true, tag: Some("dev".into()) },
        Task { id: 4, pri: Priority::High, done: false, tag: None },
    ];
    let top = tasks.iter().filter(|t| !t.done).max_by_key(|t| (t.pri, t.id));
    println!("top={:?}", top.map(|t| t.id));
    for t in tasks.iter_mut() {
        match t {
            Task { pri: Priority::High, done: false, .. } => { t.done = true; }
            Task { tag: Some(s), .. } => s.push_str("!"),
            _ => {}
        }
    }
    for t in &tasks {
        let tag = match &t.tag { Some(s) => s.as_str(), None => "-" };
        println!("{} {:?}({}) {} {}", t.id, t.pri, t.pri as i32, if t.done { "x" } else { " " }, tag);
    }
    let Some(first_tagged) = tasks.iter().find(|t| t.tag.is_some()) else { return; };
    println!("first tagged {}", first_tagged.id);
    let mut ps: Vec<Priority> = tasks.iter().map(|t| t.pri).collect();
    ps.sort_by(|a, b| b.cmp(a));
    ps.dedup();
    println!("{:?}", ps);
    println!("{:?}", tasks[1]);
    println!("{:?}", Priority::Medium.cmp(&Priority::High));
    let counts = tasks.iter().fold([0usize; 3], |mut acc, t| {
        let i = match t.pri { Priority::Low => 0, Priority::Medium => 1, Priority::High => 2 };
        acc[i] += 1;
        acc
    });
    println!("{:?}", counts);
    let opt: Option<&Task> = tasks.get(2);
    match opt {
        Some(&Task { id, pri: p @ (Priority::Medium | Priority::High), .. }) => println!("id {} pri {:?}", id, p),
        Some(t) => println!("other {}", t.id),
        None => println!("none"),
    }
}
