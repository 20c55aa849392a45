// A heap of tasks by priority: BinaryHeap is not built, so the program is
// refused rather than popping its elements in the order they came.
use std::collections::BinaryHeap;

fn main() {
    let priorities = vec![4, 2, 9, 1];
    let mut heap: BinaryHeap<i32> = priorities.into_iter().collect();
    while let Some(top) = heap.pop() {
        println!("{}", top);
    }
}
