// A `break` naming a label no loop around it carries stops the compile.
fn main() {
    'rows: for i in 0..3 {
        for j in 0..3 {
            if i + j == 3 {
                break 'columns;
            }
        }
    }
}
