// A snapshot taken by `clone` (or by copying a `Copy` value) owns what its
// options and results hold: changing the live state through `as_mut`
// afterwards leaves the snapshot as it was, and the other way round.
#[derive(Debug, Clone, Copy, PartialEq)]
struct Cursor { line: u32, col: u32 }

#[derive(Debug, Clone)]
struct Selection { from: Cursor, to: Cursor }

#[derive(Debug, Clone)]
struct Editor { cursor: Option<Cursor>, selection: Option<Box<Selection>>, lines: Result<Vec<String>, String> }

fn move_right(ed: &mut Editor, by: u32) {
    if let Some(c) = ed.cursor.as_mut() { c.col += by; }
    if let Some(sel) = ed.selection.as_mut() { sel.to.col += by; }
}

fn main() {
    let mut ed = Editor {
        cursor: Some(Cursor { line: 1, col: 4 }),
        selection: Some(Box::new(Selection { from: Cursor { line: 1, col: 0 }, to: Cursor { line: 1, col: 4 } })),
        lines: Ok(vec!["fn main() {}".to_string()]),
    };
    let undo = ed.clone();
    move_right(&mut ed, 3);
    if let Ok(lines) = ed.lines.as_mut() { lines.push(String::from("// end")); }
    println!("{:?} {:?}", undo.cursor, ed.cursor);
    println!("{:?} {:?}", undo.selection.as_ref().map(|s| s.to), ed.selection.map(|s| s.to));
    println!("{:?} {:?}", undo.lines.map(|l| l.len()), ed.lines.map(|l| l.len()));

    let marks = [Some(Cursor { line: 2, col: 2 }), None];
    let mut moved = marks;
    moved[0].as_mut().unwrap().line = 9;
    let pair = (Some(Cursor { line: 3, col: 1 }), "pair");
    let mut shifted = pair;
    if let Some(c) = shifted.0.as_mut() { c.col = 0; }
    println!("{:?} {:?}", marks, moved);
    println!("{:?} {:?}", pair, shifted);
    let saved = Some(Cursor { line: 5, col: 5 });
    let mut live = saved;
    if let Some(ref mut c) = live { c.line += 1; }
    println!("{} {:?} {:?}", saved == live, saved, live);
}
