#!/usr/bin/env python3
"""Runs the examples in README.md and docs/*.md, so they cannot go stale (ctest runs this).

    python3 tools/check_docs.py [--binary build/pocketleap]

What it runs:
- every game command shown (a code span or a code-block line starting `pocketleap ` or
  `build/pocketleap `): placeholders become real values (FILE.png a picture in a scratch folder,
  N 60, S 1, NAME C00, DIR a scratch folder...), `[optional]` parts are given too, `a|b` takes `a`,
  outputs named under content/ go to the scratch folder, and every run gets its own data folder.
  It must exit 0. Window runs need xvfb-run (skipped without it) and close after 30 frames.
- code blocks marked ```script: a console script, run on a fresh data folder. A line
  `COMMAND  → ANSWER` must answer ANSWER (a note after two spaces and "(" is no part of it); a
  line without an arrow must answer "ok...".
- code blocks marked ```replay: played back; the result must be the file's "expect" line.
- README's picture: the command next to docs/screenshot.png must draw exactly that file.
- a reference to a README section in tools/ or docs/ (README.md, a comma and the heading in
  double quotes) must name one of its headings.
Exit status 1 when any example fails (each failure is listed)."""
import argparse
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCS = ["README.md"] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))
SCRATCH_SCRIPT = "quit\n"
SCRATCH_REPLAY = "level C00\nframe 0 hold right\nframe 30 release right\nexpect timeout\n"
# Modes that need no display.
HEADLESS_MODES = {"--headless", "--screenshot", "--check-levels", "--export-art", "--export-tiled-project", "--help", "--version",
                  "--replay", "--script"}
ARROW = "→"

failures = []


def fail(where, what):
    failures.append(f"{where}: {what}")
    print(f"FAIL {where}: {what}")


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def code_blocks(text):
    """(info string, body, line number) of each fenced block."""
    out = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^\s*```(\S*)\s*$", lines[i])
        if m:
            start = i
            body = []
            i += 1
            while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
                body.append(lines[i])
                i += 1
            out.append((m.group(1), body, start + 1))
        i += 1
    return out


def game_commands(path):
    """(command text, line number) of every game command the file shows."""
    text = read(path)
    found = []
    in_block = False
    for n, line in enumerate(text.split("\n"), 1):
        if re.match(r"^\s*```", line):
            in_block = not in_block
            continue
        if in_block:
            s = line.strip()
            if re.match(r"^(build/)?pocketleap( |$)", s):
                found.append((s.split("  #")[0].split(" # ")[0].strip(), n))
            continue
        for span in re.findall(r"`([^`]+)`", line):
            if re.match(r"^(build/)?pocketleap( |$)", span):
                found.append((span.strip(), n))
    return found


class Scratch:
    """A scratch folder and the values that stand in for a command's placeholders."""

    def __init__(self, base, name):
        self.dir = tempfile.mkdtemp(prefix=name + "-", dir=base)
        self.count = 0

    def new_dir(self):
        self.count += 1
        d = os.path.join(self.dir, f"d{self.count}")
        os.makedirs(d)
        return d

    def file(self, name, text):
        p = os.path.join(self.dir, name)
        with open(p, "w") as f:
            f.write(text)
        return p


def concrete(command, scratch):
    """The command as arguments with every placeholder filled in, or None to skip it."""
    command = re.sub(r"\$\(mktemp -d\)", "DIR", command)
    command = command.replace("[", " ").replace("]", " ")  # optional parts given too
    words = shlex.split(command)[1:]
    args = []
    prev = ""
    for w in words:
        if "|" in w and not w.startswith("-"):
            w = w.split("|")[0]
        if w == "FILE.png" or (prev == "--screenshot" and w == "FILE"):
            w = os.path.join(scratch.dir, "shot.png")
        elif prev == "--script" and w == "FILE":
            w = scratch.file("script.txt", SCRATCH_SCRIPT)
        elif prev == "--replay" and w == "FILE":
            w = scratch.file("doc.replay", SCRATCH_REPLAY)
        elif prev == "--settings" and w == "FILE":
            w = scratch.file("settings.json", "{}\n")
        elif prev == "--record":
            w = os.path.join(scratch.dir, "recorded.replay")
        elif w == "OUT":
            w = os.path.join(scratch.dir, "trace.txt")
        elif w == "DIR":
            w = scratch.new_dir()
        elif w == "NAME":
            w = "C00"
        elif w == "N":
            w = "60"
        elif w == "S":
            w = "1"
        elif w == "WxH":
            w = "320x180"
        elif w == "URL":
            w = "http://127.0.0.1:9/"
        elif (w == "content" or w.startswith("content/")) and prev in ("--export-art", "--export-tiled-project", "--screenshot"):
            w = os.path.join(scratch.dir, w)  # never write into the source tree
        elif w.startswith("/tmp/"):
            w = os.path.join(scratch.dir, w[5:])
            os.makedirs(w, exist_ok=True)
        args.append(w)
        prev = w if w.startswith("--") else ""
    if "--data-dir" not in args:
        args += ["--data-dir", scratch.new_dir()]
    return args


def run_game(binary, args, scratch, timeout=300, stdin=None):
    env = dict(os.environ, PL_GEOLOCATION_URL="", SDL_AUDIODRIVER="dummy")
    cmd = [binary] + args
    if not (set(args) & HEADLESS_MODES):
        if shutil.which("xvfb-run") is None:
            return None
        if "--frames" not in args and "--seconds" not in args:
            cmd += ["--frames", "30"]
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24"] + cmd
        # The X11 client libraries keep a few allocations until exit: not the game's leaks.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    return subprocess.run(cmd, cwd=scratch.dir, env=env, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=timeout)


def check_commands(binary, base):
    for path in DOCS:
        rel = os.path.relpath(os.path.join(ROOT, path), ROOT)
        for command, line in game_commands(rel):
            scratch = Scratch(base, "cmd")
            args = concrete(command, scratch)
            r = run_game(binary, args, scratch)
            where = f"{rel}:{line} `{command}`"
            if r is None:
                print(f"skip {where} (no xvfb-run for a window)")
            elif r.returncode != 0:
                fail(where, f"exit {r.returncode}: {r.stderr.strip().splitlines()[-1:] or r.stdout.strip()[-200:]}")
            else:
                print(f"ok   {where}")


def expected_answer(line):
    """(command, answer or None) of one script line."""
    if ARROW not in line:
        return line.strip(), None
    command, answer = line.split(ARROW, 1)
    answer = re.split(r"\s{2,}\(", answer.strip())[0].strip()
    return command.strip(), answer


def check_scripts(binary, base):
    for path in DOCS:
        rel = os.path.relpath(os.path.join(ROOT, path), ROOT)
        for info, body, line in code_blocks(read(rel)):
            if info not in ("script", "replay"):
                continue
            scratch = Scratch(base, info)
            where = f"{rel}:{line} ({info} block)"
            if info == "replay":
                file = scratch.file("block.replay", "\n".join(body) + "\n")
                r = run_game(binary, ["--headless", "--replay", file, "--data-dir", scratch.new_dir()], scratch)
                if r.returncode != 0:
                    fail(where, f"exit {r.returncode}: {r.stdout.strip()} {r.stderr.strip()[-200:]}")
                else:
                    print(f"ok   {where}: {r.stdout.strip()}")
                continue
            steps = [expected_answer(l) for l in body if l.strip() and not l.strip().startswith("#")]
            script = "".join(c + "\n" for c, _ in steps)
            r = run_game(binary, ["--headless", "--script", "-", "--data-dir", scratch.new_dir()], scratch, stdin=script)
            answers = r.stdout.split("\n")
            bad = 0
            for i, (command, answer) in enumerate(steps):
                got = answers[i] if i < len(answers) else "(no answer)"
                ok = got == answer if answer is not None else got.startswith("ok")
                if not ok:
                    bad += 1
                    fail(where, f"`{command}` answered `{got}`, the text says `{answer or 'ok'}`")
            if bad == 0:
                print(f"ok   {where}: {len(steps)} commands")


def check_screenshot(binary, base):
    text = read("README.md")
    m = re.search(r"\(`(--level [^`]*)`\):\s*\n\s*\n?!\[[^\]]*\]\((docs/[^)]+\.png)\)", text)
    if not m:
        fail("README.md", "no picture with the command that draws it (`--level ...`) next to it")
        return
    scratch = Scratch(base, "picture")
    out = os.path.join(scratch.dir, "shot.png")
    args = ["--screenshot", out] + shlex.split(m.group(1)) + ["--data-dir", scratch.new_dir()]
    r = run_game(binary, args, scratch)
    where = f"README.md {m.group(2)}"
    if r.returncode != 0:
        fail(where, f"the command failed: {r.stderr.strip()}")
        return
    with open(out, "rb") as a, open(os.path.join(ROOT, m.group(2)), "rb") as b:
        if a.read() != b.read():
            fail(where, f"differs from what `pocketleap --screenshot {m.group(2)} {m.group(1)}` draws now: run that "
                        f"(with --data-dir $(mktemp -d)) to refresh it")
            return
    print(f"ok   {where}")


def check_section_references():
    headings = {re.sub(r"^#+\s*", "", l).strip() for l in read("README.md").split("\n") if l.startswith("#")}
    files = sorted(glob.glob(os.path.join(ROOT, "tools", "*"))) + [os.path.join(ROOT, p) for p in DOCS]
    for f in files:
        if not os.path.isfile(f) or f.endswith(".pyc"):
            continue
        try:
            text = open(f, encoding="utf-8").read()
        except UnicodeDecodeError:
            continue
        for m in re.finditer(r"README(?:\.md)?, \"([^\"]+)\"", text):
            rel = os.path.relpath(f, ROOT)
            if m.group(1) not in headings:
                fail(rel, f"points at README section \"{m.group(1)}\", which does not exist")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "pocketleap"))
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    base = tempfile.mkdtemp(prefix="pl-docs-")
    try:
        check_section_references()
        check_scripts(binary, base)
        check_screenshot(binary, base)
        check_commands(binary, base)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    if failures:
        print(f"\n{len(failures)} example(s) in the docs do not do what the text says:")
        for f in failures:
            print("  " + f)
        return 1
    print("docs: every example runs as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
