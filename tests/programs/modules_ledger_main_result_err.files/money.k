use crate::ledger::LedgerError;

pub type Cents = i64;

pub fn parse_cents(text: &str) -> Result<Cents, LedgerError> {
    let (whole, frac) = match text.split_once('.') {
        Some((w, f)) => (w, f),
        None => (text, "0"),
    };
    if frac.len() > 2 {
        return Err(LedgerError::Precision(text.to_string()));
    }
    let w: i64 = whole.parse().map_err(|_| LedgerError::Amount(text.to_string()))?;
    let mut f: i64 = frac.parse().map_err(|_| LedgerError::Amount(text.to_string()))?;
    if frac.len() == 1 {
        f *= 10;
    }
    Ok(w * 100 + f)
}

pub fn show(c: Cents) -> String {
    let sign = if c < 0 { "-" } else { "" };
    format!("{}{}.{:02}", sign, c.abs() / 100, c.abs() % 100)
}
