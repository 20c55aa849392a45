use std::cmp::Ordering;

#[derive(Debug, Clone, Eq, PartialEq)]
struct Version { major: u32, minor: u32 }
impl Ord for Version {
    fn cmp(&self, o: &Self) -> Ordering { self.major.cmp(&o.major).then(self.minor.cmp(&o.minor)) }
}
impl PartialOrd for Version {
    fn partial_cmp(&self, o: &Self) -> Option<Ordering> { Some(self.cmp(o)) }
}

#[derive(Debug, Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
struct Score { points: i32 }

fn parse(s: &str) -> Option<Version> {
    let (a, b) = s.split_once('.')?;
    Some(Version { major: a.parse::<u32>().ok()?, minor: b.parse::<u32>().ok()? })
}

fn main() {
    let newer = parse("2.1");
    let older = parse("2.0");
    let broken = parse("x");
    println!("{:?} {:?} {:?}", newer.cmp(&older), older.cmp(&newer), newer.cmp(&newer.clone()));
    println!("{} {} {}", newer > older, broken < older, broken == None);
    println!("{:?} {:?}", broken.cmp(&older), older.partial_cmp(&broken));
    let best = Some(Score { points: 7 });
    let worse = Some(Score { points: 3 });
    println!("{:?} {} {}", best.cmp(&worse), best >= worse, best.unwrap().points);
    let a = Some(5);
    let b = Some(3);
    let n: Option<i32> = None;
    println!("{:?} {:?} {:?} {}", a.cmp(&b), n.cmp(&b), a.partial_cmp(&n), a > b);
    let mut versions = vec![parse("1.5"), None, parse("0.9")];
    versions.sort_by(|x, y| x.cmp(y));
    println!("{:?}", versions);
    println!("{:?}", (1, Version { major: 1, minor: 2 }).cmp(&(1, Version { major: 1, minor: 1 })));
}
