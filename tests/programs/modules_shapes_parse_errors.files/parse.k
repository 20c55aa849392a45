use crate::errors::AppError;
use crate::geometry::shapes::Shape;

fn num(parts: &[&str], at: usize, what: &'static str) -> Result<f64, AppError> {
    let s = parts.get(at).ok_or(AppError::MissingField(what))?;
    let v: f64 = s.parse()?;
    if v < 0.0 {
        return Err(AppError::Negative(v));
    }
    Ok(v)
}

pub fn shape(line: &str) -> Result<Shape, AppError> {
    let parts: Vec<&str> = line.split_whitespace().collect();
    let kind = parts.first().ok_or_else(|| AppError::MissingField("kind"))?;
    match *kind {
        "circle" => Ok(Shape::Circle { r: num(&parts, 1, "radius")? }),
        "rect" => {
            let w = num(&parts, 1, "width")?;
            let h = num(&parts, 2, "height")?;
            Ok(Shape::Rect(w, h))
        }
        "square" => num(&parts, 1, "side").map(Shape::Square),
        other => Err(AppError::UnknownShape(other.to_string())),
    }
}
