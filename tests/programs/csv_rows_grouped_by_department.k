use std::collections::HashMap;
use std::fmt::Write;

#[derive(Debug, Clone)]
struct Row {
    name: String,
    dept: String,
    salary: f64,
    age: u8,
}

#[derive(Debug)]
enum RowError {
    Columns(usize, usize),
    Salary(String),
    Age(std::num::ParseIntError),
}

fn parse_row(line: &str) -> Result<Row, RowError> {
    let cols: Vec<&str> = line.split(',').map(|c| c.trim()).collect();
    if cols.len() != 4 {
        return Err(RowError::Columns(4, cols.len()));
    }
    let salary = cols[2].parse::<f64>().map_err(|_| RowError::Salary(cols[2].to_owned()))?;
    let age = cols[3].parse::<u8>().map_err(RowError::Age)?;
    Ok(Row { name: cols[0].to_string(), dept: cols[1].to_string(), salary, age })
}

fn main() {
    let data = "name,dept,salary,age
alice, eng, 120000.50, 34
bob,eng,95000,29
carol,sales,70000,41
dave,sales,abc,30
erin,ops,65000.25,300
frank,ops,72000
gina,eng,130500.75,38";
    let mut rows = Vec::new();
    for (i, line) in data.lines().enumerate().skip(1) {
        match parse_row(line) {
            Ok(r) => rows.push(r),
            Err(RowError::Columns(want, got)) => println!("line {}: want {} columns, got {}", i + 1, want, got),
            Err(RowError::Salary(s)) => println!("line {}: bad salary {:?}", i + 1, s),
            Err(RowError::Age(e)) => println!("line {}: bad age: {}", i + 1, e),
        }
    }
    let mut by_dept: HashMap<&str, Vec<&Row>> = HashMap::new();
    for r in &rows {
        by_dept.entry(r.dept.as_str()).or_default().push(r);
    }
    let mut depts: Vec<_> = by_dept.keys().copied().collect();
    depts.sort();
    let mut report = String::new();
    writeln!(&mut report, "{:<6} {:>3} {:>12} {:>6}", "dept", "n", "avg salary", "age").unwrap();
    for d in &depts {
        let members = &by_dept[d];
        let avg = members.iter().map(|r| r.salary).sum::<f64>() / members.len() as f64;
        let mean_age = members.iter().map(|r| r.age as u32).sum::<u32>() as f64 / members.len() as f64;
        writeln!(&mut report, "{:<6} {:>3} {:>12.2} {:>6.1}", d, members.len(), avg, mean_age).unwrap();
    }
    print!("{report}");
    let oldest = rows.iter().max_by_key(|r| r.age).map(|r| r.name.clone()).unwrap_or_default();
    let richest = rows.iter().max_by(|a, b| a.salary.partial_cmp(&b.salary).unwrap()).unwrap();
    println!("oldest {oldest}, richest {} ({:.0})", richest.name, richest.salary);
    let csv_out: Vec<String> = rows.iter().map(|r| format!("{}|{:08.1}|{:#06x}", r.name.to_uppercase(), r.salary, r.age)).collect();
    for line in &csv_out {
        println!("{}", line);
    }
    let initials: String = rows.iter().map(|r| r.name.as_bytes()[0] as char).collect();
    println!("{} {}", initials, &initials[1..3]);
    let total: f64 = rows.iter().map(|r| r.salary).sum();
    println!("{:e} {:10.3e} {:?}", total, total, total);
}
