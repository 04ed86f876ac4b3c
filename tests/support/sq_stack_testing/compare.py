"""How a failed comparison of the program's output is shown: both outputs
as text in the program's character set, the lines before the first
difference and the one it is on, with ⟦…⟧ around the first character that
differs; line breaks and tabs shown as ␍ ␊ ␉, so that CR LF can be told from
LF; then the byte offset and the raw bytes around it."""

import codecs

# Control characters as the failure message shows them; ␊ also ends a line.
VISIBLE = {"\r": "␍", "\n": "␊\n", "\t": "␉", "\v": "␋", "\f": "␌", "\x00": "␀"}
LINES_BEFORE = 2  # whole lines shown before the line of the difference
CLIP_BEFORE, CLIP_AFTER = 60, 40  # characters kept around it on a long line
RAW_AROUND = 40  # bytes shown on each side of the first differing byte


def characters(data, charset):
    """'data' cut into characters: (first byte's offset, text) each, decoded
    with 'charset'; a byte that is not part of a character shows as \\xNN."""
    decoder = codecs.getincrementaldecoder(charset)(errors="backslashreplace")
    found, start = [], 0
    for i in range(len(data)):
        text = decoder.decode(data[i:i + 1])
        if text:
            found.append((start, text))
            start = i + 1
    tail = decoder.decode(b"", final=True)
    if tail:
        found.append((start, tail))
    return found


def first_difference(expected, actual):
    """The offset of the first byte at which the two differ, or the length
    of the shorter one when it is the start of the other."""
    return next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
                min(len(expected), len(actual)))


def marked(data, charset, at):
    """The lines of 'data' around byte 'at', as text, with ⟦…⟧ around the
    character that holds that byte (⟦⟧ when the data ends before it)."""
    found = characters(data, charset)
    chars = [text for _, text in found]
    starts = [start for start, _ in found] + [len(data)]
    mark = next((i for i in range(len(chars)) if starts[i] <= at < starts[i + 1]), len(chars))
    # From LINES_BEFORE lines before the mark's line to the end of that line.
    line_start = mark
    while line_start > 0 and chars[line_start - 1] != "\n":
        line_start -= 1
    first = line_start
    for _ in range(LINES_BEFORE):
        if first == 0:
            break
        first -= 1
        while first > 0 and chars[first - 1] != "\n":
            first -= 1
    last = mark
    while last < len(chars) and chars[last] != "\n":
        last += 1
    last = min(last + 1, len(chars))
    # A long line (a listing of a full stack) is cut around the mark.
    before = "…" if mark - line_start > CLIP_BEFORE else ""
    if before:
        first = mark - CLIP_BEFORE
    after = "…" if last - mark > CLIP_AFTER else ""
    if after:
        last = mark + CLIP_AFTER
    shown = [VISIBLE.get(text, text) for text in chars]
    if mark < len(chars):
        here = shown[mark].replace("␊\n", "⟦␊⟧\n") if chars[mark] == "\n" else f"⟦{shown[mark]}⟧"
    else:
        here = "⟦⟧"
    text = before + "".join(shown[first:mark]) + here + "".join(shown[mark + 1:last]) + after
    return text.rstrip("\n").split("\n")


def describe_difference(expected, actual, charset="GBK"):
    """Where two outputs first differ: as text in 'charset' with the first
    differing character marked, then the byte offset and the raw bytes."""
    at = first_difference(expected, actual)
    lines = [f"output differs at byte {at} (expected {len(expected)} bytes, got {len(actual)});",
             f"  as {charset} text, ⟦…⟧ around the first character that differs "
             "(⟦⟧ where the output ends), ␍ ␊ ␉ for CR, LF and tab:"]
    for name, data in (("expected", expected), ("actual", actual)):
        for i, line in enumerate(marked(data, charset, at)):
            lines.append(f"  {name if i == 0 else '':8} | {line}")
    start = max(0, at - RAW_AROUND)
    lines += [f"  the bytes from byte {start}:",
              f"  expected: {expected[start:at + RAW_AROUND]!r}",
              f"  actual:   {actual[start:at + RAW_AROUND]!r}"]
    return "\n".join(lines)
