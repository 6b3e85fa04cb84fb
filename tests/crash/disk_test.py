#!/usr/bin/env python3
"""Plays the game on a small disk that fills up and on one that is read-only,
and checks what the player is told and what is kept.

- nearly full: 30 bot games on a 64 KB tmpfs are all saved (the debug log
  leaves the space to the saved game) and the run ends well;
- full, then room: saves fail on a full disk, each file is said once on
  standard error, room is made during the run, and the next flushes save
  every game; the run still ends with a failure code;
- read-only: a session on a read-only data folder plays, says its saves
  failed, leaves the saved files as they were, and ends with a failure code.

Needs a tmpfs of its own: the test runs in a private mount namespace (as
root, or as the root of a user namespace). Where no mount can be made, the
read-only case falls back to an unwritable folder, and the rest is skipped
with a message (exit 77).
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

IN_NAMESPACE = "SWIPELEGION_DISK_TEST_NAMESPACE"
SUMMARY = re.compile(r"^summary: (\d+) games?,.* trophies (\d+), coins (\d+)", re.M)
SAID = re.compile(r"^swipelegion: could not save (\S+) \((.*)\); trying again at the next save$", re.M)
SKIP = 77


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run_game(args, folder, games, seed=1, on_stderr_line=None):
    """Runs the bot; returns (exit code, stdout, stderr)."""
    command = [args.binary, "--headless", "--autoplay", str(games), "--seed", str(seed), "--data-dir", folder]
    with tempfile.TemporaryFile("w+") as stdout:
        game = subprocess.Popen(command, stdout=stdout, stderr=subprocess.PIPE, text=True)
        err = []
        for line in game.stderr:
            err.append(line)
            if on_stderr_line:
                on_stderr_line(game, line)
        game.wait(timeout=60)
        stdout.seek(0)
        return game.returncode, stdout.read(), "".join(err)


def saved_progress(args, folder):
    """(play count, trophies, games in the ghost record) as saved in `folder`."""
    with open(os.path.join(folder, "preferences.json"), encoding="utf-8") as f:
        prefs = json.load(f)
    shown = subprocess.run([args.binary, "ghost", "show", "--data-dir", folder], capture_output=True, text=True)
    check(shown.returncode == 0, f"the ghost record does not read: {shown.stderr.strip()}")
    ghost = len(json.loads(shown.stdout)["SpawnRecord"])
    return prefs["int"].get("playercount", 0), prefs["int"].get("playertrophy", 0), ghost


def check_whole(folder):
    """Every saved file parses and nothing was moved aside."""
    for name in os.listdir(folder):
        check(".corrupt" not in name and not name.endswith(".tmp"), f"{name} left in the data folder")
    for name in ("preferences.json", "leaderboard.json"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                json.load(f)
    path = os.path.join(folder, "analytics.jsonl")
    if os.path.exists(path):
        with open(path, "rb") as f:
            data = f.read()
        check(not data or data.endswith(b"\n"), "analytics.jsonl ends in a torn line")
        for line in data.splitlines():
            json.loads(line)


def said_once(err):
    """The files whose failed save was said; each must be said only once."""
    paths = [m.group(1) for m in SAID.finditer(err)]
    check(len(paths) == len(set(paths)), f"a failed save was said more than once:\n{err}")
    return set(paths)


def mount_tmpfs(size):
    folder = tempfile.mkdtemp(prefix="swipelegion-disk-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},nodev,nosuid", "tmpfs", folder],
                      capture_output=True).returncode != 0:
        os.rmdir(folder)
        return None
    return folder


def unmount(folder):
    subprocess.run(["umount", folder], capture_output=True)
    shutil.rmtree(folder, ignore_errors=True)


def fill(folder):
    """Fills the disk of `folder` up to the last byte; returns the filler."""
    filler = os.path.join(folder, "filler")
    with open(filler, "wb", buffering=0) as f:
        for chunk in (4096, 1):
            try:
                while True:
                    f.write(b"\0" * chunk)
            except OSError:
                pass
    return filler


def case_nearly_full(args, disk):
    code, out, err = run_game(args, disk, 30, seed=5)
    check(code == 0, f"exit {code}\n{err}")
    check(not SAID.search(err), f"a save failed:\n{err}")
    summary = SUMMARY.search(out)
    check(summary and summary.group(1) == "30", f"no summary of 30 games:\n{out}")
    check_whole(disk)
    played, trophies, ghost = saved_progress(args, disk)
    check(played == 30 and ghost == 20, f"saved: {played} games played, {ghost} in the ghost record")
    check(trophies == int(summary.group(2)), f"saved trophies {trophies}, the run ended with {summary.group(2)}")


def case_full_then_room(args, disk):
    filler = fill(disk)
    freed = []

    def make_room(game, line):
        # Room comes back while the game runs: it must save at a later flush.
        if not freed and SAID.match(line.rstrip("\n")):
            game.send_signal(signal.SIGSTOP)
            os.unlink(filler)
            freed.append(True)
            game.send_signal(signal.SIGCONT)

    code, out, err = run_game(args, disk, 30, seed=6, on_stderr_line=make_room)
    check(freed, f"no save failed on the full disk:\n{err}")
    check(code != 0, "a run whose saves failed ended with exit 0")
    said = said_once(err)
    check(os.path.join(disk, "preferences.json") in said, f"the failed preferences save was not said:\n{err}")
    summary = SUMMARY.search(out)
    check(summary and summary.group(1) == "30", f"no summary of 30 games:\n{out}")
    check_whole(disk)
    played, trophies, ghost = saved_progress(args, disk)
    check(played == 30 and ghost == 20, f"after room came back: {played} games played, {ghost} in the ghost record")
    check(trophies == int(summary.group(2)), f"saved trophies {trophies}, the run ended with {summary.group(2)}")


def snapshot(folder):
    """The names in `folder` and the saved files' bytes (the log and the
    analytics file are appended to in place, which a folder's mode allows)."""
    files = {"names": sorted(os.listdir(folder))}
    for name in ("preferences.json", "fakeplayer.dat", "leaderboard.json"):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def case_read_only(args, folder, make_read_only):
    code, _, err = run_game(args, folder, 2, seed=7)
    check(code == 0, f"the first run failed: {err}")
    make_read_only()
    before = snapshot(folder)
    code, out, err = run_game(args, folder, 3, seed=8)
    check(code != 0, "a run whose saves all failed ended with exit 0")
    check(SUMMARY.search(out), f"the session did not play:\n{out}\n{err}")
    said = said_once(err)
    for name in ("preferences.json", "fakeplayer.dat"):
        check(os.path.join(folder, name) in said, f"the failed save of {name} was not said:\n{err}")
    check(snapshot(folder) == before, "the read-only folder was changed")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)

    # A private mount namespace: the test's mounts go away with it.
    if not os.environ.get(IN_NAMESPACE) and shutil.which("unshare"):
        env = dict(os.environ, **{IN_NAMESPACE: "1"})
        user = [] if os.geteuid() == 0 else ["-r"]
        probe = subprocess.run(["unshare", *user, "-m", "--propagation", "private", "true"], capture_output=True)
        if probe.returncode == 0:
            return subprocess.run(["unshare", *user, "-m", "--propagation", "private",
                                   sys.executable, *sys.argv], env=env).returncode

    passed, failed, skipped = 0, 0, []

    def run(name, fn, *fn_args):
        nonlocal passed, failed
        try:
            fn(args, *fn_args)
            print(f"ok      {name}")
            passed += 1
        except (Failure, OSError, ValueError, KeyError, subprocess.SubprocessError) as e:
            print(f"FAILED  {name}: {e}")
            failed += 1

    for name, fn in (("nearly full disk", case_nearly_full), ("full disk, then room", case_full_then_room)):
        disk = mount_tmpfs("96k")  # a 20-game ghost record and its temporary copy just fit
        if disk is None:
            skipped.append(name)
            continue
        try:
            run(name, fn, disk)
        finally:
            unmount(disk)

    disk = mount_tmpfs("1m")
    if disk is not None:
        def remount():
            subprocess.run(["mount", "-o", "remount,bind,ro", disk], check=True, capture_output=True)
        try:
            run("read-only disk", case_read_only, disk, remount)
        finally:
            unmount(disk)
    elif os.geteuid() != 0:
        folder = tempfile.mkdtemp(prefix="swipelegion-disk-")
        try:
            run("unwritable folder", case_read_only, folder, lambda: os.chmod(folder, 0o555))
        finally:
            os.chmod(folder, 0o755)
            shutil.rmtree(folder, ignore_errors=True)
    else:
        skipped.append("read-only disk")

    for name in skipped:
        print(f"skipped {name}: no tmpfs can be mounted here")
    print(f"{passed} passed, {failed} failed" + (f", {len(skipped)} skipped" if skipped else ""))
    if failed:
        return 1
    return SKIP if skipped and not passed else 0


if __name__ == "__main__":
    sys.exit(main())
