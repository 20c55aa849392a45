// A set changes the vector a variable, field or element holds; a vector
// that nothing holds, or an element whose index a call computes (the place
// would be read twice), has no place to take the new vector.
fn pick() -> usize {
    0
}

fn main() {
    let vs = vec![vector_splat_i32x4(1)];
    vector_set_i32x4(vs[pick()], 0, 2);
    vector_set_i32x4(vector_splat_i32x4(1), 0, 2);
    println!("{}", vector_get_i32x4(vs[0], 0));
}
