#!/usr/bin/env python3
"""Velmorax's LV2 editions in Audacity, as a musician applies them: Audacity (Debian's 3.2) runs
under Xvfb and is driven through its scripting module (mod-script-pipe). For every factory
program it imports a track, applies an edition with that program's preset to the whole track,
exports 32-bit float WAV and compares the file with what velmorax_render writes for the same
input and program without a tail:

  - a mono track through Velmorax Mono, against the render tool's left channel (the render tool
    feeds a mono file to both inputs);
  - a stereo track through Velmorax, against both channels;
  - a mono track through Velmorax (stereo), which Audacity feeds into the first input with
    silence in the second, against the render tool given that stereo pair.

One line per case, then how many came out bit for bit. Exit status 0 when all did.

    tools/hosts/try_audacity.py BUILD_TREE        (e.g. build/x86_64)

Needs Debian's audacity, xvfb, xdotool and sox. Audacity gets a scratch home, so no user's settings are
read or changed; the build tree's bundle comes in through LV2_PATH.
"""
import datetime
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MODULE = "/usr/lib/audacity/modules/mod-script-pipe.so"


def settings(module_time, temp):
    # The scripting module enabled (1) for exactly this file, float WAV exports, no splash, and
    # a folder of its own for the unsaved projects, where no earlier run leaves one to recover.
    return f"""[Directories]
TempDir={temp}
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe={MODULE}
[ModuleDateTime]
mod-script-pipe={module_time}
[GUI]
ShowSplashScreen=0
[FileFormats]
ExportFormat_SF1=65542
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
"""


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    sys.exit("no free X display number")


def windows(display, name):
    found = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], capture_output=True,
                           text=True, env=dict(os.environ, DISPLAY=display))
    return found.stdout.split()


def start_audacity(env):
    """Audacity, once it has started: its welcome window is up and no dialog about plug-ins it
    could not load (other packages' files in /usr/lib/vst) is open; such a dialog is closed
    with its Continue."""
    audacity = subprocess.Popen(["audacity"], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    display = env["DISPLAY"]
    while not windows(display, "Welcome to Audacity!") or windows(display, "New Plugins"):
        for dialog in windows(display, "New Plugins"):
            time.sleep(2)  # until it takes clicks
            subprocess.run(["xdotool", "mousemove", "--window", dialog, "575", "381", "click",
                            "1"], env=env)
        time.sleep(1)
    return audacity


class Pipe:
    NAMES = [f"/tmp/audacity_script_pipe.{way}.{os.getuid()}" for way in ("to", "from")]

    def __init__(self):
        self.to = open(self.NAMES[0], "w")
        self.back = open(self.NAMES[1], "r")

    def send(self, command):
        self.to.write(command + "\n")
        self.to.flush()
        lines = []
        while True:
            line = self.back.readline()
            if line == "\n" and lines:
                break
            lines.append(line)
        reply = "".join(lines)
        if "BatchCommand finished: OK" not in reply:
            sys.exit(f"Audacity refused {command!r}: {reply.strip()}")
        return reply


def run(*args):
    subprocess.run(args, check=True)


def samples(path, *remix):
    """The file's samples as raw float32 bytes."""
    raw = path + ".f32"
    run("sox", "-V1", path, "-t", "f32", raw, *remix)
    with open(raw, "rb") as f:
        return f.read()


def program_names(render):
    listing = subprocess.run([render, "--list"], check=True, capture_output=True, text=True)
    lines = listing.stdout.split("Programs\n", 1)[1].splitlines()[1:]
    # "  11      Sub Only        dry=0 ...": the name runs to the next double space.
    return [line.split(None, 1)[1].split("  ")[0] for line in lines if line.strip()]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tree = os.path.abspath(sys.argv[1])
    render = os.path.join(tree, "velmorax_render")
    work = tempfile.mkdtemp(prefix="velmorax-audacity-")
    home = os.path.join(work, "home")
    projects = os.path.join(work, "projects")
    os.makedirs(os.path.join(home, ".config", "audacity"))
    module_time = datetime.datetime.fromtimestamp(os.path.getmtime(MODULE)).isoformat()
    with open(os.path.join(home, ".config", "audacity", "audacity.cfg"), "w") as f:
        f.write(settings(module_time, projects))

    mono, stereo, pair = (os.path.join(work, n) for n in ("mono.wav", "stereo.wav", "pair.wav"))
    run("sox", "-n", "-r", "44100", "-c", "1", "-e", "floating-point", "-b", "32", mono,
        "synth", "2", "pluck", "98")
    run("sox", "-n", "-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32", stereo,
        "synth", "2", "pluck", "110", "pluck", "165")
    run("sox", mono, pair, "remix", "1", "0")  # the mono track and a silent second channel

    cases = []
    for number, name in enumerate(program_names(render)):
        cases.append(("VelmoraxMono", mono, 1, number, name, mono, ["remix", "1"]))
        cases.append(("Velmorax", stereo, 2, number, name, stereo, []))
        cases.append(("Velmorax", mono, 1, number, name, pair, ["remix", "1"]))

    # A dialog nobody answers would stop Audacity, and this script with it.
    def give_up(*_):
        sys.exit("Audacity stopped answering")

    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(900)
    display = free_display()
    env = dict(os.environ, HOME=home, DISPLAY=display,
               LV2_PATH=os.path.join(tree, "lv2") + ":/usr/lib/lv2")
    started = [subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten",
                                 "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    same = 0
    try:
        time.sleep(1)
        # On its first start with a new home Audacity registers the plug-ins and the scripting
        # module, and its pipe does not answer; from the second start on it does.
        # Its unsaved project goes too, or the second start offers to recover it.
        started.append(start_audacity(env))
        started[-1].terminate()
        started.pop().wait()
        shutil.rmtree(projects, ignore_errors=True)
        started.append(start_audacity(env))
        pipe = Pipe()
        for k, (effect, track, channels, number, name, rendered, remix) in enumerate(cases):
            out = os.path.join(work, f"audacity-{k}.wav")
            expected = os.path.join(work, f"render-{k}.wav")
            pipe.send("SelectAll:")
            pipe.send("RemoveTracks:")
            pipe.send(f"Import2: Filename={track}")
            pipe.send("SelectAll:")
            pipe.send(f'{effect}: Use_Preset="Factory Preset:{name}"')
            pipe.send(f"Export2: Filename={out} NumChannels={channels}")
            run(render, rendered, expected, "-p", str(number), "--tail", "0", "-q")
            equal = samples(out) == samples(expected, *remix)
            same += equal
            print(f"{effect:13} {os.path.basename(track):11} {name:15} "
                  f"{'bit for bit' if equal else 'DIFFERS'}", flush=True)
    finally:
        for process in reversed(started):
            process.terminate()
            process.wait()
    print(f"{same} of {len(cases)} bit for bit as velmorax_render ({work})")
    return 0 if same == len(cases) else 1


if __name__ == "__main__":
    sys.exit(main())
