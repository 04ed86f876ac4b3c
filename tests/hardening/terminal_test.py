"""The program at a real terminal: a tmux pane of a fixed size on a tmux
server of its own, running the UTF-8 build from a clean shell. The test types
each answer only once its prompt shows on the captured screen, reads the
listing back from the screen, and checks the pause at the end: it waits for
a key, one key (a letter, Ctrl-C or an arrow key) ends the run with exit
status 0, and `stty -a` shows the same settings before and after."""

import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

from sq_stack_testing import texts
from sq_stack_testing.program import under_test
from sq_stack_testing.runner import main, skip_unless

WIDTH, HEIGHT = 100, 40
SCREEN_TIMEOUT = 10.0  # seconds to wait for something to show on the screen

# The texts as the screen shows them: the captured lines lose the blanks
# around them.
CHOICE_PROMPT = texts.CHOICE_PROMPT.strip()
VALUE_PROMPT = texts.INSERT
PAUSE_LINE = texts.PAUSE


class Pane:
    """A tmux server with one pane that runs the program from a wrapper shell
    script, which records `stty -a` before and after and the exit status."""

    def __init__(self, test, program):
        """Start the server and the pane; 'test' stops them when it ends."""
        self.folder = tempfile.mkdtemp(prefix="sq-stack-tmux-")
        test.addCleanup(self.close)
        self.socket = f"sq-stack-test-{os.getpid()}-{id(self)}"
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        self.env["LANG"] = "C.UTF-8"
        wrapper = os.path.join(self.folder, "wrapper.sh")
        with open(wrapper, "w") as f:
            f.write(f"stty -a > {self.path('before')}\n"
                    f"{shlex.join(program.command)}\n"
                    "status=$?\n"
                    f"stty -a > {self.path('after')}\n"
                    f"echo $status > {self.path('status')}\n"
                    "exec sleep 600\n")
        self.tmux("new-session", "-d", "-x", str(WIDTH), "-y", str(HEIGHT),
                  f"env -i TERM=screen LANG=C.UTF-8 PATH=/usr/bin:/bin sh {shlex.quote(wrapper)}")

    def tmux(self, *args):
        """Run one tmux command on this test's own server; return its output."""
        return subprocess.run(["tmux", "-u", "-L", self.socket, "-f", "/dev/null", *args],
                              env=self.env, capture_output=True, check=True, timeout=10,
                              text=True).stdout

    def close(self):
        """Stop the server, and with it the program if it still runs."""
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env,
                       capture_output=True, check=False, timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)

    def lines(self):
        """Every line of the pane, its history included, without the blank
        lines below the last one written."""
        lines = [line.rstrip() for line in self.tmux("capture-pane", "-p", "-S", "-").split("\n")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def wait_until(self, what, condition):
        """Poll the screen until condition(lines) holds; fail on time-out."""
        deadline = time.monotonic() + SCREEN_TIMEOUT
        while not condition(self.lines()):
            if time.monotonic() > deadline:
                raise AssertionError(f"{what} did not show within {SCREEN_TIMEOUT} s; "
                                     f"the screen ends: {self.lines()[-5:]!r}")
            time.sleep(0.05)

    def wait_for_prompt(self, prompt, count):
        """Wait until 'prompt' has shown 'count' times, answers included, and
        the last time ends the screen, waiting for its answer."""
        self.wait_until(f"prompt {count} {prompt!r}", lambda lines: bool(lines)
                        and lines[-1].endswith(prompt)
                        and sum(prompt in line for line in lines) == count)

    def type(self, *keys):
        """Send keys to the pane, as tmux send-keys names them."""
        self.tmux("send-keys", *keys)

    def path(self, name):
        """Where the wrapper writes its file 'name', quoted for the shell."""
        return shlex.quote(os.path.join(self.folder, name))

    def result(self, name):
        """The content of a file the wrapper wrote, or None if not yet there."""
        path = os.path.join(self.folder, name)
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return f.read()

    def wait_for_exit(self):
        """Wait for the wrapper to record the exit status; return it."""
        deadline = time.monotonic() + SCREEN_TIMEOUT
        while self.result("status") is None:
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end after the key")
            time.sleep(0.05)
        return int(self.result("status"))


class Terminal(unittest.TestCase):

    def setUp(self):
        """Skip without tmux (fail in CI)."""
        skip_unless("tmux")

    def check_the_pause(self, pane, key):
        """At the pause: still waiting a second later; 'key' ends the run with
        status 0, is not echoed, and the terminal is left as it was."""
        pane.wait_until("the pause", lambda lines: lines[-1:] == [PAUSE_LINE])
        time.sleep(1.0)
        self.assertIsNone(pane.result("status"), "the program waits at the pause")
        pane.type(key)
        self.assertEqual(0, pane.wait_for_exit(), "exit status")
        self.assertEqual(pane.result("before"), pane.result("after"), "stty -a before and after")
        self.assertEqual(PAUSE_LINE, pane.lines()[-1], "nothing after the pause line")

    def test_a_session_typed_at_the_prompts(self):
        pane = Pane(self, under_test())
        # (prompt to wait for, how many times it has shown then, keys to type)
        script = [(CHOICE_PROMPT, 1, "1"), (VALUE_PROMPT, 1, "10"),
                  (CHOICE_PROMPT, 2, "1 -20"), (CHOICE_PROMPT, 3, "abc"),
                  (CHOICE_PROMPT, 4, "4"), (CHOICE_PROMPT, 5, "3")]
        for prompt, count, keys in script:
            pane.wait_for_prompt(prompt, count)
            pane.type("-l", keys)
            pane.type("Enter")
        pane.wait_for_prompt(CHOICE_PROMPT, 6)
        lines = pane.lines()
        self.assertIn(texts.listing([-20, 10]).rstrip(), lines)
        self.assertIn(texts.NOT_NUMBER.rstrip(), lines)
        self.assertEqual([texts.top(-20).rstrip(), ""], lines[-12:-10], "the look, an empty line")
        pane.type("0", "Enter")
        self.check_the_pause(pane, "x")

    def test_one_key_of_any_kind_ends_the_pause(self):
        for name, key in [("a letter", "q"), ("Ctrl-C", "C-c"), ("an arrow key", "Up"),
                          ("Enter", "Enter")]:
            with self.subTest(name):
                pane = Pane(self, under_test())
                pane.wait_for_prompt(CHOICE_PROMPT, 1)
                pane.type("0", "Enter")
                self.check_the_pause(pane, key)


if __name__ == "__main__":
    main()
