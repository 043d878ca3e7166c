"""Figures for the shell (printed, never asserted): cold start to the page's load event, the round
trip of a trivial invoke, events per second to the page, and peak memory with the page shown."""

import os
import statistics
import sys
import time

from harness import BINARY, World, web_processes
from webdriver import Driver, Session, wait_until

STARTS = 5
CALLS = 1_000  # each a real command answered by the program, a few ms apiece
EVENTS = 10_000


def cold_start(world, log):
    driver = Driver(world.env(), log)
    try:
        t0 = time.time() * 1000
        app = Session(driver, BINARY)
        load_end = wait_until(lambda: app.execute("return performance.timing.loadEventEnd;"), timeout=30,
                              what="the load event")
        return load_end - t0, driver, app
    except BaseException:
        driver.close()
        raise


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


LARGE_CALL_LIMIT = 180  # seconds a large call may take before the figure says so


# A file the user picked, as a file field holds it (see pick_file).
UPLOAD = ("document.getElementById('bench-pick').files[0]", "shell.upload('engine_upload', {name: 'big.png'}, data)")
# The unknown name is refused before its arguments are serialised, however large.
UNKNOWN = ("'A'.repeat(size)", "shell.invoke('bench_no_such_command', {name: 'big.png', data})")


def large_call(app, label, size_mib, call):
    """Starts the call in the page, then asks how it went until it ends or its own time-out passes."""
    app.execute(f"""
        const shell = window.__zorvShell, size = {size_mib} * 1024 * 1024, data = {call[0]};
        const held = window.__held = {{gap: 0, ended: false}};
        const start = performance.now();
        let frame = start;
        const tick = (now) => {{ held.gap = Math.max(held.gap, now - frame); frame = now;
                                 if (!held.ended) requestAnimationFrame(tick); }};
        requestAnimationFrame(tick);
        {call[1]}.catch(() => null)
          .then(() => {{ held.big = performance.now() - start; held.ended = true; }});
        held.sent = performance.now() - start;
        shell.op('emit', {{event: 'bench-during', payload: 1}}).then(() => {{ held.op = performance.now() - start; }});""")
    deadline = time.monotonic() + LARGE_CALL_LIMIT
    held = app.execute("return window.__held;")
    while not held.get("ended") and time.monotonic() < deadline:
        time.sleep(0.5)  # a benchmark's pace, not a test's wait
        held = app.execute("return window.__held;")
    op = f"{held['op']:.0f} ms" if "op" in held else "no answer yet"
    if not held.get("ended"):
        app.execute("window.__held.ended = true;")
        return (f"{label} with {size_mib} MiB: not answered within {LARGE_CALL_LIMIT} s; a shell operation "
                f"sent after it answered in {op}, worst frame gap so far {held['gap']:.0f} ms")
    return (f"{label} with {size_mib} MiB: the page sent it in {held['sent']:.0f} ms, a shell operation "
            f"sent after it answered in {op}, the call itself in {held['big']:.0f} ms, "
            f"worst frame gap meanwhile {held['gap']:.0f} ms")


def pick_file(app, world, size_mib):
    """Puts a file of that size into a file field of the page, as the user's pick would."""
    path = os.path.join(world.root, f"pick-{size_mib}.png")
    with open(path, "wb") as f:
        f.truncate(size_mib << 20)  # sparse: it costs no disk
    app.execute("document.getElementById('bench-pick')?.remove(); const i = document.createElement('input');"
                "i.type = 'file'; i.id = 'bench-pick'; document.body.append(i);")
    app._call("POST", f"/element/{app.find('#bench-pick')}/value", {"text": path})  # noqa: SLF001


def load():
    with open("/proc/loadavg") as f:
        return "load " + " ".join(f.read().split()[:3])


def main():
    world = World()
    log = os.path.join(world.root, "driver.log")
    print(f"{BINARY}, {load()}")
    try:
        starts = []
        for _ in range(STARTS):
            ms, driver, app = cold_start(world, log)
            starts.append(ms)
            app.delete()
            driver.close()
        print(f"cold start to load event: median {statistics.median(starts):.0f} ms "
              f"(min {min(starts):.0f}, max {max(starts):.0f}, {STARTS} starts, WebDriver launch included)")

        _, driver, app = cold_start(world, log)
        # The output folder's paths are about the most trivial call: the channel, the dispatcher, the answer.
        measured = app.execute_async(f"""
            const shell = window.__zorvShell, times = [];
            (async () => {{
              const start = performance.now();
              for (let i = 0; i < {CALLS}; i++) {{
                const t = performance.now();
                await shell.invoke('paths', {{}}).catch(() => null);
                times.push(performance.now() - t);
              }}
              done({{times, total: performance.now() - start}});
            }})();""")
        times = sorted(measured["times"])
        tick = min((t for t in times if t > 0), default=0)
        p = lambda q: times[min(len(times) - 1, int(q * len(times)))]  # noqa: E731
        # The page's clock may tick in whole milliseconds, about a call's time: the mean of each ten calls
        # in a row has a tenth of that step, and their median is the typical call's time.
        tens = sorted(sum(measured["times"][i:i + 10]) / 10 for i in range(0, CALLS - 9, 10))
        print(f"invoke round trip ({CALLS} calls): mean {measured['total'] / CALLS:.3f} ms, p50 {p(0.50):.3f} ms, "
              f"median of ten-call means {tens[len(tens) // 2]:.2f} ms, p99 {p(0.99):.3f} ms, max {times[-1]:.3f} ms "
              f"(page clock resolution {tick:.3f} ms)")

        # The window's loop answers a shell operation itself: sent right after a call with a large
        # argument, its round trip is how long that call held the loop; the page's frames meanwhile
        # show what the user saw (the worst gap between two, under 100 ms is smooth enough). Each large call has its own time-out, and a call that does not end
        # in it is told as such.
        for label, size_mib, call in (("engine_upload", 40, UPLOAD), ("engine_upload", 100, UPLOAD),
                                      ("an unknown command", 100, UNKNOWN)):
            try:
                if call is UPLOAD:
                    pick_file(app, world, size_mib)
                print(large_call(app, label, size_mib, call))
            except Exception as e:  # noqa: BLE001 - the figures after it are printed whatever happens
                print(f"{label} with {size_mib} MiB: no figure ({e})")

        rate = app.execute_async(f"""
            const shell = window.__zorvShell; let seen = 0; const t = performance.now();
            const off = shell.onEvents((e) => {{
              if (e === 'bench' && ++seen === {EVENTS}) {{ off(); done({EVENTS} / ((performance.now() - t) / 1000)); }}
            }});
            for (let i = 0; i < {EVENTS}; i++) shell.op('emit', {{event: 'bench', payload: {{i, text: 'x'.repeat(64)}}}});""")
        print(f"events to the page: {rate:,.0f} per second ({EVENTS} emitted from the page through the shell)")

        program = driver.programs()[0]
        helpers = web_processes(program)
        ui_peak = status_kib(program, "VmHWM")
        total = sum(status_kib(p, "VmRSS") for p in [program, *helpers])
        print(f"memory with the page shown: program peak RSS {ui_peak / 1024:.0f} MiB; "
              f"program and its {len(helpers)} web processes now {total / 1024:.0f} MiB RSS")
        print(f"at the end: {load()}")
        app.delete()
        driver.close()
    finally:
        world.remove()


if __name__ == "__main__":
    sys.exit(main())
