// A field of a struct pattern written with a binding mode binds the field by
// its own name: `ref mut` writes through to the matched value, `mut` makes a
// copy the arm may change, `ref` reads it.
#[derive(Debug, Clone, PartialEq)]
enum Role {
    Engineer { level: u8, langs: Vec<String> },
    Intern,
}

#[derive(Debug)]
struct Badge {
    id: u32,
    owner: String,
}

fn promote(role: &mut Role) {
    if let Role::Engineer { ref mut level, .. } = role {
        *level = level.wrapping_add(200);
    }
}

fn main() {
    let mut r = Role::Engineer { level: 100, langs: vec!["rust".to_string()] };
    promote(&mut r);
    promote(&mut r);
    match r {
        Role::Engineer { ref mut langs, level } => {
            langs.push(format!("level{}", level));
        }
        Role::Intern => {}
    }
    println!("{:?}", r);

    let b = Badge { id: 7, owner: "ann".to_string() };
    let Badge { mut id, ref owner } = b;
    id += 1000;
    println!("{} {} {:?}", id, owner, b);

    let mut badges = vec![Badge { id: 1, owner: "x".to_string() }, Badge { id: 2, owner: "y".to_string() }];
    for Badge { ref mut id, owner } in badges.iter_mut() {
        *id *= 10;
        owner.push('!');
    }
    println!("{:?} {}", badges, Role::Intern == Role::Intern);
}
