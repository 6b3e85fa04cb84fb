#!/usr/bin/env python3
"""Small clients of swipelegion-server for the load and fault runs (standard library only).

  slclient.py tokens  --url URL --devices N --out FILE
      signs in N fresh devices; writes "player token" lines for the wrk script.
  slclient.py burst   --url URL --players N --seconds S --journal FILE [--tokens-out FILE]
      N players each send score reports and event batches, one at a time, retrying
      each until the server acknowledges it (any answer but 5xx / 429 / no answer),
      like the game's outbox; every acknowledged write is appended to the journal.
  slclient.py history --url URL [--days D] [--players-per-day N]
      a month of made-up play with past client times (for a look at the operator's page).
  slclient.py check-writes --journal FILE --db-cmd CMD
      every acknowledged write is stored, none twice, nothing else stored for them.
  slclient.py check-ranks  --url URL --tokens FILE --db-cmd CMD [--sample N]
      the server's rank of each player (and its top 100) equals a count in the database.

CMD is "sqlite:PATH" (read with Python's sqlite3), or a command that runs the SQL text on
its stdin and prints rows as "a|b|c" (e.g. `psql URL -At -F '|' -q`); the SQL is plain
and runs on SQLite and PostgreSQL.
"""

import argparse
import http.client
import json
import os
import random
import secrets
import shlex
import subprocess
import sys
import threading
import time
import urllib.parse


class Api:
    """One keep-alive connection; reconnects after any network error."""

    def __init__(self, url, timeout=10.0):
        u = urllib.parse.urlsplit(url)
        self.host, self.port = u.hostname, u.port or 80
        self.timeout = timeout
        self.conn = None

    def call(self, method, path, body=None, token=None):
        """(status, decoded body or None, headers); status 0 when there was no answer."""
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = "Bearer " + token
        data = None if body is None else json.dumps(body).encode()
        try:
            if self.conn is None:
                self.conn = http.client.HTTPConnection(self.host, self.port, timeout=self.timeout)
            self.conn.request(method, path, body=data, headers=headers)
            resp = self.conn.getresponse()
            raw = resp.read()
            try:
                doc = json.loads(raw) if raw else None
            except ValueError:
                doc = None
            if resp.getheader("Connection", "").lower() == "close":
                self.close()
            return resp.status, doc, resp
        except (OSError, http.client.HTTPException):
            self.close()
            return 0, None, None

    def close(self):
        if self.conn is not None:
            self.conn.close()
            self.conn = None


def retryable(status):
    return status == 0 or status == 429 or status >= 500


def deliver(api, method, path, body, token_box, deadline):
    """Sends until acknowledged (the outbox's rule); signs in again when the token lapses."""
    delay = 0.05
    while True:
        status, doc, resp = api.call(method, path, body, token_box["token"])
        if status == 401 and token_box.get("device"):
            s, d, _ = api.call("POST", "/v1/session", {"device": token_box["device"]})
            if s == 200:
                token_box["token"] = d["token"]
                continue
        if not retryable(status):
            return status, doc
        if time.time() > deadline:
            raise RuntimeError(f"{path}: no acknowledgement before the deadline (last status {status})")
        wait = delay
        if status == 429 and resp is not None and resp.getheader("Retry-After"):
            wait = max(wait, float(resp.getheader("Retry-After")))
        time.sleep(wait)
        delay = min(delay * 2, 1.0)


def sign_in(api, device, deadline):
    box = {"token": None}
    status, doc = deliver(api, "POST", "/v1/session", {"device": device}, box, deadline)
    if status != 200:
        raise RuntimeError(f"sign-in answered {status}: {doc}")
    return doc


def new_key(prefix):
    return (prefix + "-" + secrets.token_hex(12))[:64]


def now_ms():
    return int(time.time() * 1000)


# ---- tokens -------------------------------------------------------------------------------


def cmd_tokens(args):
    deadline = time.time() + args.timeout
    rows = [None] * args.devices
    errors = []

    def work(first):
        api = Api(args.url)
        try:
            for i in range(first, args.devices, args.threads):
                doc = sign_in(api, secrets.token_hex(16), deadline)
                rows[i] = f"{doc['player']} {doc['token']}"
        except Exception as e:  # reported below
            errors.append(str(e))

    threads = [threading.Thread(target=work, args=(t,)) for t in range(args.threads)]
    started = time.time()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        sys.exit("tokens: " + errors[0])
    tmp = args.out + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(rows) + "\n")
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, args.out)
    print(f"tokens: {args.devices} devices signed in in {time.time() - started:.1f} s")


# ---- burst --------------------------------------------------------------------------------


def cmd_burst(args):
    stop_at = time.time() + args.seconds
    give_up = stop_at + args.grace
    lock = threading.Lock()
    journal = open(args.journal, "a", buffering=1)
    signed = {}
    counts = {"scores": 0, "batches": 0, "events": 0, "retried": 0, "duplicates": 0}
    errors = []

    def record(line):
        with lock:
            journal.write(line + "\n")
            journal.flush()

    def player(n):
        api = Api(args.url)
        device = secrets.token_hex(16)
        try:
            doc = sign_in(api, device, give_up)
            box = {"token": doc["token"], "device": device}
            pid = doc["player"]
            signed[n] = (pid, box)
            total = 0
            i = 0
            while time.time() < stop_at:
                i += 1
                if i % 3:
                    total += 1
                    key = new_key(f"s{n}")
                    body = {"player": pid, "reports": [{"key": key, "total": total, "time": now_ms()}]}
                    status, reply = deliver(api, "POST", "/v1/scores", body, box, give_up)
                    if status != 200:
                        raise RuntimeError(f"scores answered {status}: {reply}")
                    result = reply["results"][0]
                    with lock:
                        counts["scores"] += 1
                        counts["duplicates"] += result["status"] == "duplicate"
                    record(f"score {pid} {key} {total} {result['status']}")
                else:
                    key = new_key(f"e{n}")
                    size = random.randint(1, 8)
                    events = [{"name": "level", "param": "level_state", "value": "start", "time": now_ms()}
                              for _ in range(size)]
                    status, reply = deliver(api, "POST", "/v1/events", {"key": key, "events": events}, box, give_up)
                    if status != 200:
                        raise RuntimeError(f"events answered {status}: {reply}")
                    with lock:
                        counts["batches"] += 1
                        counts["events"] += size
                        counts["duplicates"] += bool(reply.get("duplicate"))
                    record(f"events {pid} {key} {size}")
        except Exception as e:
            errors.append(f"player {n}: {e}")

    threads = [threading.Thread(target=player, args=(n,)) for n in range(args.players)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    journal.close()
    if args.tokens_out:
        with open(args.tokens_out, "w") as f:
            f.writelines(f"{pid} {box['token']}\n" for pid, box in signed.values())
    print("burst: acknowledged {scores} score reports, {batches} event batches ({events} events); "
          "{duplicates} answered as duplicates of a write whose answer was lost".format(**counts))
    if errors:
        sys.exit("burst: " + "; ".join(errors[:3]))


# ---- history ------------------------------------------------------------------------------


def cmd_history(args):
    """A month of made-up play sent through the API with past client times: the operator page's picture."""
    rng = random.Random(args.seed)
    deadline = time.time() + 600
    api = Api(args.url)
    day_ms = 86400000
    today = now_ms() // day_ms * day_ms
    sent = 0
    for d in range(args.days):
        for _ in range(int(args.players_per_day * (1 + d / args.days))):
            doc = sign_in(api, secrets.token_hex(16), deadline)
            box = {"token": doc["token"]}
            for day in range(d, args.days):
                if day > d and rng.random() > (0.45 if day == d + 1 else 0.22):
                    continue
                t = today - (args.days - 1 - day) * day_ms + rng.randint(6, 20) * 3600000
                events = [{"name": "shop", "param": "shop_open", "value": "normal_shop", "time": t}]
                for _ in range(rng.randint(1, 4)):
                    t += 60000
                    events.append({"name": "level", "param": "level_state", "value": "start", "time": t})
                    if rng.random() < 0.86:
                        t += 150000
                        events.append({"name": "level", "param": "level_state",
                                       "value": "pass" if rng.random() < 0.55 else "fail", "time": t})
                status, reply = deliver(api, "POST", "/v1/events", {"key": new_key("h"), "events": events}, box,
                                        deadline)
                if status != 200:
                    sys.exit(f"history: events answered {status}: {reply}")
                sent += len(events)
    for total in (90000, 250000):
        doc = sign_in(api, secrets.token_hex(16), deadline)
        deliver(api, "POST", "/v1/scores",
                {"player": doc["player"], "reports": [{"key": new_key("x"), "total": total, "time": now_ms()}]},
                {"token": doc["token"]}, deadline)
    print(f"history: {sent} events over {args.days} days")


# ---- checks -------------------------------------------------------------------------------


def sql(db_cmd, text):
    if db_cmd.startswith("sqlite:"):
        import sqlite3
        db = sqlite3.connect("file:" + db_cmd[len("sqlite:"):] + "?mode=ro", uri=True)
        try:
            return [[str(v) for v in row] for row in db.execute(text)]
        finally:
            db.close()
    out = subprocess.run(shlex.split(db_cmd), input=text, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"database query failed: {out.stderr.strip()}")
    return [line.split("|") for line in out.stdout.splitlines() if line.strip()]


def int_list(values):
    return ",".join(str(int(v)) for v in sorted(set(values)))


def cmd_check_writes(args):
    scores, batches = {}, {}
    best = {}
    for line in open(args.journal):
        kind, pid, key, n, *rest = line.split()
        if kind == "score":
            scores[(int(pid), key)] = int(n)
            if not rest or rest[0] == "ranked" or rest[0] == "duplicate":
                best[int(pid)] = max(best.get(int(pid), 0), int(n))
        else:
            batches[(int(pid), key)] = int(n)
    players = {p for p, _ in scores} | {p for p, _ in batches}
    if not players:
        sys.exit("check-writes: the journal is empty")
    ids = int_list(players)
    stored_scores = {}
    for pid, key, total in sql(args.db_cmd, f"SELECT player, key, total FROM score_reports WHERE player IN ({ids});"):
        k = (int(pid), key)
        stored_scores.setdefault(k, []).append(int(total))
    stored_batches = {}
    for pid, key, n in sql(args.db_cmd,
                           "SELECT b.player, b.key, COUNT(e.batch) FROM event_batches b LEFT JOIN events e "
                           f"ON e.batch = b.id WHERE b.player IN ({ids}) GROUP BY b.id, b.player, b.key;"):
        stored_batches.setdefault((int(pid), key), []).append(int(n))
    stored_best = {int(p): int(b) for p, b in sql(args.db_cmd,
                                                  f"SELECT player, best FROM best_scores WHERE player IN ({ids});")}

    faults = []
    missing = [k for k in scores if k not in stored_scores]
    twice = [k for k, v in stored_scores.items() if len(v) != 1]
    wrong = [k for k in scores if k in stored_scores and stored_scores[k] != [scores[k]]]
    extra = [k for k in stored_scores if k not in scores]
    if missing: faults.append(f"{len(missing)} acknowledged score reports missing, e.g. {missing[0]}")
    if twice: faults.append(f"{len(twice)} score reports stored more than once")
    if wrong: faults.append(f"{len(wrong)} score reports stored with another total")
    if extra: faults.append(f"{len(extra)} score reports stored that were never acknowledged")
    bmissing = [k for k in batches if k not in stored_batches]
    btwice = [k for k, v in stored_batches.items() if len(v) != 1]
    bwrong = [k for k in batches if k in stored_batches and stored_batches[k] != [batches[k]]]
    bextra = [k for k in stored_batches if k not in batches]
    if bmissing: faults.append(f"{len(bmissing)} acknowledged event batches missing, e.g. {bmissing[0]}")
    if btwice: faults.append(f"{len(btwice)} event batches stored more than once")
    if bwrong: faults.append(f"{len(bwrong)} event batches stored with another number of events")
    if bextra: faults.append(f"{len(bextra)} event batches stored that were never acknowledged")
    bad_best = [p for p, b in best.items() if stored_best.get(p) != b]
    if bad_best: faults.append(f"{len(bad_best)} players' best total differs from their best acknowledged report")
    events = sum(batches.values())
    print(f"check-writes: {len(players)} players, {len(scores)} score reports, {len(batches)} event batches "
          f"({events} events) acknowledged; stored: {sum(map(len, stored_scores.values()))} reports, "
          f"{sum(sum(v) for v in stored_batches.values())} events")
    if faults:
        sys.exit("check-writes: FAILED: " + "; ".join(faults))
    print("check-writes: every acknowledged write stored exactly once")


# The exact rank from the rows: 1 + players ahead (higher best, or equal best reached earlier;
# the SQLite store orders ties by `seq`, the PostgreSQL one by `tie`).
RANKS_SQL = ("SELECT player, best, rk FROM (SELECT player, best, ROW_NUMBER() OVER (ORDER BY best DESC, {order} ASC) "
             "AS rk FROM best_scores) AS r WHERE player IN ({ids}) OR rk <= 100 ORDER BY rk;")


def cmd_check_ranks(args):
    rows = [line.split() for line in open(args.tokens) if line.strip()]
    random.seed(7)
    sample = rows if args.sample <= 0 or args.sample >= len(rows) else random.sample(rows, args.sample)
    api = Api(args.url)
    answers = {}
    top = None
    deadline = time.time() + 120
    for pid, token in sample:
        status, doc = deliver(api, "GET", "/v1/leaderboard?top=100&around=0", None, {"token": token}, deadline)
        if status != 200:
            sys.exit(f"check-ranks: leaderboard answered {status}: {doc}")
        me = doc.get("me")
        answers[int(pid)] = (me["rank"], me["total"]) if me else None
        top = [(r["player"], r["rank"], r["total"]) for r in doc["top"]]
    db = {}
    db_top = []
    for pid, best, rk in sql(args.db_cmd, RANKS_SQL.format(ids=int_list(answers), order=args.order)):
        db[int(pid)] = (int(rk), int(best))
        if int(rk) <= 100:
            db_top.append((int(pid), int(rk), int(best)))
    wrong = [(p, a, db.get(p)) for p, a in answers.items() if a != db.get(p)]
    if top != db_top:
        wrong.append(("top 100", top[:3], db_top[:3]))
    print(f"check-ranks: {len(answers)} players' ranks and the top 100 compared with a count in the database")
    if wrong:
        sys.exit(f"check-ranks: FAILED for {len(wrong)}, e.g. {wrong[:3]} (server, database)")
    print("check-ranks: every rank exact")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    t = sub.add_parser("tokens")
    t.add_argument("--url", required=True)
    t.add_argument("--devices", type=int, default=2000)
    t.add_argument("--threads", type=int, default=8)
    t.add_argument("--timeout", type=float, default=300)
    t.add_argument("--out", required=True)
    b = sub.add_parser("burst")
    b.add_argument("--url", required=True)
    b.add_argument("--players", type=int, default=8)
    b.add_argument("--seconds", type=float, default=10)
    b.add_argument("--grace", type=float, default=60, help="how long a write may wait for the server to come back")
    b.add_argument("--journal", required=True)
    b.add_argument("--tokens-out", help="where to write the players' tokens for check-ranks")
    h = sub.add_parser("history")
    h.add_argument("--url", required=True)
    h.add_argument("--days", type=int, default=30)
    h.add_argument("--players-per-day", type=int, default=12)
    h.add_argument("--seed", type=int, default=7)
    w = sub.add_parser("check-writes")
    w.add_argument("--journal", required=True)
    w.add_argument("--db-cmd", required=True)
    r = sub.add_parser("check-ranks")
    r.add_argument("--url", required=True)
    r.add_argument("--tokens", required=True)
    r.add_argument("--db-cmd", required=True)
    r.add_argument("--sample", type=int, default=500)
    r.add_argument("--order", choices=("seq", "tie"), default="seq", help="the column that orders equal totals")
    args = p.parse_args()
    {"tokens": cmd_tokens, "burst": cmd_burst, "check-writes": cmd_check_writes,
     "check-ranks": cmd_check_ranks, "history": cmd_history}[args.cmd](args)


if __name__ == "__main__":
    main()
