#!/usr/bin/env python3
"""Tests of the install as the README gives it.

  install   `cmake --install` into a temporary prefix (its name has a space): the
            manifest lists everything put down, the bin/ link included; the desktop
            database maps the module and mp3 types to the entry; the entry's Exec
            names the installed program by its absolute path and passes
            desktop-file-validate; the icons are there at every size and as SVG; and the
            README's uninstall line, pasted with the prefix and the build folder put in,
            leaves nothing of the player behind, not even the folders it emptied.
            The AppStream metainfo validates and names the entry; the SVG icon, drawn
            by librsvg, looks as the PNGs do.
  run_deps  the packages scripts/deps.sh installs to build and run the player do not
            bring the PulseAudio daemon, which fights with PipeWire's own server.
  package   the README's dpkg-buildpackage line, run on a copy of the source, gives
            tavro_2.1-1_<arch>.deb: lintian reports no error and no warning, its
            dependencies come from the libraries it links, its program is stripped,
            nothing is under /usr/local; and lintian does fail the package with a file
            put under /usr/local, or with its copyright file taken out.
  no_display  without an X11 display to open, the program says so in one line on
            standard error and ends with status 1 (not Qt's abort).
  window_class  the class of the program's window under Xvfb is the StartupWMClass of
            its desktop entry, so that launchers tie the window to the entry.
  settings_folder  the real program, copied into a folder of its own and started with a
            file under Xvfb as a user whom file modes bind, writes its settings beside
            itself when that folder takes new files or holds a Tavro.INI, and into
            $XDG_CONFIG_HOME/tavro/ (made private) when it is read-only.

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
import wave
import xml.etree.ElementTree as ET

SKIP = 77
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
DESKTOP_ID = "org.tavro.Tavro"  # desktop/desktop_id.h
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


def check_svg_draws_as_pngs(svg, pngs):
    """librsvg draws the SVG at each size as the PNG of that size looks (ImageMagick's
    root-mean-square difference, 0 to 1, under 4 %: the shapes' edges differ a little)."""
    if not (shutil.which("rsvg-convert") and shutil.which("compare")):
        print("no rsvg-convert or ImageMagick: the SVG is not compared with the PNGs")
        return
    with tempfile.TemporaryDirectory() as work:
        for size, png in pngs.items():
            drawn = os.path.join(work, f"{size}.png")
            run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", drawn, svg])
            res = subprocess.run(["compare", "-metric", "RMSE", drawn, png, "null:"],
                                 capture_output=True, text=True, timeout=60)
            m = re.search(r"\(([0-9.e-]+)\)", res.stderr)
            check(m is not None, f"compare said: {res.stderr}")
            check(float(m[1]) < 0.04, f"the SVG drawn at {size} px differs from the PNG by {float(m[1]):.3f}")


def check_metainfo(path, mime_types):
    """The metainfo passes appstreamcli's validation and launches the installed entry."""
    check(os.path.exists(path), f"no metainfo at {path}")
    if not shutil.which("appstreamcli"):
        print("no appstreamcli (scripts/deps.sh package installs it): the metainfo is not validated")
    else:
        res = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", path],
                             capture_output=True, text=True, timeout=60)
        check(res.returncode == 0, f"appstreamcli validate:\n{res.stdout}{res.stderr}")
    root = ET.parse(path).getroot()
    check(root.findtext("id") == DESKTOP_ID, f"the metainfo's id is {root.findtext('id')}")
    check(root.findtext("launchable") == DESKTOP_ID + ".desktop", "the metainfo launches another entry")
    provided = [e.text for e in root.iter("mediatype")]
    check(provided == mime_types, f"the metainfo provides {provided}, the entry {mime_types}")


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
        entry_path = os.path.join(apps, DESKTOP_ID + ".desktop")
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
            check(DESKTOP_ID + ".desktop" in mapped.get(mime, []), f"the desktop database does not map {mime} to tavro")

        # The icons: one picture at every size, and as SVG.
        icons = os.path.join(prefix, "share", "icons", "hicolor")
        for size in ICON_SIZES:
            path = os.path.join(icons, f"{size}x{size}", "apps", "tavro.png")
            check(os.path.exists(path), f"no icon at {size} px")
            check(png_size(path) == (size, size), f"{path} is {png_size(path)}")
        svg = ET.parse(os.path.join(icons, "scalable", "apps", "tavro.svg")).getroot()
        check(svg.tag == "{http://www.w3.org/2000/svg}svg", "tavro.svg is no SVG")
        check(desktop_value(entry, "Icon") == "tavro", "the entry's icon is not the installed one")
        check(desktop_value(entry, "StartupWMClass") == "Tavro", "the entry's StartupWMClass is not the window's class")
        check_svg_draws_as_pngs(os.path.join(icons, "scalable", "apps", "tavro.svg"),
                                {size: os.path.join(icons, f"{size}x{size}", "apps", "tavro.png") for size in ICON_SIZES})

        # The metainfo, for software centres: valid, and naming the entry it launches.
        metainfo = os.path.join(prefix, "share", "metainfo", DESKTOP_ID + ".metainfo.xml")
        check_metainfo(metainfo, declared)
        check(os.path.exists(os.path.join(prefix, "share", "man", "man1", "tavro.1")), "no manual page")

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
        kept = {"share", os.path.join("share", "applications")} if left else set()
        folders = [os.path.relpath(os.path.join(root, d), prefix) for root, dirs, _ in os.walk(prefix) for d in dirs]
        check(sorted(folders) == sorted(kept), f"folders left behind: {sorted(set(folders) - kept)}")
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


def lintian_tags(deb):
    """lintian's error and warning lines for `deb`."""
    res = subprocess.run(["lintian", "--no-tag-display-limit", deb], capture_output=True, text=True, timeout=300)
    lines = [line for line in res.stdout.splitlines() if line[:2] in ("E:", "W:")]
    check(res.returncode in (0, 1, 2), f"lintian ended with {res.returncode}:\n{res.stdout}{res.stderr}")
    return lines


def repacked(deb, work, name, change):
    """`deb` unpacked, changed by `change(root)` and packed again as `name`."""
    root = os.path.join(work, name)
    run(["dpkg-deb", "-R", deb, root])
    change(root)
    out = os.path.join(work, name + ".deb")
    run(["dpkg-deb", "--root-owner-group", "-b", root, out])
    return out


def case_package(opts):
    for tool in ("dpkg-buildpackage", "dh", "lintian"):
        if not shutil.which(tool):
            print(f"no {tool}: scripts/deps.sh package installs the packaging tools")
            return SKIP
    work = tempfile.mkdtemp(prefix="tavro-package-")
    try:
        # The README's line, on a copy of the source without its build folders.
        line = [line.strip() for line in open(os.path.join(opts.source, "README.md"), encoding="utf-8")
                if line.startswith("    ") and "dpkg-buildpackage" in line]
        check(len(line) == 1, f"the README should give one dpkg-buildpackage line, it gives {len(line)}")
        source = os.path.join(work, "tavro")
        shutil.copytree(opts.source, source, symlinks=True,
                        ignore=shutil.ignore_patterns(".git", "build*", "obj-*", "__pycache__"))
        env = dict(os.environ, DEB_BUILD_OPTIONS="parallel=4")
        res = subprocess.run(["bash", "-c", line[0]], cwd=source, env=env, capture_output=True, text=True,
                             timeout=1200)
        check(res.returncode == 0, f"{line[0]} ended with {res.returncode}:\n{res.stdout[-4000:]}{res.stderr[-4000:]}")
        arch = run(["dpkg", "--print-architecture"]).strip()
        deb = os.path.join(work, f"tavro_2.1-1_{arch}.deb")
        check(os.path.exists(deb), f"no {os.path.basename(deb)} beside the source: {sorted(os.listdir(work))}")

        tags = lintian_tags(deb)
        check(not tags, "lintian:\n" + "\n".join(tags))
        contents = run(["dpkg-deb", "-c", deb])
        check("./usr/local" not in contents, "the package puts files under /usr/local")
        depends = run(["dpkg-deb", "-f", deb, "Depends"])
        # libsoxr0 too, which the program loads itself at the first resampled stream.
        for library in ("libopenmpt0", "libsndfile1", "libpulse0", "libqt6widgets6", "libsdl2-2.0-0", "libsoxr0"):
            check(library in depends, f"the package's dependencies leave out {library}: {depends}")
        unpacked = os.path.join(work, "unpacked")
        run(["dpkg-deb", "-x", deb, unpacked])
        program = os.path.join(unpacked, "usr", "lib", run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).strip(),
                               "tavro", "tavro")
        sections = run(["readelf", "-S", "-W", program])
        check(".symtab" not in sections and ".debug_info" not in sections, "the program is not stripped")
        print(f"{os.path.basename(deb)}: lintian clean; Depends: {depends.strip()}")

        # The same checks fail a package with a fault put back.
        def into_usr_local(root):
            os.makedirs(os.path.join(root, "usr", "local", "bin"))
            shutil.copy(program, os.path.join(root, "usr", "local", "bin", "tavro"))

        def without_copyright(root):
            os.remove(os.path.join(root, "usr", "share", "doc", "tavro", "copyright"))

        for name, change, tag in (("usr-local", into_usr_local, "file-in-usr-local"),
                                  ("no-copyright", without_copyright, "no-copyright-file")):
            tags = lintian_tags(repacked(deb, work, name, change))
            check(any(t.startswith("E:") and f" {tag}" in t for t in tags),
                  f"lintian does not fail the package {name}:\n" + "\n".join(tags))
            print(f"with the fault {name}, lintian says: {[t for t in tags if tag in t][0]}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_no_display(opts):
    program = os.path.join(opts.build, "app", "tavro")
    check(os.access(program, os.X_OK), f"no program at {program}")
    free = next(n for n in range(99, 20, -1) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    for display, says in ((None, "DISPLAY is not set"), (f":{free}", f'":{free}"')):
        run_env = dict(env, DISPLAY=display) if display else env
        with tempfile.TemporaryDirectory() as home:
            run_env.update(HOME=home, XDG_RUNTIME_DIR=home)
            res = subprocess.run([program, "/nowhere.xm"], env=run_env, capture_output=True, text=True, timeout=60)
        lines = res.stderr.splitlines()
        check(res.returncode == 1, f"DISPLAY={display}: the program ended with {res.returncode}:\n{res.stderr}")
        check(len(lines) == 1 and says in lines[0] and "X11" in lines[0],
              f"DISPLAY={display}: the program said:\n{res.stderr}")
        print(f"DISPLAY={display}: {lines[0]}")


def case_settings_folder(opts):
    sys.path.insert(0, os.path.join(opts.source, "tests", "e2e"))
    import headless
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"no {tool} (scripts/deps.sh test installs it)")
            return SKIP
    program = os.path.join(opts.build, "app", "tavro")
    check(os.access(program, os.X_OK), f"no program at {program}")
    # Root writes anywhere: the program runs as "nobody" then, as the files' modes bind it.
    as_user = {"user": 65534, "group": 65534, "extra_groups": []} if os.geteuid() == 0 else {}
    owner = (65534, 65534) if as_user else (os.getuid(), os.getgid())
    work = tempfile.mkdtemp(prefix="tavro-settings-")
    display = None
    try:
        os.chmod(work, 0o755)
        song = os.path.join(work, "tono.wav")
        with wave.open(song, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(8000)
            w.writeframes(b"\0\1" * 8000 * 5)
        display = headless.Xvfb()
        cases = (
            # name, the program folder's mode, a Tavro.INI there first, where it must go
            ("writable", 0o777, False, "program"),
            ("read-only", 0o555, False, "user"),
            ("read-only with its Tavro.INI", 0o555, True, "program"),
        )
        for name, mode, has_ini, expected in cases:
            case = os.path.join(work, name.replace(" ", "_"))
            folder = os.path.join(case, "program")
            home = os.path.join(case, "home")
            runtime = os.path.join(case, "runtime")
            for d in (folder, home, runtime):
                os.makedirs(d)
            for d in (home, runtime):
                os.chown(d, *owner)
                os.chmod(d, 0o700)
            os.chmod(case, 0o755)
            shutil.copy(program, os.path.join(folder, "tavro"))
            if has_ini:
                with open(os.path.join(folder, "Tavro.INI"), "w") as f:
                    f.write("[Tavro]\nLoop=1\n")
                os.chmod(os.path.join(folder, "Tavro.INI"), 0o666)
            os.chmod(folder, mode)
            config = os.path.join(home, "cfg")
            env = dict(display.env, HOME=home, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime,
                       SDL_AUDIODRIVER="dummy", QT_QPA_PLATFORM="xcb")
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            ini = os.path.join(folder if expected == "program" else os.path.join(config, "tavro"), "Tavro.INI")

            def last_dir():
                try:
                    with open(ini, encoding="utf-8") as f:
                        return "LastDir=" in f.read()
                except OSError:
                    return False

            proc = subprocess.Popen([os.path.join(folder, "tavro"), song], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **as_user)
            try:
                headless.wait_for(f"{name}: LastDir written to {ini}", lambda: last_dir() or proc.poll() is not None)
                if proc.poll() is not None:
                    raise Failure(f"{name}: the program ended: {proc.stderr.read().decode(errors='replace')}")
                check(last_dir(), f"{name}: no LastDir in {ini}")
            finally:
                headless.stop(proc)
            other = os.path.join(config, "tavro") if expected == "program" else folder
            check(not os.path.exists(os.path.join(other, "Tavro.INI")), f"{name}: a Tavro.INI in {other} too")
            if expected == "user":
                for d in (config, os.path.join(config, "tavro")):
                    check(os.stat(d).st_mode & 0o777 == 0o700, f"{name}: {d} is not private to the user")
            else:
                check(not os.path.exists(config), f"{name}: {config} was made")
            if has_ini:
                with open(ini, encoding="utf-8") as f:
                    check("Loop=1" in f.read(), f"{name}: the existing settings were lost")
            print(f"{name}: the settings went to {os.path.relpath(ini, case)}")
            os.chmod(folder, 0o755)
    finally:
        if display is not None:
            display.close()
        shutil.rmtree(work, ignore_errors=True)


def case_window_class(opts):
    sys.path.insert(0, os.path.join(opts.source, "tests", "e2e"))
    import headless
    for tool in ("Xvfb", "xdotool", "xprop"):
        if not shutil.which(tool):
            print(f"no {tool} (scripts/deps.sh test installs it)")
            return SKIP
    with open(os.path.join(opts.build, "resources", DESKTOP_ID + ".desktop.in"), encoding="utf-8") as f:
        wanted = desktop_value(f.read(), "StartupWMClass")
    check(wanted, "the desktop entry has no StartupWMClass")
    display = headless.Xvfb()
    work = tempfile.mkdtemp(prefix="tavro-class-")
    proc = None
    try:
        env = dict(display.env, HOME=work, XDG_CONFIG_HOME=work, XDG_RUNTIME_DIR=work, SDL_AUDIODRIVER="dummy",
                   QT_QPA_PLATFORM="xcb")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        proc = subprocess.Popen([os.path.join(opts.build, "app", "tavro")], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        windows = headless.wait_for("the program's window", lambda: display.xdotool(
            "search", "--onlyvisible", "--pid", proc.pid, check_rc=False).split())
        out = subprocess.run(["xprop", "-id", windows[0], "WM_CLASS"], env=display.env, capture_output=True,
                             text=True, timeout=30).stdout
        classes = re.findall(r'"([^"]*)"', out)
        check(len(classes) == 2 and classes[1] == wanted, f"the window's WM_CLASS is {out.strip()}, the entry's {wanted}")
        print(f"WM_CLASS {classes}, StartupWMClass={wanted}")
    finally:
        headless.stop(proc)
        display.close()
        shutil.rmtree(work, ignore_errors=True)


CASES = {"window_class": case_window_class, "settings_folder": case_settings_folder, "install": case_install, "run_deps": case_run_deps, "package": case_package, "no_display": case_no_display}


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
