use std::collections::BTreeSet;

#[derive(Debug, Clone, Copy, PartialEq, Eq)]
enum Motion { Idle, Up, Down, DoorsOpen(u8) }

#[derive(Debug)]
struct Elevator {
    floor: i32,
    motion: Motion,
    requests: BTreeSet<i32>,
    trips: u32,
}

const TOP: i32 = 9;
const DOOR_TICKS: u8 = 2;

impl Elevator {
    fn call(&mut self, floor: i32) -> bool {
        if !(0..=TOP).contains(&floor) { return false; }
        self.requests.insert(floor)
    }
    fn tick(&mut self) {
        self.motion = match self.motion {
            Motion::DoorsOpen(0) => self.pick(),
            Motion::DoorsOpen(n) => Motion::DoorsOpen(n - 1),
            Motion::Idle => self.pick(),
            m @ (Motion::Up | Motion::Down) => {
                self.floor += if m == Motion::Up { 1 } else { -1 };
                if self.requests.remove(&self.floor) {
                    self.trips += 1;
                    Motion::DoorsOpen(DOOR_TICKS)
                } else {
                    m
                }
            }
        };
    }
    fn pick(&mut self) -> Motion {
        if self.requests.remove(&self.floor) {
            return Motion::DoorsOpen(DOOR_TICKS);
        }
        let above = self.requests.range(self.floor + 1..).next().copied();
        let below = self.requests.range(..self.floor).last().copied();
        match (above, below) {
            (None, None) => Motion::Idle,
            (Some(_), None) => Motion::Up,
            (None, Some(_)) => Motion::Down,
            (Some(a), Some(b)) if a - self.floor <= self.floor - b => Motion::Up,
            _ => Motion::Down,
        }
    }
}

#[derive(Debug, Clone, Copy, PartialEq)]
enum Light { Red, Green, Yellow }

impl Light {
    fn next(self) -> (Light, u32) {
        match self {
            Light::Red => (Light::Green, 4),
            Light::Green => (Light::Yellow, 1),
            Light::Yellow => (Light::Red, 3),
        }
    }
}

fn main() {
    let mut e = Elevator { floor: 3, motion: Motion::Idle, requests: BTreeSet::new(), trips: 0 };
    let calls = [(0, 7), (0, 1), (2, 12), (5, 3), (9, 8), (9, 0)];
    let mut t = 0;
    let mut ci = 0;
    let mut last = e.motion;
    while t < 40 {
        while ci < calls.len() && calls[ci].0 == t {
            let ok = e.call(calls[ci].1);
            println!("t={} call {} accepted={}", t, calls[ci].1, ok);
            ci += 1;
        }
        e.tick();
        if e.motion != last {
            println!("t={:2} floor {} {:?} pending {:?}", t, e.floor, e.motion, e.requests);
            last = e.motion;
        }
        if e.motion == Motion::Idle && ci == calls.len() { break; }
        t += 1;
    }
    println!("{:#?}", e);
    let mut light = Light::Red;
    let mut left = 3;
    let mut seq = String::new();
    for _ in 0..12 {
        seq.push(match light { Light::Red => 'R', Light::Green => 'G', Light::Yellow => 'Y' });
        left -= 1;
        if left == 0 {
            let (n, d) = light.next();
            light = n;
            left = d;
        }
    }
    println!("{} {:?}", seq, light);
}
