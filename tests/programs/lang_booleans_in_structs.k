struct Switch { on: bool, level: i64 }
struct Gauge { power: i64 }
fn flip(s: Switch) -> Switch { Switch { on: !s.on, level: s.level + 1 } }
fn main() -> i64 {
    let s = Switch { on: 1 < 2, level: 0 };
    if !s.on { println(1); } else { println(2); }
    let t = flip(s);
    if !t.on { println(3); } else { println(4); }
    let u = flip(t);
    println(u.on);
    println(u.level);
    let g = Gauge { power: 6 };
    println(!g.power);
    u.level
}
