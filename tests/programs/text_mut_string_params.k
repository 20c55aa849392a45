// A report built by helper functions that append to the caller's String
// through `&mut String`: push_str, push and write! all change the caller's
// text (before, they changed a copy and the caller's text stayed empty).
use std::fmt::Write;

struct Report {
    body: String,
    lines: i64,
}

fn heading(out: &mut String, title: &str) {
    out.push_str("== ");
    out.push_str(title);
    out.push('\n');
}

fn row(out: &mut String, name: &str, value: i64) {
    writeln!(out, "{:<6}{:>5}", name, value).unwrap();
}

fn add_line(report: &mut Report, text: &str) {
    report.body.push_str(text);
    report.body.push('\n');
    report.lines += 1;
}

fn main() {
    let mut out = String::new();
    heading(&mut out, "stock");
    row(&mut out, "apples", 12);
    row(&mut out, "pears", 7);
    print!("{}", out);
    println!("{} bytes", out.len());

    let mut report = Report { body: String::new(), lines: 0 };
    add_line(&mut report, "first");
    add_line(&mut report, "second");
    print!("{}", report.body);
    println!("{} lines", report.lines);
}
