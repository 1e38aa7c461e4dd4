#!/usr/bin/env python3
"""Writes a list answer of expenses, as the service sends it, for the JSON benchmarks.

usage: gen_expenses.py OUT [COUNT]   (COUNT defaults to 100000, about 36 MB)
"""
import json
import random
import sys
import uuid

DESCRIPTIONS = ["Coffee at the corner café", "Weekly groceries", "Train ticket to Lyon",
                "Electricity bill — November", "Dinner with friends", "Book: \"Thinking in Systems\"",
                "Gym membership", "Pharmacy", "Taxi <airport> & tip", "Streaming subscription"]
KINDS = ["expense", "refund", "transfer"]


def uid(rng):
    return str(uuid.UUID(int=rng.getrandbits(128), version=4))


def expense(rng, categories, accounts):
    cents = rng.randint(50, 250000)
    amount = f"{cents // 100}.{cents % 100:02d}"
    day = f"2026-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"
    at = f"{day} {rng.randint(0, 23):02d}:{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d}"
    foreign = rng.random() < 0.3
    return {
        "id": uid(rng),
        "amount": amount,
        "currency": rng.choice(["EUR", "EUR", "EUR", "USD", "GBP"]),
        "description": rng.choice(DESCRIPTIONS),
        "categoryId": rng.choice(categories),
        "occurredOn": day,
        "createdAt": f"{at}.{rng.randint(0, 999999):06d}+00",
        "accountId": rng.choice(accounts),
        "originalAmount": f"{cents * 11 // 1000}.{cents % 100:02d}" if foreign else None,
        "fxRate": f"{rng.uniform(0.5, 1.5):.6f}" if foreign else "1",
        "kind": rng.choice(KINDS),
        "isRecurring": rng.random() < 0.1,
        "tagCount": rng.randint(0, 4),
    }


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    rng = random.Random(20261130)
    categories = [uid(rng) for _ in range(40)]
    accounts = [uid(rng) for _ in range(6)]
    items = [expense(rng, categories, accounts) for _ in range(count)]
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        json.dump({"items": items, "nextCursor": None}, f, ensure_ascii=False, separators=(",", ":"))


if __name__ == "__main__":
    main()
