// Ordering of the program's own types: derived `PartialOrd`/`Ord` compare
// variants by position and then fields in declaration order; a hand-written
// `Ord` decides wherever the type is ordered (`sort`, `<`, `max`).
use std::cmp::Ordering;

#[derive(Debug, Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
enum Level {
    Junior,
    Senior,
    Lead,
}

#[derive(Debug, Clone, PartialEq, Eq, PartialOrd, Ord, Hash)]
struct Employee {
    dept: String,
    level: Level,
    name: String,
    age: u32,
}

#[derive(Debug, Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
struct Version(u32, u32, u32);

#[derive(Debug, PartialEq, Eq, PartialOrd, Ord)]
enum Shape {
    Dot,
    Circle(i64),
    Rect(i64, i64),
}

#[derive(Debug, PartialEq, Eq)]
struct Task {
    priority: i32,
    name: String,
}

// Highest priority first, then by name.
impl Ord for Task {
    fn cmp(&self, other: &Self) -> Ordering {
        other.priority.cmp(&self.priority).then_with(|| self.name.cmp(&other.name))
    }
}

impl PartialOrd for Task {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

fn level_name(l: Level) -> &'static str {
    match l {
        Level::Junior => "junior",
        Level::Senior => "senior",
        Level::Lead => "lead",
    }
}

fn shape_name(s: &Shape) -> String {
    match s {
        Shape::Dot => "dot".to_string(),
        Shape::Circle(r) => format!("circle {}", r),
        Shape::Rect(w, h) => format!("rect {}x{}", w, h),
    }
}

fn order_name(o: Ordering) -> &'static str {
    match o {
        Ordering::Less => "less",
        Ordering::Equal => "equal",
        Ordering::Greater => "greater",
    }
}

fn search(r: Result<usize, usize>) -> String {
    match r {
        Ok(i) => format!("found at {}", i),
        Err(i) => format!("insert at {}", i),
    }
}

fn emp(dept: &str, level: Level, name: &str, age: u32) -> Employee {
    Employee { dept: dept.to_string(), level, name: name.to_string(), age }
}

fn main() {
    let mut staff = vec![
        emp("ops", Level::Senior, "Maya", 41),
        emp("dev", Level::Lead, "Ana", 38),
        emp("dev", Level::Junior, "Zed", 23),
        emp("ops", Level::Senior, "Liam", 35),
        emp("dev", Level::Junior, "Bo", 29),
    ];
    staff.sort();
    for e in &staff {
        println!("{:<4} {:<6} {} {}", e.dept, level_name(e.level), e.name, e.age);
    }
    let oldest = staff.iter().max_by_key(|e| e.age).unwrap();
    let last = staff.iter().max().unwrap();
    let first = staff.iter().min().unwrap();
    println!("oldest {} last {} first {}", oldest.name, last.name, first.name);
    println!("{} {}", staff[0] < staff[1], staff[3] >= staff[4]);
    println!("{} {}", order_name(staff[1].cmp(&staff[0])), order_name(staff[2].cmp(&staff[2])));
    let wanted = emp("ops", Level::Senior, "Liam", 35);
    println!("{}; {}", search(staff.binary_search(&wanted)), search(staff.binary_search(&emp("ops", Level::Lead, "X", 1))));

    let mut versions = vec![Version(1, 10, 0), Version(1, 2, 3), Version(0, 9, 9), Version(1, 2, 0)];
    versions.sort_unstable();
    for v in &versions {
        print!("{}.{}.{} ", v.0, v.1, v.2);
    }
    println!();
    let newest = versions.iter().copied().max().unwrap();
    println!("{}.{}.{} {}", newest.0, newest.1, newest.2, Version(2, 0, 0) > newest);
    println!("{}", level_name(std::cmp::max(Level::Junior, Level::Lead)));
    println!("{}", level_name(Level::Senior.min(Level::Junior)));

    let mut shapes = vec![Shape::Rect(2, 1), Shape::Dot, Shape::Circle(5), Shape::Rect(1, 9), Shape::Circle(-1)];
    shapes.sort();
    let named: Vec<String> = shapes.iter().map(|s| shape_name(s)).collect();
    println!("{}", named.join(", "));
    println!("{} {}", Shape::Dot < Shape::Circle(0), Shape::Rect(1, 2) > Shape::Rect(1, 1));

    let mut tasks = vec![
        Task { priority: 1, name: "sweep".to_string() },
        Task { priority: 5, name: "deploy".to_string() },
        Task { priority: 5, name: "build".to_string() },
        Task { priority: 3, name: "test".to_string() },
    ];
    tasks.sort();
    let names: Vec<&str> = tasks.iter().map(|t| t.name.as_str()).collect();
    println!("{:?}", names);
    println!("{}", tasks[0] < tasks[1]);
    let top = tasks.iter().min().unwrap();
    println!("{}", top.name);

    let mut pairs: Vec<(i32, String)> = vec![(2, "b".to_string()), (1, "z".to_string()), (2, "a".to_string())];
    pairs.sort();
    println!("{:?}", pairs);
    println!("{}", (1, "b") < (1, "c"));

    let words = vec!["pear", "fig", "apple"];
    let mut refs: Vec<&str> = words.iter().copied().collect();
    refs.sort();
    println!("{:?}", refs);
    let sizes = vec![30usize, 4, 17];
    let mut by_ref: Vec<&usize> = sizes.iter().collect();
    by_ref.sort();
    println!("{:?}", by_ref);
}
