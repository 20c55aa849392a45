// `..` in a tuple variant's or tuple struct's pattern skips the fields it
// stands for, at the front, the back or between; a name bound to a part of
// a tuple reached through `&mut` writes into that tuple.
#[derive(Debug, Clone, Copy)]
enum Packet {
    Data(u8, u16, u32, u8),
    Ack(u16),
}

#[derive(Debug)]
struct Version(u32, u32, u32);

fn checksum(p: &Packet) -> u32 {
    match p {
        Packet::Data(0, ..) => 0,
        Packet::Data(kind, .., tail) => *kind as u32 * 100 + *tail as u32,
        Packet::Ack(..) => 1,
    }
}

fn main() {
    let packets = [Packet::Data(2, 7, 9000, 5), Packet::Ack(3), Packet::Data(0, 1, 2, 3)];
    for p in &packets {
        let seq = match p {
            Packet::Data(_, seq, ..) | Packet::Ack(seq) => *seq,
        };
        let body = if let Packet::Data(.., len, _) = p { *len } else { 0 };
        println!("{:?}: seq {} body {} sum {}", p, seq, body, checksum(p));
    }
    let v = Version(1, 4, 2);
    let Version(major, ..) = v;
    let Version(.., patch) = v;
    let Version(_, minor, _) = v;
    println!("{}.{}.{}", major, minor, patch);

    let mut stock = vec![("bolt", 4), ("nut", 0), ("gear", 12)];
    for entry in stock.iter_mut() {
        let (name, count) = entry;
        if *count == 0 {
            *count = name.len() as i32;
        }
    }
    for item in stock.iter_mut() {
        match item {
            (_, n) if *n > 10 => *n -= 10,
            (_, n) => *n += 1,
        }
    }
    println!("{:?}", stock);
    let mut point = (3, -4);
    let place = &mut point;
    let (x, y) = place;
    *x *= 2;
    *y = -*y;
    println!("{:?}", point);
}
