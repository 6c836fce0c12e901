"""The suite started headless on the simulated node and driven through its script console, as the
benchmarks in this folder run it.

    proc, seconds = console_suite.start(binary, settings, data)
    line = console_suite.ask(proc, "get Form99.WebBrowser1", "value Form99.WebBrowser1")
    console_suite.stop(proc)
"""
import os
import subprocess
import time

# The program of the build tree beside this folder, the benchmarks' default.
DEFAULT_BINARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "src", "app", "tarvelo")


def start(binary, settings, data, args=(), env=None, commands=(), form="Form5", quiet=False):
    """Starts the suite on the script console with the given settings and data folders, extra
    command-line arguments and extra environment (a value of None removes that variable), sends
    the console commands, then waits for the start-up to finish: the console answers `caption
    FORM` only once it has. Returns the process and the seconds from just before it was started
    to that answer. With quiet, the program's error output is dropped."""
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for name, value in (env or {}).items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    begin = time.monotonic()
    proc = subprocess.Popen(
        [binary, "--node", "script", "--callsign", "W1AW-L", "--settings-dir", settings,
         "--data-dir", data, "--audio-sink", "fakesink", *args],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL if quiet else None,
        env=environment, text=True, bufsize=1)
    ask(proc, "\n".join([*commands, f"caption {form}"]), f"caption {form}")
    return proc, time.monotonic() - begin


def send(proc, command):
    """Writes one command (or several, one a line) to the console."""
    proc.stdin.write(command + "\n")
    proc.stdin.flush()


def wait_for(proc, prefix):
    """Reads the console until a line starts with prefix; returns it, or "" if the program ended."""
    while True:
        line = proc.stdout.readline()
        if not line or line.startswith(prefix):
            return line


def ask(proc, command, prefix):
    """Sends command and returns the first line after it that starts with prefix ("" if the
    program ended first)."""
    send(proc, command)
    return wait_for(proc, prefix)


def stop(proc, timeout=30, read_rest=True):
    """Asks the suite to quit and waits for its end; kills it if it has not ended within timeout
    seconds. What it still prints is read and dropped, so that a full pipe never holds up its exit;
    a caller whose own thread reads the output passes read_rest=False."""
    try:
        proc.stdin.write("quit\n")
    except BrokenPipeError:  # it has ended already
        pass
    try:
        if read_rest:
            # Flushes and closes the console, reads the output to its end and waits.
            proc.communicate(timeout=timeout)
        else:
            try:
                proc.stdin.close()
            except BrokenPipeError:
                pass
            proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
