// Values declared as plain integers (parameters, annotated variables,
// integer fields of a known struct) are neither pointers, structs nor
// arrays: reading through them is refused before anything runs.
struct Account { id: i64, balance: i64 }

fn balance_of(handle: i64) -> i64 {
    *handle
}

fn main() -> i64 {
    let count: i64 = 3;
    let acct = Account { id: 7, balance: 100 };
    let flag = count > 2;
    println(1);
    let a = count.total;
    let b = acct.balance[0];
    let c = *acct.id;
    let d = acct[1];
    let e = flag[0];
    a + b + c + d + e + balance_of(count)
}
