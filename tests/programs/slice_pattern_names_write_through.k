// Names a slice pattern binds in a sequence matched through `&mut` are
// places in it: a write through them, or a swap of two, changes the array
// or vector matched.
fn bump_ends(v: &mut Vec<i32>) {
    if let [first, .., last] = v.as_mut_slice() {
        *first += 100;
        *last -= 1;
    }
}

fn main() {
    let mut arr = [1, 2, 3];
    if let [first, .., last] = &mut arr { std::mem::swap(first, last); }
    println!("{:?}", arr);

    let mut v = vec![1, 2, 3, 4];
    match v.as_mut_slice() {
        [a, rest @ .., z] => { *a *= 5; *z += rest.len() as i32; }
        _ => {}
    }
    println!("{:?}", v);
    bump_ends(&mut v);
    println!("{:?}", v);

    let mut grid = [[0; 2]; 2];
    if let [top, bottom] = &mut grid {
        top[1] = 7;
        bottom[0] = 9;
    }
    println!("{:?}", grid);

    let mut pair = [10, 20];
    let [a, b] = &mut pair;
    *a += *b;
    println!("{:?}", pair);

    let fixed = [4, 5, 6];
    if let [x, ..] = fixed { println!("{} {:?}", x + 1, fixed); }
}
