"""A model of a terminal's screen, which shows what a person would read of
the bytes that reach the terminal."""

import codecs
import re

# The escape sequences a console may write: a control sequence (ESC [
# parameters, final letter), an operating system command (ESC ] ... BEL or
# ESC \), or ESC and one character.
ESCAPE = re.compile(r"\x1b(?:\[([0-9;?]*)([@-~])|\][^\x07\x1b]*(?:\x07|\x1b\\)|[^\[\]])")
# The start of one of them, cut off by the end of what has arrived so far.
ESCAPE_START = re.compile(r"\x1b(?:\[[0-9;?]*|\][^\x07\x1b]*\x1b?)?\Z")


class Screen:
    """What a person would read of the bytes that reach a terminal: text in
    the terminal's character set on lines, written at a cursor that carriage return, line feed,
    backspace and tab move, and the few control sequences Wine's console
    writes (the rest of a line erased, the cursor moved along it; colours
    and the cursor's visibility change nothing here). Lines are as long as
    they are written and never scroll away, so that a test sees the whole
    session."""

    def __init__(self, charset="UTF-8"):
        """An empty screen of a terminal that reads its bytes as 'charset',
        the cursor at its top left."""
        self.rows = [[]]
        self.row = self.col = 0
        self.decoder = codecs.getincrementaldecoder(charset)(errors="replace")
        self.pending = ""

    def feed(self, data):
        """Show the bytes 'data', which may end inside a character or a
        control sequence: the rest comes with the next bytes."""
        text = self.pending + self.decoder.decode(data)
        self.pending = ""
        i = 0
        while i < len(text):
            char = text[i]
            if char == "\x1b":
                match = ESCAPE.match(text, i)
                if match is None:
                    if ESCAPE_START.match(text, i):
                        self.pending = text[i:]
                        return
                    i += 1  # a lone ESC
                    continue
                if match.group(2):
                    self.control(match.group(1), match.group(2))
                i = match.end()
                continue
            if char == "\r":
                self.col = 0
            elif char == "\n":
                self.row += 1
                if self.row == len(self.rows):
                    self.rows.append([])
            elif char == "\b":
                self.col = max(0, self.col - 1)
            elif char == "\t":
                self.col = (self.col // 8 + 1) * 8
            elif char >= " ":
                self.put(char)
            i += 1

    def put(self, char):
        """Write one character at the cursor and move it on."""
        line = self.rows[self.row]
        if len(line) < self.col:
            line.extend(" " * (self.col - len(line)))
        if self.col < len(line):
            line[self.col] = char
        else:
            line.append(char)
        self.col += 1

    def control(self, parameters, final):
        """Carry out the control sequence ESC [ 'parameters' 'final': erase
        the line after the cursor (K), or move the cursor forward or back
        (C, D); any other changes nothing that is read here."""
        count = int(parameters) if parameters.isdigit() else 0
        if final == "K" and count == 0:
            del self.rows[self.row][self.col:]
        elif final == "C":
            self.col += max(1, count)
        elif final == "D":
            self.col = max(0, self.col - max(1, count))

    def lines(self):
        """Every line shown, without blanks at their ends, without the empty
        lines below the last one written."""
        lines = ["".join(row).rstrip() for row in self.rows]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def forget(self):
        """Keep only the cursor's line, as if everything above had scrolled
        away for good."""
        self.rows = [self.rows[self.row]]
        self.row = 0
