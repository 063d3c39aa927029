#!/usr/bin/env python3
"""Tests of the install as the README gives it.

  install   `cmake --install` into a temporary prefix (its name has a space): the
            manifest lists everything put down, the bin/ link included; the desktop
            database maps the module and mp3 types to tavro.desktop; the entry's Exec
            names the installed program by its absolute path and passes
            desktop-file-validate; the icons are there at every size and as SVG; and the
            README's uninstall line, pasted with the prefix and the build folder put in,
            leaves nothing of the player behind.
  run_deps  the packages scripts/deps.sh installs to build and run the player do not
            bring the PulseAudio daemon, which fights with PipeWire's own server.

    install_test.py CASE --build BUILD --source SOURCE
"""

import argparse
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIP = 77
ICON_SIZES = (16, 32, 48, 64, 128)
# Types the file manager must offer the player for: the modules and the mp3 at least.
MUST_MAP = ("audio/x-mo3", "audio/x-xm", "audio/x-mod", "audio/x-s3m", "audio/x-it", "audio/mpeg",
            "audio/x-wav", "audio/flac", "audio/x-vorbis+ogg", "audio/x-aiff", "audio/basic")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(cmd, **kw):
    res = subprocess.run(cmd, capture_output=True, text=True, timeout=120, **kw)
    if res.returncode != 0:
        raise Failure(f"{' '.join(map(str, cmd))} ended with {res.returncode}:\n{res.stdout}{res.stderr}")
    return res.stdout


def desktop_value(text, key):
    """The value of `key` in the [Desktop Entry] group, with the string escapes undone."""
    group = None
    for line in text.splitlines():
        if line.startswith("["):
            group = line.strip()
        elif group == "[Desktop Entry]" and line.split("=", 1)[0].strip() == key:
            raw = line.split("=", 1)[1].strip()
            return re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(m[1], m[1]), raw)
    return None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is no PNG")
    return struct.unpack(">II", head[16:24])


def readme_uninstall_line(source):
    """The README's uninstall command: the line of a code block that reads the manifest."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        lines = [line.strip() for line in f if line.startswith("    ") and "install_manifest.txt" in line]
    check(len(lines) == 1, f"the README should give one uninstall line, it gives {len(lines)}")
    return lines[0]


def leftovers(prefix):
    """Files and links under `prefix` (folders are not counted)."""
    out = []
    for root, dirs, files in os.walk(prefix):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
            out.append(os.path.relpath(os.path.join(root, name), prefix))
    return sorted(out)


def case_install(opts):
    for tool in ("desktop-file-validate", "update-desktop-database"):
        check(shutil.which(tool), f"{tool} is not installed (scripts/deps.sh installs desktop-file-utils)")
    work = tempfile.mkdtemp(prefix="tavro-install-")
    try:
        prefix = os.path.join(work, "pre fijo")
        run(["cmake", "--install", opts.build, "--prefix", prefix])
        program = os.path.join(prefix, "lib", "tavro", "tavro")
        check(os.access(program, os.X_OK), f"no program at {program}")

        # The manifest lists every file put down, the link in bin/ too.
        with open(os.path.join(opts.build, "install_manifest.txt"), encoding="utf-8") as f:
            manifest = [line.rstrip("\n") for line in f if line.strip()]
        link = os.path.join(prefix, "bin", "tavro")
        check(link in manifest, f"the manifest leaves out {link}")
        check(os.path.islink(link) and os.path.realpath(link) == os.path.realpath(program),
              f"{link} is no link to the program")
        for path in manifest:
            check(os.path.lexists(path), f"the manifest lists {path}, which is not there")
        unlisted = [p for p in leftovers(prefix) if os.path.join(prefix, p) not in manifest
                    and p != os.path.join("share", "applications", "mimeinfo.cache")]
        check(not unlisted, f"installed but not in the manifest: {unlisted}")

        # The desktop entry.
        apps = os.path.join(prefix, "share", "applications")
        entry_path = os.path.join(apps, "tavro.desktop")
        res = subprocess.run(["desktop-file-validate", entry_path], capture_output=True, text=True, timeout=60)
        check(res.returncode == 0 and not res.stdout.strip(),
              f"desktop-file-validate:\n{res.stdout}{res.stderr}")
        with open(entry_path, encoding="utf-8") as f:
            entry = f.read()
        exec_words = shlex.split(desktop_value(entry, "Exec"))
        check(len(exec_words) == 2 and exec_words[1] == "%F", f"Exec should be the program and %F: {exec_words}")
        check(os.path.isabs(exec_words[0]) and os.access(exec_words[0], os.X_OK),
              f"Exec names no existing program: {exec_words[0]}")
        check(os.path.samefile(exec_words[0], program), f"Exec names {exec_words[0]}, not {program}")
        declared = [t for t in desktop_value(entry, "MimeType").split(";") if t]
        check("audio/x-mp1" not in declared, "audio/x-mp1 is no type")

        # The desktop database maps the types to the entry.
        cache = os.path.join(apps, "mimeinfo.cache")
        check(os.path.exists(cache), "no desktop database was written")
        mapped = {}
        with open(cache, encoding="utf-8") as f:
            for line in f:
                if "=" in line:
                    key, value = line.strip().split("=", 1)
                    mapped[key] = value.split(";")
        for mime in set(MUST_MAP) | set(declared):
            check("tavro.desktop" in mapped.get(mime, []), f"the desktop database does not map {mime} to tavro")

        # The icons: one picture at every size, and as SVG.
        icons = os.path.join(prefix, "share", "icons", "hicolor")
        for size in ICON_SIZES:
            path = os.path.join(icons, f"{size}x{size}", "apps", "tavro.png")
            check(os.path.exists(path), f"no icon at {size} px")
            check(png_size(path) == (size, size), f"{path} is {png_size(path)}")
        svg = ET.parse(os.path.join(icons, "scalable", "apps", "tavro.svg")).getroot()
        check(svg.tag == "{http://www.w3.org/2000/svg}svg", "tavro.svg is no SVG")
        check(desktop_value(entry, "Icon") == "tavro", "the entry's icon is not the installed one")

        # The README's uninstall line removes everything of the player.
        line = readme_uninstall_line(opts.source)
        check("~/.local" in line and "build/" in line, f"the uninstall line names no ~/.local and build/: {line}")
        line = line.replace("build/install_manifest.txt",
                            shlex.quote(os.path.join(opts.build, "install_manifest.txt")))
        line = line.replace("~/.local", shlex.quote(prefix))
        print("uninstall:", line, flush=True)
        # The player writes its settings beside itself: they go too.
        with open(os.path.join(prefix, "lib", "tavro", "Tavro.INI"), "w") as f:
            f.write("[Tavro]\nLoop=1\n")
        subprocess.run(["bash", "-c", line], check=True, timeout=60)
        left = leftovers(prefix)
        check(left in ([], [os.path.join("share", "applications", "mimeinfo.cache")]), f"left behind: {left}")
        if left:
            with open(cache, encoding="utf-8") as f:
                check("tavro" not in f.read(), "the desktop database still offers tavro")
        print("installed, checked and uninstalled in", prefix)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_run_deps(opts):
    if not shutil.which("apt-cache"):
        print("no apt-cache: not a Debian system")
        return SKIP
    packages = run([os.path.join(opts.source, "scripts", "deps.sh"), "--list"]).split()
    check("cmake" in packages and "libsdl2-dev" in packages, f"an odd run list: {packages}")
    res = subprocess.run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests", "--no-conflicts",
                          "--no-breaks", "--no-replaces", "--no-enhances", *packages],
                         capture_output=True, text=True, timeout=120)
    names = {line.strip() for line in res.stdout.splitlines() if not line.startswith(" ")}
    if res.returncode != 0 or "cmake" not in names:
        print("apt's package lists are not there (apt-get update):", res.stderr.strip())
        return SKIP
    check("libpulse0" in names, "the closure looks wrong: SDL's PulseAudio client library is missing from it")
    check("pulseaudio" not in names, "the run list brings the pulseaudio daemon")
    print(f"{len(names)} packages in the run list's closure, no pulseaudio daemon among them")
    return 0


CASES = {"install": case_install, "run_deps": case_run_deps}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    opts = parser.parse_args()
    try:
        return CASES[opts.case](opts) or 0
    except Failure as e:
        print("FAIL:", e, flush=True)
        return 1


if __name__ == "__main__":
    sys.exit(main())
