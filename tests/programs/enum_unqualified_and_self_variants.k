enum Suit { Hearts, Spades }
enum Card { Number(i64, Suit), Face { rank: i64, suit: Suit }, Joker }

struct Hand { first: Card, size: i64 }

impl Card {
    fn value(&self) -> i64 {
        match self {
            Self::Number(n, _) => *n,
            Self::Face { rank, .. } => 10 + rank,
            Self::Joker => 0,
        }
    }
    fn is_red(&self) -> bool {
        match self {
            Number(_, Hearts) | Face { suit: Hearts, .. } => true,
            _ => false,
        }
    }
}

fn main() -> i64 {
    let cards = [Number(7, Hearts), Face { rank: 2, suit: Spades }, Joker, Card::Number(3, Suit::Spades)];
    let mut total = 0;
    let mut red = 0;
    for c in cards {
        total = total + c.value();
        if c.is_red() { red = red + 1; }
    }
    println(total);
    println(red);
    let a = Hand { first: Number(2, Hearts), size: 1 };
    let b = Hand { first: Number(2, Hearts), size: 1 };
    let c = Hand { first: Number(2, Spades), size: 1 };
    if a == b { println("same hands"); }
    if a != c { println("different hands"); }
    total
}
