enum State {
    Idle,
    Running(i64),
    Done { code: i64 },
}

fn step(s: State) -> State {
    match s {
        State::Idle => State::Running(0),
        State::Running(n) => {
            if n >= 3 {
                State::Done { code: n * 10 }
            } else {
                State::Running(n + 1)
            }
        },
        State::Done { code: c } => State::Done { code: c },
    }
}

fn code_of(s: &State) -> i64 {
    match s {
        State::Done { code: c } => *c,
        State::Running(n) => *n,
        State::Idle => 0,
        _ => -1,
    }
}

fn main() -> i64 {
    let mut s = State::Idle;
    let mut steps = 0;
    while steps < 6 {
        s = step(s);
        steps += 1;
    }
    code_of(&s)
}
