#!/usr/bin/env python3
"""Velmorax's LV2 editions in Ardour 7 without its window: Debian's ardour7-lua (on Ardour's
dummy backend) makes a session with a mono track M and a stereo track S, records 3 s on both,
and the takes are then replaced by a plucked 98 Hz note that starts 0.25 s in. For each case
the session gets Velmorax Mono on M and Velmorax on S, panners bypassed, M into the master's
left and S's left channel into the master's right, and ardour7-export writes the master as
32-bit float. The first case also prints what Ardour lists for each plug-in and what its
bypass (enable) and deactivate do to the `enabled` port. Then:

  - with Ardour's bypass on, the export must be the input, bit for bit;
  - with a preset, the two channels must agree (Velmorax Mono is Velmorax's left channel) and
    match velmorax_render with the same preset, given the silence the plug-in ran through
    before the export: its voices' read heads keep moving in silence, so the script searches
    how many frames of it (up to 3 s) make the render tool write Ardour's samples exactly.

    tools/hosts/try_ardour.py BUILD_TREE        (e.g. build/x86_64)

Needs Debian's ardour and sox. The build tree's bundle comes in through LV2_PATH.
"""
import array
import os
import shutil
import subprocess
import sys
import tempfile

RECORD = """
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local s = create_session(arg[1], "hosts", 48000)
for _, t in ipairs({ { "M", 1 }, { "S", 2 } }) do
  local tr = s:new_audio_track(t[2], t[2], nil, 1, t[1], ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true):front()
  tr:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
end
s:maybe_enable_record(false)
os.execute("sleep 0.5")
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
os.execute("sleep 3")
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
os.execute("sleep 1")
s:disable_record(false, false)
for t in s:get_tracks():iter() do
  t:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
end
s:save_state("", false, false, false, false, false)
close_session()
"""

# arg: session folder, preset label or "-", "bypass" or "run", "list" or "quiet"
INSERT = """
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local s = load_session(arg[1], "hosts")
local preset, bypass, list = arg[2], arg[3] == "bypass", arg[4] == "list"
local function enabled(pi) return ARDOUR.LuaAPI.get_plugin_insert_param(pi, 12, false) end
for _, e in ipairs({ { "M", "urn:kavo318:velmorax-mono" }, { "S", "urn:kavo318:velmorax" } }) do
  local t = s:route_by_name(e[1])
  local proc = ARDOUR.LuaAPI.new_plugin(s, e[2], ARDOUR.PluginType.LV2, "")
  assert(not proc:isnil(), "not found: " .. e[2])
  t:add_processor_by_index(proc, 0, nil, true)
  local pi = proc:to_insert()
  local p = pi:plugin(0)
  if list then
    local names = {}
    for i = 0, p:parameter_count() - 1 do
      if p:parameter_is_control(i) and p:parameter_is_input(i) then
        names[#names + 1] = p:parameter_label(i)
      end
    end
    print(string.format("%s on track %s: %d audio in, %d out; %d controls: %s", proc:name(),
      e[1], pi:input_streams():n_audio(), pi:output_streams():n_audio(), #names,
      table.concat(names, ", ")))
    print(string.format("  %d presets", p:get_info():get_presets(false):size()))
    pi:enable(false)
    os.execute("sleep 0.3")
    print(string.format("  bypass (enable off): active %s, enabled port %g",
      tostring(pi:active()), enabled(pi)))
    pi:enable(true)
    pi:deactivate()
    os.execute("sleep 0.3")
    print(string.format("  deactivate: active %s, enabled port %g",
      tostring(pi:active()), enabled(pi)))
    pi:activate()
  end
  if preset ~= "-" then p:load_preset(p:preset_by_label(preset)) end
  if bypass then pi:enable(false) end
  t:panner_shell():set_bypassed(true)
end
local m = s:master_out()
m:panner_shell():set_bypassed(true)
local so = s:route_by_name("S"):output()
so:nth(0):disconnect_all()
so:nth(1):disconnect_all()
so:nth(0):connect(m:input():nth(1):name())
s:save_state("", false, false, false, false, false)
close_session()
"""


def samples(path):
    """The file's channels as float arrays."""
    channels = int(subprocess.run(["soxi", "-c", path], capture_output=True, text=True).stdout)
    raw = subprocess.run(["sox", path, "-t", "f32", "-"], capture_output=True, check=True).stdout
    data = array.array("f", raw)
    return [data[c::channels] for c in range(channels)]


def lua(work, script, *args):
    path = os.path.join(work, "script.lua")
    with open(path, "w") as f:
        f.write(script)
    run = subprocess.run(["ardour7-lua", path, *args], capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        sys.exit(f"ardour7-lua failed:\n{run.stdout[-2000:]}{run.stderr[-2000:]}")
    # only what the scripts print, not Ardour's own messages
    mine = [line for line in run.stdout.splitlines() if line.startswith(("Velmorax", "  "))]
    return "".join(line + "\n" for line in mine)


def leading_silence(render, note, preset, want, work, hint):
    """Frames of silence before the note (tried: hint, then 0 to 3 s in steps of 64) that make
    the render tool write `want` exactly."""
    padded, out = os.path.join(work, "padded.wav"), os.path.join(work, "render.wav")
    for n in [hint] + list(range(0, 3 * 48000, 64)):
        subprocess.run(["sox", note, padded, "pad", f"{n}s", "0"], check=True)
        subprocess.run([render, "-q", "-t", "0", "-p", preset, padded, out], check=True)
        if samples(out)[0][n:] == want:
            return n
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tree = os.path.abspath(sys.argv[1])
    render = os.path.join(tree, "velmorax_render")
    os.environ["LV2_PATH"] = os.path.join(tree, "lv2") + ":/usr/lib/lv2"
    work = tempfile.mkdtemp(prefix="try_ardour.")
    note = os.path.join(work, "note.wav")
    subprocess.run(["sox", "-V1", "-n", "-r", "48000", "-c", "1", "-e", "floating-point", "-b",
                    "32", note, "synth", "1.5", "pluck", "98", "gain", "-6", "pad", "0.25", "1.5",
                    "trim", "0", "143360s"], check=True)
    clean = os.path.join(work, "clean")
    lua(work, RECORD, clean)
    takes = os.path.join(clean, "interchange", "clean", "audiofiles")
    for take in os.listdir(takes):
        shutil.copyfile(note, os.path.join(takes, take))
    failed, hint = 0, 0
    cases = [("-", "bypass"), ("Sub Only", "run"), ("Wide Detuned", "run")]
    for i, (preset, mode) in enumerate(cases):
        session = os.path.join(work, f"case{i}")
        shutil.copytree(clean, session)
        print(lua(work, INSERT, session, preset, mode, "list" if i == 0 else "quiet"), end="")
        out = os.path.join(work, f"case{i}.wav")
        subprocess.run(["ardour7-export", "-b", "float", "-o", out, session, "hosts"], check=True,
                       capture_output=True, timeout=300)
        left, right = samples(out)
        if mode == "bypass":
            ok = left == right == samples(note)[0]
            print(f"bypassed: the export is the input: {ok}")
        else:
            n = leading_silence(render, note, preset, left, work, hint)
            hint = n or 0
            ok = left == right and n is not None
            print(f"{preset}: Velmorax Mono == Velmorax's left: {left == right}; "
                  f"== velmorax_render after {n} frames of silence: {n is not None}")
        failed += not ok
    shutil.rmtree(work)
    print(f"{len(cases) - failed} of {len(cases)} cases bit for bit")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
