#!/usr/bin/env python3
"""Kills the game with SIGKILL while the bot plays and saves, then checks what
it left: every saved file parses, nothing was moved aside as damaged, and no
completed game's progress is lost.

Half of the kills come at a random moment, half at a chosen call that changes
a saved file (a write, which may be cut in half first, an fsync, a truncate, a
rename), through the preloaded kill_at_file_call library. Runs in chains that
share one data folder, so each start also meets what the previous kill left.
Everything is drawn from --seed, so a failure repeats with the same seed.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

GAME_LINE = re.compile(r"^game (\d+): (won|lost|unfinished) in \d+ rounds?, trophies (\d+), coins (\d+)")


def check_files(args, folder, completed, last_trophies):
    """Returns a list of faults found in the data folder."""
    faults = []
    names = os.listdir(folder)
    for name in names:
        if ".corrupt" in name:
            faults.append(f"{name}: a saved file was found damaged and moved aside")
    prefs_path = os.path.join(folder, "preferences.json")
    prefs = None
    if os.path.exists(prefs_path):
        try:
            with open(prefs_path, encoding="utf-8") as f:
                prefs = json.load(f)
            if prefs.get("format") != "swipelegion-preferences":
                faults.append("preferences.json: not a preference file")
        except ValueError as e:
            faults.append(f"preferences.json does not parse: {e}")
    board_path = os.path.join(folder, "leaderboard.json")
    if os.path.exists(board_path):
        try:
            with open(board_path, encoding="utf-8") as f:
                json.load(f)
        except ValueError as e:
            faults.append(f"leaderboard.json does not parse: {e}")
    analytics_path = os.path.join(folder, "analytics.jsonl")
    if os.path.exists(analytics_path):
        with open(analytics_path, "rb") as f:
            lines = f.read().split(b"\n")
        # The last piece may be a line torn by the kill (cut at the next
        # start); every line before it must be whole.
        for number, line in enumerate(lines[:-1], 1):
            try:
                event = json.loads(line)
                if set(event) != {"name", "param", "value", "time"}:
                    faults.append(f"analytics.jsonl line {number}: {line[:80]!r}")
            except ValueError:
                faults.append(f"analytics.jsonl line {number} is torn or glued: {line[:80]!r}")
    ghost_games = 0
    if os.path.exists(os.path.join(folder, "fakeplayer.dat")):
        shown = subprocess.run([args.binary, "ghost", "show", "--data-dir", folder], capture_output=True, text=True)
        if shown.returncode != 0:
            faults.append(f"fakeplayer.dat does not read: {shown.stderr.strip()}")
        else:
            ghost_games = len(json.loads(shown.stdout)["SpawnRecord"])
    # Progress: every completed game was counted and its trophies kept. The
    # play count goes up when a game starts, so it may be one ahead.
    played = prefs["int"].get("playercount", 0) if prefs else 0
    trophies = prefs["int"].get("playertrophy", 0) if prefs else 0
    if played < completed:
        faults.append(f"{completed} games completed but the saved play count is {played}")
    if completed and played == completed and trophies != last_trophies:
        faults.append(f"the last completed game left {last_trophies} trophies but {trophies} are saved")
    if ghost_games < min(completed, 20):
        faults.append(f"{completed} games completed but the ghost record holds {ghost_games}")
    return faults


def run_chain(args, chain, runs, deadline):
    """One data folder, `runs` runs in a row (fewer once the time is up),
    each killed (or not) by plan."""
    rng = random.Random(f"{args.seed}-{chain}")
    folder = tempfile.mkdtemp(prefix="swipelegion-kill-")
    completed, last_trophies, kills, faults = 0, 0, 0, []
    try:
        for run in range(runs):
            if time.monotonic() > deadline:
                break
            env = dict(os.environ)
            at_call = rng.random() < 0.5
            if at_call:
                env["LD_PRELOAD"] = args.shim
                env["SWIPELEGION_KILL_AT_CALL"] = str(rng.randint(1, 25 * args.games))
                env["SWIPELEGION_KILL_TORN"] = "1" if rng.random() < 0.5 else "0"
            command = [args.binary, "--headless", "--autoplay", str(args.games), "--seed", str(rng.randint(1, 1 << 30)),
                       "--data-dir", folder]
            game = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
            if at_call:
                out, _ = game.communicate(timeout=60)
            else:
                try:
                    out, _ = game.communicate(timeout=rng.uniform(0.0, args.run_seconds))
                except subprocess.TimeoutExpired:
                    game.send_signal(signal.SIGKILL)
                    out, _ = game.communicate()
            killed = game.returncode == -signal.SIGKILL
            kills += killed
            if not killed and game.returncode != 0:
                faults.append(f"run {run} ended with {game.returncode}")
            for line in out.splitlines():
                m = GAME_LINE.match(line)
                if m and m.group(2) != "unfinished":
                    completed += 1
                    last_trophies = int(m.group(3))
            where = f"chain {chain} run {run} ({'at call ' + env['SWIPELEGION_KILL_AT_CALL'] if at_call else 'timed'})"
            faults += [f"{where}: {fault}" for fault in check_files(args, folder, completed, last_trophies)]
            if faults:
                break
    finally:
        if faults and args.keep:
            print(f"kept {folder}", file=sys.stderr)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    return kills, faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--shim", required=True, help="the kill_at_file_call library")
    parser.add_argument("--kills", type=int, default=300, help="stop after this many kills")
    parser.add_argument("--seconds", type=float, default=90, help="or after this long")
    parser.add_argument("--games", type=int, default=6, help="games the bot is asked to play per run")
    parser.add_argument("--runs", type=int, default=12, help="runs per data folder")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", action="store_true", help="keep the data folder of a failed chain")
    args = parser.parse_args()

    # A whole run unkilled, to spread the timed kills over the length of one.
    folder = tempfile.mkdtemp(prefix="swipelegion-kill-")
    start = time.monotonic()
    whole = subprocess.run([args.binary, "--headless", "--autoplay", str(args.games), "--seed", str(args.seed),
                            "--data-dir", folder], capture_output=True, text=True)
    args.run_seconds = (time.monotonic() - start) * 1.2
    shutil.rmtree(folder, ignore_errors=True)
    if whole.returncode != 0:
        print(f"FAULT a run without kills ended with {whole.returncode}: {whole.stderr.strip()}")
        return 1

    start = time.monotonic()
    deadline = start + args.seconds
    kills, chains, faults = 0, 0, []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        running = set()
        while True:
            while (len(running) < args.jobs and kills < args.kills and not faults
                   and time.monotonic() - start < args.seconds):
                running.add(pool.submit(run_chain, args, chains, args.runs, deadline))
                chains += 1
            if not running:
                break
            done, running = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                k, f = future.result()
                kills += k
                faults += f
    elapsed = time.monotonic() - start
    print(f"{kills} kills in {chains} data folders, {elapsed:.1f} s (a whole run {args.run_seconds / 1.2:.2f} s), "
          f"seed {args.seed}")
    for fault in faults:
        print(f"FAULT {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
